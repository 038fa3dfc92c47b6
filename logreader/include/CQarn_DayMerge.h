// CQarn_DayMerge: several day files read at once, their records handed out as one stream in
// timestamp order; a record that stands in two files of one day is handed out once. Also the
// parts of a day file's name and the path of its partner file.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "LogElement.h"
#include "QarnDayFile.h"

// At most this many files in one merge: a record's files are the bits of a 32-bit mask.
constexpr int QARN_MERGE_MAX_FILES = 32;
// How far into another file's next records the copy of a record is looked for (and read
// ahead): at most this many records, and none more than about a second later than the record.
// The writer stamps a record before it takes its lock, so the records of several threads lie
// a few milliseconds out of order in both files alike: a copy can come behind a later one.
constexpr int QARN_MERGE_MAX_RUN = 1024;

// Merges the records of several day files by timestamp, streaming: each file has its own
// CQarn_LogParser, which holds its document; the merge keeps only each file's next record and
// those read ahead of it to find the copies of a record, all of the timestamp being handed out.
//
// Order: a timestamp "DD/MM/YYYY hh:mm:ss.mmm" (UTC) is read into a sortable key, one that
// does not read as such sorts before every other. At each step the files' next records are
// compared and the smallest key comes first, ties to the file added first; so the records of
// one file keep their file's order, and a timestamp that does not read is handed out as soon
// as it is its file's next record. The customer file goes first in a day view.
//
// Copies: a record of one file equal in every field (timestamp, class, method, thread id,
// type, id, text) to a record of a later file with the same timestamp is handed out once,
// with the bits of both files. Records pair one to one, so a record repeated in one file
// stays repeated: customer [A, A] and debug [A] give A (both) then A (customer).
//
// A file that cannot be opened is kept as a file of the merge without records: its Open
// result and failure text say why, and the other files are merged all the same. A file whose
// reading fails part way ends there, with its result and text; the others go on.
//
// Results are 0, QARN_PARSER_END (-1) at the end of every file, a parser's result code
// (CQarn_LogParser.h), E2BIG (too many files) or ENOMEM; no exception leaves the class. One
// merge serves one thread at a time, as its parsers do.
class CQarn_DayMerge
{
public:
    // Called for each record handed out: the record and its files (bit i: file i).
    using RecordCallback = std::function<void(const LogElement& st, std::uint32_t ulFiles)>;

    CQarn_DayMerge();
    ~CQarn_DayMerge();
    CQarn_DayMerge(const CQarn_DayMerge&) = delete;
    CQarn_DayMerge& operator=(const CQarn_DayMerge&) = delete;

    // CQarn_LogParser::SetFilter for every file, those added already and those to come; set
    // the filters before the first record is asked for. 0.
    int SetFilter(const char* pcKey, const char* pcValue);
    int SetFilter(const char* pcKey, long lValue);
    // CQarn_LogParser::SetWorkers for the files still to be added.
    void SetWorkers(int nWorkers);

    // Opens pcPath as file GetFileCount() of the merge: the result of its parser's Open. The
    // file is part of the merge whatever that result (one that failed gives no records);
    // E2BIG when QARN_MERGE_MAX_FILES files are there already (the file is not added), ENOMEM
    // when memory runs out (not added either). Files are added before the first record.
    int AddFile(const char* pcPath);

    int GetFileCount() const;
    // The path as given, and its base name (after the last slash); "" for a wrong index.
    const char* GetFilePath(int nFile) const;
    const char* GetFileName(int nFile) const;
    // The result of the file's Open (0: opened); E2BIG for a wrong index.
    int GetOpenResult(int nFile) const;
    // What ended the file's records: 0 not yet, QARN_PARSER_END read to its end, or the
    // result of the GetLogElement that failed (1003, 1004); E2BIG for a wrong index.
    int GetEndResult(int nFile) const;
    // The parser's text of the failure that ended the file (at Open or part way), "" if none.
    const char* GetFailureText(int nFile) const;

    // The next record of the merge into st, and its files into rulFiles: 0; QARN_PARSER_END
    // when every file has ended (st and rulFiles untouched); ENOMEM.
    int GetLogElement(LogElement& st, std::uint32_t& rulFiles);
    // Whether the reader cut the text of the record last handed out (as
    // CQarn_LogParser::WasTextCut says of its own); false before the first one.
    bool WasTextCut() const;
    // Hands every record still to come to rOnRecord, without copying them; QARN_PARSER_END at
    // the end, ENOMEM, or ECANCELED when the callback threw (the exception goes no further).
    // The callback must not call back into the merge.
    int ForEach(const RecordCallback& rOnRecord);

    // Frees every file's document; the merge then has no records left. 0.
    int ReleaseDocuments();

private:
    struct Impl;
    std::unique_ptr<Impl> m_pImpl;
};

// The sortable key of a timestamp "DD/MM/YYYY hh:mm:ss.mmm": later times give larger keys;
// 0, below every other key, when the text is not exactly of that form (23 characters, month
// 1 to 12, day 1 to 31, hour 0 to 23, minute 0 to 59, second 0 to 60).
//   "05/03/2004 14:07:09.250" -> 20040305140709250 + 1
std::uint64_t QarnTimeStampKey(const char* pcTimeStamp);

// The parts of a day file's path "<dir>/<name>-DD.xml" (customer) or "<dir>/<name>-DD-d.xml"
// (debug), and the path of the other file of that day.
struct QarnDayFilePath
{
    char pcDirectory[QARN_PATH_SIZE];  // "" when the path has no slash; else up to its last one
    char pcName[QARN_PATH_SIZE];       // the base name of the writer
    int nDay;                          // 1 to 31
    bool bDebug;                       // the debug file
    char pcPartner[QARN_PATH_SIZE];    // the same day's other file, in the same directory
};

// Reads pcPath into rst: 0; EINVAL when its file name is not a day file's name (a name that is
// not empty, '-', two digits of a day 01 to 31, an optional "-d", ".xml"); ENAMETOOLONG when a
// part or the partner's path would not fit its field. On failure rst is all zero.
//   "/var/log/app-05.xml"   -> dir "/var/log/", name "app", day 5, partner "/var/log/app-05-d.xml"
//   "app-31-d.xml"          -> dir "", name "app", day 31, debug, partner "app-31.xml"
int QarnParseDayFilePath(const char* pcPath, QarnDayFilePath& rst);
