// The command line of qarnlog: its commands, options and the filter word they make.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

// Exit statuses of qarnlog.
constexpr int QARN_EXIT_OK = 0;
constexpr int QARN_EXIT_FAILURE = 1;  // the file could not be read, the lookup failed
constexpr int QARN_EXIT_USAGE = 2;    // bad arguments

// The reader keeps at most 15 characters of a date filter; qarnlog refuses longer ones.
constexpr std::size_t QARN_MAX_DATE_FILTER = 15;

enum class QarnToolCommand
{
    NONE,
    HELP,
    VERSION,
    LIST,
    FIND
};

struct CQarn_ToolOptions
{
    QarnToolCommand eCommand = QarnToolCommand::NONE;

    // list FILE...
    std::string sFile;               // the first file
    std::vector<std::string> files;  // every file, in the order given
    bool bDay = false;               // each file with the other file of its day
    bool bCustomer = false;
    bool bError = false;
    bool bWarning = false;
    int nInfoLevel = -1;  // -1: "--info" not given
    std::string sDate;    // empty: no date filter
    bool bOldestFirst = false;
    bool bJson = false;
    bool bFollow = false;
    bool bBeforeDamage = false;  // a file that is not well-formed: the records before the damage

    // find DIR NAME DAY
    std::string sDirectory;
    std::string sName;
    int nDay = 0;
    bool bDebug = false;
};

// Reads the arguments after the program's name. Options may come before, between or after the
// operands, as "--info 3" or "--info=3"; "--" ends the options. Returns QARN_EXIT_OK, or
// QARN_EXIT_USAGE with a one-line reason (no program name, no line feed) in rsError.
int QarnParseToolOptions(int argc, const char* const* argv, CQarn_ToolOptions& rOptions,
                         std::string& rsError);

// The filter word of the viewer's check boxes: OR of 0x8000 (customer), 0x4000 (error),
// 0x1000 (warning) and 0x2000 + level (info); 0, which passes every record, when none is set.
//   --error --info 2 -> 0x6002
int QarnToolFilterWord(const CQarn_ToolOptions& rOptions);
