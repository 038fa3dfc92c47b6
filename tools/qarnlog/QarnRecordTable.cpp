// The terminal rows of qarnlog: columns measured on the records, messages wrapped.
#include "QarnRecordTable.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <string_view>
#include <vector>

#include "QarnToolText.h"

namespace {
constexpr const char* COLUMN_GAP = "  ";
// Must equal the length of COLUMN_GAP: MessageWidth and the continuation indent count with this
// number, while the rows append the string.
constexpr std::size_t COLUMN_GAP_WIDTH = 2;
constexpr std::size_t COLUMN_COUNT = 6;

// Indexed by a record's nCategory, so the order is the mapping. QarnKindName takes its upper bound
// from the array's size.
constexpr const char* KIND_NAMES[] = {"customer", "warning", "error",  "info 0", "info 1",
                                      "info 2",   "info 3",  "info 4", "info 5"};

// The minimum Kind column of an open-ended table. A longer name in KIND_NAMES needs a larger value
// here, or a later row of that kind would shift its columns.
constexpr std::size_t LONGEST_KIND = 8;       // "customer"
constexpr std::size_t TIMESTAMP_LENGTH = 23;  // "05/03/2024 14:07:09.250"
// The message column for records still to come when the output has no width (a pipe).
constexpr std::size_t FOLLOW_MESSAGE_WIDTH = 60;

// Headings: the viewer's column names, with "Kind" for its icon.
constexpr const char* HEAD_KIND = "Kind";
constexpr const char* HEAD_TIMESTAMP = "Timestamp";
constexpr const char* HEAD_MESSAGE = "Message";
constexpr const char* HEAD_ID = "Nb";
constexpr const char* HEAD_CLASS = "Class";
constexpr const char* HEAD_METHOD = "Method";

// Pads and never cuts: a text wider than nWidth goes out whole and pushes the rest of its row to
// the right. nTextWidth is in display columns, which can differ from the bytes in sText.
void AppendPadded(std::string& rsOut, std::string_view sText, std::size_t nTextWidth,
                  std::size_t nWidth)
{
    rsOut += sText;
    if (nTextWidth < nWidth) {
        rsOut.append(nWidth - nTextWidth, ' ');
    }
}

void AppendPadded(std::string& rsOut, std::string_view sText, std::size_t nWidth)
{
    AppendPadded(rsOut, sText, QarnDisplayWidth(sText), nWidth);
}

void AppendRightAligned(std::string& rsOut, const std::string& sText, std::size_t nWidth)
{
    const std::size_t nTextWidth = QarnDisplayWidth(sText);
    if (nTextWidth < nWidth) {
        rsOut.append(nWidth - nTextWidth, ' ');
    }
    rsOut += sText;
}

std::string IdText(std::int32_t lId)
{
    // The longest 32-bit value, "-2147483648", takes 11 characters and the terminator.
    char pcId[16];
    const int nLength = std::snprintf(pcId, sizeof pcId, "%ld", static_cast<long>(lId));
    return nLength > 0 && static_cast<std::size_t>(nLength) < sizeof pcId ? pcId : "?";
}

// The characters of lId in decimal, as IdText writes it.   -1000 -> 5
std::size_t IdLength(std::int32_t lId)
{
    // Counts the first digit, and the minus sign if there is one; each division by ten below adds
    // one more digit. For -1000 that is 2, then 1000, 100 and 10 add three.
    std::size_t nLength = lId < 0 ? 2 : 1;
    // Widened to 64 bits before the negation, because the positive of the smallest 32-bit value
    // does not fit in 32 bits.
    for (std::int64_t l = lId < 0 ? -static_cast<std::int64_t>(lId) : lId; l >= 10; l /= 10) {
        ++nLength;
    }
    return nLength;
}

bool IsPrintableAscii(std::string_view s)
{
    for (const char c : s) {
        // The cast matters where char is signed: bytes from 0x80 up would otherwise compare as
        // negative.
        if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7F) {
            return false;
        }
    }
    return true;
}

std::string_view TrimmedRight(std::string_view s)
{
    while (!s.empty() && s.back() == ' ') {
        s.remove_suffix(1);
    }
    return s;
}

