// What qarnlog prints: the aligned rows of a terminal, JSON lines, and the status line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "LogElement.h"

// One record as qarnlog keeps it: the values of a LogElement without its fixed buffers, so that
// a file of many records costs only what its texts hold.
struct CQarn_ToolRecord
{
    std::string sTimeStamp;
    std::string sClass;
    std::string sMethod;
    std::int32_t lThreadId = 0;
    std::int32_t lType = 0;
    std::int32_t lId = 0;
    std::string sText;
    std::int16_t nCategory = 0;
};

CQarn_ToolRecord QarnToolRecordOf(const LogElement& st);

// The kind shown for a display category: 0 "customer", 1 "warning", 2 "error",
// 3 to 8 "info 0" to "info 5", anything else "?".
const char* QarnKindName(int nCategory);

// Columns a text takes on the terminal, by the character set of the current locale. Bytes that
// the locale cannot read count as the UTF-8 the reader writes in a plain ASCII locale: one
// column per character.
std::size_t QarnDisplayWidth(std::string_view sText);

// The lines of a message for a column of nWidth terminal columns (0: no limit): split at its
// line feeds, tabs expanded to the next multiple of 8, other control characters shown as
// spaces (C0, DEL, and the C1 controls U+0080 to U+009F in whatever form the locale's code set
// gives them), each line broken after the last space that fits (or, in a long word, after the
// last character that fits). An empty text gives one empty line.
//   ("Disk full on /var\n\tretrying", 10) -> "Disk full", "on /var", "        re", "trying"
std::vector<std::string> QarnWrapText(std::string_view sText, std::size_t nWidth);

// The rows of a terminal: column widths are learnt from the records (Measure), then every
// record is laid out with them. Columns are separated by two spaces:
//   Kind      Timestamp                Message            Nb  Class          Method
//   error     05/03/2024 14:07:09.250  Disk full.       1001  CStore         Save
//   info 2    05/03/2024 14:07:10.003  First line.         7  COrderService  Ship
//                                      Second line.
// The message wraps within its column; class and method stand on a record's first line. Rows
// end without trailing spaces.
class CQarn_RecordTable
{
public:
    // nLineWidth: the terminal's width (0: no limit), which bounds the message column.
    explicit CQarn_RecordTable(std::size_t nLineWidth);

    // Widens the columns for rRecord.
    void Measure(const CQarn_ToolRecord& rRecord);
    // For records still to come (--follow): kind and timestamp get the width of their longest
    // values, and the message column takes the whole room left.
    void SetOpenEnded(bool bOpenEnded);

    // The heading line, with its line feed.
    std::string Heading() const;
    // The lines of one record, each with its line feed.
    std::string Rows(const CQarn_ToolRecord& rRecord) const;

    std::size_t MessageWidth() const;

private:
    std::size_t m_nLineWidth;
    std::size_t m_nKind;
    std::size_t m_nTimeStamp;
    std::size_t m_nLongestMessage;
    std::size_t m_nId;
    std::size_t m_nClass;
    std::size_t m_nMethod;
    bool m_bOpenEnded;
};

// The least room the message column keeps however narrow the terminal.
constexpr std::size_t QARN_MIN_MESSAGE_WIDTH = 24;

// Appends sText as a JSON string, quotes included. Texts are expected in UTF-8; a byte that
// is not part of a valid UTF-8 sequence becomes U+FFFD, so the output is always valid JSON.
// C0 and C1 controls, U+2028 and U+2029 are written as \u escapes:  "a\xC2\x9Bb" -> "a\u009bb"
void QarnAppendJsonString(std::string& rsOut, std::string_view sText);

// One JSON object with the eight fields of the record, without a line feed:
//   {"timestamp":"05/03/2024 14:07:09.250","class":"CStore","method":"Save","threadid":812,
//    "type":49152,"id":1001,"text":"Disk full.","category":2}
std::string QarnJsonRecord(const CQarn_ToolRecord& rRecord);

// The viewer's counts: every row, warnings by display category 1, errors by category 2.
class CQarn_RecordTally
{
public:
    void Add(int nCategory);
    // "%d lines : %ld warnings - %ld errors"
    std::string StatusLine() const;
    long Lines() const { return m_lLines; }

private:
    long m_lLines = 0;
    long m_lWarnings = 0;
    long m_lErrors = 0;
};
