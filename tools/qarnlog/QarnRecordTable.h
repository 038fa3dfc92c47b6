// The aligned rows of a terminal: one record per row, its message wrapped in its column.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "QarnToolRecord.h"

// The kind shown for a display category: 0 "customer", 1 "warning", 2 "error",
// 3 to 8 "info 0" to "info 5", anything else "?".
const char* QarnKindName(int nCategory);

// The columns that the texts of a record take once Measure has made them terminal lines.
struct CQarn_TableWidths
{
    std::uint32_t nTimeStamp = 0;
    std::uint32_t nClass = 0;
    std::uint32_t nMethod = 0;
    std::uint32_t nLongestLine = 0;  // of the message's lines
    std::uint32_t nFirstLine = 0;
};

// The rows of a terminal: column widths are learnt from the records (Measure), then every
// record is laid out with them. Columns are separated by two spaces:
//   Kind      Timestamp                Message            Nb  Class          Method
//   error     05/03/2024 14:07:09.250  Disk full.       1001  CStore         Save
//   info 2    05/03/2024 14:07:10.003  First line.         7  COrderService  Ship
//                                      Second line.
// The message wraps within its column; class and method stand on a record's first line. Rows
// end without trailing spaces. Every text goes through QarnTerminalLine, so no control
// character of a record reaches the terminal.
class CQarn_RecordTable
{
public:
    // nLineWidth: the terminal's width (0: no limit), which bounds the message column.
    explicit CQarn_RecordTable(std::size_t nLineWidth);

    // Makes the texts of rRecord terminal lines in place (QarnTerminalLine; the message keeps
    // its line feeds), in one pass that also measures them, and widens the columns for it.
    // The widths are those that Rows takes with the record.
    CQarn_TableWidths Measure(CQarn_ToolRecord& rRecord);
    // For records still to come (--follow): kind and timestamp get the width of their longest
    // values, and the message column takes the whole room left.
    void SetOpenEnded(bool bOpenEnded);

    // The heading line, with its line feed.
    std::string Heading() const;
    // The lines of one record, each with its line feed.
    std::string Rows(const CQarn_ToolRecord& rRecord) const;
    // The same for a record that Measure made ready, appended to rsOut.
    void AppendRows(const CQarn_ToolRecord& rReady, const CQarn_TableWidths& widths,
                    std::string& rsOut) const;

    std::size_t MessageWidth() const;

private:
    // The widths of rRecord's texts, made terminal lines in place, without widening a column.
    static CQarn_TableWidths Prepare(CQarn_ToolRecord& rRecord);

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