// The pieces of one line of printable ASCII for a column of nWidth (> 0) columns, cut as
// QarnWrapText cuts them (one column a byte), without a copy: after the last space that
// follows a visible character and fits, else after the last byte that fits.
void WrapAsciiLine(std::string_view sLine, std::size_t nWidth,
                   std::vector<std::string_view>& rPieces)
{
    // The first pass runs even for an empty line, which gives one empty piece, so a blank line in
    // a message keeps its place.
    for (bool bFirst = true; bFirst || !sLine.empty(); bFirst = false) {
        // Only continuation pieces lose their leading spaces; the first keeps the line's own
        // indentation. A rest made of spaces alone adds no piece.
        if (!bFirst) {
            while (!sLine.empty() && sLine[0] == ' ') {
                sLine.remove_prefix(1);
            }
            if (sLine.empty()) {
                return;
            }
        }
        if (sLine.size() <= nWidth) {
            rPieces.push_back(TrimmedRight(sLine));
            return;
        }
        // Spaces before the first visible character are no place to break, as that would give an
        // empty piece. With nWidth 4, "ab cd ef" breaks after the space at index 2 and gives "ab",
        // "cd", "ef".
        std::size_t nBreak = 0;
        bool bSeenVisible = false;
        for (std::size_t i = 0; i < nWidth; ++i) {
            if (sLine[i] != ' ') {
                bSeenVisible = true;
            } else if (bSeenVisible) {
                nBreak = i + 1;
            }
        }
        // Index nWidth exists, since the line is longer than nWidth here. With nWidth 5, "ab cd
        // ef" has a space there, so the piece is "ab cd" and not just "ab".
        if (sLine[nWidth] == ' ' && bSeenVisible) {
            nBreak = nWidth;  // the words so far fill the column exactly
        }
        // A word longer than the column is cut at the column's edge. As nWidth is above 0, each
        // pass removes at least one byte and the loop ends.
        const std::size_t nCut = nBreak > 0 ? nBreak : nWidth;
        rPieces.push_back(TrimmedRight(sLine.substr(0, nCut)));
        sLine.remove_prefix(nCut);
    }
}

std::uint32_t Columns(std::size_t nColumns)
{
    // Clamps to the 32-bit maximum, so that a huge width does not wrap round to a small one.
    return nColumns < UINT32_MAX ? static_cast<std::uint32_t>(nColumns) : UINT32_MAX;
}
}  // namespace
const char* QarnKindName(int nCategory)
{
    constexpr int nKinds = static_cast<int>(sizeof KIND_NAMES / sizeof KIND_NAMES[0]);
    return nCategory >= 0 && nCategory < nKinds ? KIND_NAMES[nCategory] : "?";
}

// Each column starts at its heading's length and is only ever widened, so a heading always fits.
// An nLineWidth of 0 means that the output has no width, and then messages are not wrapped.
CQarn_RecordTable::CQarn_RecordTable(std::size_t nLineWidth)
    : m_nLineWidth(nLineWidth),
      m_nKind(std::char_traits<char>::length(HEAD_KIND)),
      m_nTimeStamp(std::char_traits<char>::length(HEAD_TIMESTAMP)),
      m_nLongestMessage(std::char_traits<char>::length(HEAD_MESSAGE)),
      m_nId(std::char_traits<char>::length(HEAD_ID)),
      m_nClass(std::char_traits<char>::length(HEAD_CLASS)),
      m_nMethod(std::char_traits<char>::length(HEAD_METHOD)),
      m_bOpenEnded(false)
{
}

// Rewrites the record's texts in place and measures the result. The widths therefore belong to the
// cleaned record, not to the one as read.
CQarn_TableWidths CQarn_RecordTable::Prepare(CQarn_ToolRecord& rRecord)
{
    // Class, method and timestamp are one line each: their line feeds become spaces too.
    CQarn_TableWidths widths;
    widths.nTimeStamp = Columns(QarnMakeTerminalLine(rRecord.sTimeStamp));
    widths.nClass = Columns(QarnMakeTerminalLine(rRecord.sClass));
    widths.nMethod = Columns(QarnMakeTerminalLine(rRecord.sMethod));
    std::size_t nFirst = 0;
    widths.nLongestLine = Columns(QarnMakeTerminalLines(rRecord.sText, nFirst));
    widths.nFirstLine = Columns(nFirst);
    return widths;
}

