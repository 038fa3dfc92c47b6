// qarnlog's commands: list the records of a day file (and follow it), find the file of a day.
#pragma once

#include <cstddef>
#include <cstdio>
#include <functional>
#include <string>

#include "CQarn_LogParser.h"
#include "QarnToolOptions.h"

// Takes the user's locale from the environment. In a plain ASCII locale (C, POSIX) the parser
// writes UTF-8, so the character handling becomes C.UTF-8 there, for the widths of the rows.
void QarnSetToolLocale();

// The whole program after the locale is set: parses the arguments after the program's name,
// runs the command, writes records and the status line to pOut, failures to pErr. Returns the
// exit status.
int QarnToolMain(int argc, const char* const* argv, std::FILE* pOut, std::FILE* pErr);

// "list FILE": the records, the status line, and with --follow the records still to come.
// Failures of the parser as the viewer words them, on pErr:
//   Error opening log file (error 1001)      then a line that says why
//   Error getting log element (error 1004)   after the rows read before it
// and a file that cannot be read at all as the system says it:
//   qarnlog: app-05.xml: No such file or directory
int QarnRunList(const CQarn_ToolOptions& rOptions, std::FILE* pOut, std::FILE* pErr);

// "find DIR NAME DAY": the path of the day file on pOut, or
//   Error finding log file (error -1000)     then the path that was looked for
int QarnRunFind(const CQarn_ToolOptions& rOptions, std::FILE* pOut, std::FILE* pErr);

// A log parser that also counts the record elements it passed over: every failure the parser
// logs goes through GetMessageTemplate, and ids 1005 to 1009 are the elements that are not
// records.
class CQarn_ToolParser : public CQarn_LogParser
{
public:
    int GetMessageTemplate(int nMsgId, char* pcMsgTemplate) override;
    std::size_t PassedOver() const { return m_nPassedOver; }
    void ResetPassedOver() { m_nPassedOver = 0; }

private:
    std::size_t m_nPassedOver = 0;
};

// One reading of a day file: Open, the two filters, GetLogElement to the end, ReleaseDocument.
struct CQarn_ReadOutcome
{
    int nOpen = 0;                // the result of Open
    int nEnd = -1;                // what ended the records: -1, or the failure's id
    std::size_t nRecords = 0;     // records that passed the filters
    std::size_t nPassedOver = 0;  // elements that are not records
};

// Reads sFile with rParser; hands every record that passes the filters to rOnRecord, from the
// record at index nSkip on (the earlier ones are only counted).
CQarn_ReadOutcome QarnReadDayFile(CQarn_ToolParser& rParser, const std::string& sFile,
                                  int lTypeFilter, const std::string& sDateFilter,
                                  std::size_t nSkip,
                                  const std::function<void(const LogElement&)>& rOnRecord);

// The text that the parser logs when Open fails on sFile, such as
// "Error parsing log file x.xml : invalid format.", read back from the log written into a
// scratch directory that is removed afterwards; empty when it cannot be had.
std::string QarnOpenFailureText(const std::string& sFile);

// The terminal's width for the rows: $COLUMNS when it is a number, else the width of the
// terminal that pFile writes to, else 0 (no limit: a pipe or a file).
std::size_t QarnOutputWidth(std::FILE* pFile);