// Widens the columns to hold this record. All records to be aligned must be measured before
// Heading or the first row is made, since a later call can move the columns. The record and the
// returned widths can then go straight to AppendRows.
CQarn_TableWidths CQarn_RecordTable::Measure(CQarn_ToolRecord& rRecord)
{
    const CQarn_TableWidths widths = Prepare(rRecord);
    m_nKind = std::max(m_nKind, std::char_traits<char>::length(QarnKindName(rRecord.nCategory)));
    m_nTimeStamp = std::max<std::size_t>(m_nTimeStamp, widths.nTimeStamp);
    m_nLongestMessage = std::max<std::size_t>(m_nLongestMessage, widths.nLongestLine);
    m_nId = std::max(m_nId, IdLength(rRecord.lId));
    m_nClass = std::max<std::size_t>(m_nClass, widths.nClass);
    m_nMethod = std::max<std::size_t>(m_nMethod, widths.nMethod);
    return widths;
}

// Call it before Heading, because it changes what MessageWidth returns. Passing false later does
// not take back the widened columns.
void CQarn_RecordTable::SetOpenEnded(bool bOpenEnded)
{
    m_bOpenEnded = bOpenEnded;
    if (bOpenEnded) {
        m_nKind = std::max(m_nKind, LONGEST_KIND);
        m_nTimeStamp = std::max(m_nTimeStamp, TIMESTAMP_LENGTH);
    }
}

std::size_t CQarn_RecordTable::MessageWidth() const
{
    if (m_nLineWidth == 0) {
        return m_bOpenEnded ? std::max(m_nLongestMessage, FOLLOW_MESSAGE_WIDTH) : m_nLongestMessage;
    }
    // Everything in a row but the message. Columns of 8, 23, 4, 10 and 5 with five gaps of 2 make
    // 60, which leaves 40 of a 100-column line for the message.
    const std::size_t nFixed = m_nKind + m_nTimeStamp + m_nId + m_nClass + m_nMethod +
                               (COLUMN_COUNT - 1) * COLUMN_GAP_WIDTH;
    // The comparison keeps the unsigned subtraction from wrapping when the fixed columns alone
    // fill the line. The minimum then wins, and rows run past the line's width.
    const std::size_t nRoom =
        std::max(QARN_MIN_MESSAGE_WIDTH, m_nLineWidth > nFixed ? m_nLineWidth - nFixed : 0);
    // A finished list shrinks the column to its longest message; an open-ended one takes all the
    // room, since longer messages may still come.
    return m_bOpenEnded ? nRoom : std::min(m_nLongestMessage, nRoom);
}

std::string CQarn_RecordTable::Heading() const
{
    std::string sLine;
    AppendPadded(sLine, HEAD_KIND, m_nKind);
    sLine += COLUMN_GAP;
    AppendPadded(sLine, HEAD_TIMESTAMP, m_nTimeStamp);
    sLine += COLUMN_GAP;
    AppendPadded(sLine, HEAD_MESSAGE, MessageWidth());
    sLine += COLUMN_GAP;
    AppendRightAligned(sLine, HEAD_ID, m_nId);
    sLine += COLUMN_GAP;
    AppendPadded(sLine, HEAD_CLASS, m_nClass);
    sLine += COLUMN_GAP;
    // The last column is not padded, so the line ends without trailing spaces.
    sLine += HEAD_METHOD;
    sLine += '\n';
    return sLine;
}

std::string CQarn_RecordTable::Rows(const CQarn_ToolRecord& rRecord) const
{
    // Works on a copy, so the caller's record keeps its texts as read. The columns are not widened
    // here: a record that was not measured may stick out of them.
    CQarn_ToolRecord ready = rRecord;
    const CQarn_TableWidths widths = Prepare(ready);
    std::string sRows;
    AppendRows(ready, widths, sRows);
    return sRows;
}

// rReady must already be cleaned by Prepare or Measure, and widths must be what that call returned
// for it; the padding relies on them without measuring again.
void CQarn_RecordTable::AppendRows(const CQarn_ToolRecord& rReady, const CQarn_TableWidths& widths,
                                   std::string& rsOut) const
{
    const std::size_t nMessageWidth = MessageWidth();
    // Without a terminal's width nothing is wrapped; a longer message only pushes its row on.
    const std::size_t nWrap = m_nLineWidth == 0 ? 0 : nMessageWidth;
    const std::string_view sText(rReady.sText);
    std::vector<std::string_view> lines;
    // A deque, because the views in lines point into these strings: push_back leaves existing
    // elements where they are, while a growing vector would move them.
    std::deque<std::string> stWrapped;  // pieces of lines that are not plain ASCII
    std::string_view sFirst;
    std::size_t nFirstWidth = 0;
    const bool bWraps = nWrap != 0 && widths.nLongestLine > nWrap;
    if (bWraps) {
        // The text is made of terminal lines already, which QarnWrapText keeps as they are.
        for (std::size_t nStart = 0;;) {
            const std::size_t nEnd = sText.find('\n', nStart);
            const std::string_view sLine = sText.substr(
                nStart, nEnd == std::string_view::npos ? std::string_view::npos : nEnd - nStart);
            if (IsPrintableAscii(sLine)) {
                WrapAsciiLine(sLine, nWrap, lines);
            } else {
                for (std::string& rsPiece : QarnWrapText(sLine, nWrap)) {
                    stWrapped.push_back(std::move(rsPiece));
                    lines.push_back(stWrapped.back());
                }
            }
            // Tested after the line is handled, so the part behind the last line feed counts too,
            // even when it is empty.
            if (nEnd == std::string_view::npos) {
                break;
            }
            nStart = nEnd + 1;
        }
        sFirst = lines.front();
        // With no piece in stWrapped, every line was printable ASCII and bytes equal columns.
        nFirstWidth = stWrapped.empty() ? sFirst.size() : QarnDisplayWidth(sFirst);
    } else {
        // Every line fits: each is the line itself without its trailing spaces.
        sFirst = sText.substr(0, sText.find('\n'));
        const std::size_t nUntrimmed = sFirst.size();
        while (!sFirst.empty() && sFirst.back() == ' ') {
            sFirst.remove_suffix(1);
        }
        // Each space removed was one column wide, so the measured width only needs their number
        // taken off: "done  " measures 6 and leaves 4.
        nFirstWidth = widths.nFirstLine - (nUntrimmed - sFirst.size());
    }
    // rsOut may already hold the rows of earlier records; the trimming of trailing spaces below
    // stops at this mark.
    const std::size_t nRowStart = rsOut.size();
    const char* pcKind = QarnKindName(rReady.nCategory);
    const std::size_t nKind = std::char_traits<char>::length(pcKind);
    rsOut += pcKind;
    if (nKind < m_nKind) {
        rsOut.append(m_nKind - nKind, ' ');
    }
    rsOut += COLUMN_GAP;
    AppendPadded(rsOut, rReady.sTimeStamp, widths.nTimeStamp, m_nTimeStamp);
    rsOut += COLUMN_GAP;
    AppendPadded(rsOut, sFirst, nFirstWidth, nMessageWidth);
    rsOut += COLUMN_GAP;
    const std::string sId = IdText(rReady.lId);
    if (sId.size() < m_nId) {
        rsOut.append(m_nId - sId.size(), ' ');
    }
    rsOut += sId;
    rsOut += COLUMN_GAP;
    AppendPadded(rsOut, rReady.sClass, widths.nClass, m_nClass);
    rsOut += COLUMN_GAP;
    rsOut += rReady.sMethod;
    while (rsOut.size() > nRowStart && rsOut.back() == ' ') {
        rsOut.pop_back();
    }
    rsOut += '\n';
    // Puts continuation lines under the Message column: with Kind at 8 and Timestamp at 23, they
    // start after 35 spaces.
    const std::size_t nIndent = m_nKind + m_nTimeStamp + 2 * COLUMN_GAP_WIDTH;
    const auto AppendLine = [&](std::string_view sLine) {
        while (!sLine.empty() && sLine.back() == ' ') {
            sLine.remove_suffix(1);
        }
        // A blank line gets no indent, only its line feed.
        if (!sLine.empty()) {
            rsOut.append(nIndent, ' ');
            rsOut += sLine;
        }
        rsOut += '\n';
    };
    if (bWraps) {
        // Piece 0 already stands in the record's first row.
        for (std::size_t i = 1; i < lines.size(); ++i) {
            AppendLine(lines[i]);
        }
        return;
    }
    // Starts at the end of the first line, which is already printed, so a message of one line adds
    // nothing. nEnd moves on in the body, and npos there marks the last line.
    for (std::size_t nEnd = sText.find('\n'); nEnd != std::string_view::npos;) {
        const std::size_t nStart = nEnd + 1;
        nEnd = sText.find('\n', nStart);
        AppendLine(sText.substr(nStart, nEnd == std::string_view::npos ? nEnd : nEnd - nStart));
    }
}
