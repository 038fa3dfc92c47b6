// Rows for a terminal, JSON lines and the status line of qarnlog.
#include "QarnToolOutput.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <cwchar>

#include "QarnDayFile.h"
#include "QarnMessageType.h"

namespace {
constexpr std::size_t TAB_STOP = 8;
constexpr const char* COLUMN_GAP = "  ";
constexpr std::size_t COLUMN_GAP_WIDTH = 2;
constexpr std::size_t COLUMN_COUNT = 6;

constexpr const char* KIND_NAMES[] = {"customer", "warning", "error",  "info 0", "info 1",
                                      "info 2",   "info 3",  "info 4", "info 5"};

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

bool IsContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// Length of the valid UTF-8 sequence at the start of s (1 to 4), or 0 when it is not one:
// no overlong forms, no surrogates, nothing above U+10FFFF.
std::size_t Utf8SequenceLength(std::string_view s)
{
    const auto c0 = static_cast<unsigned char>(s[0]);
    if (c0 < 0x80) {
        return 1;
    }
    std::size_t nLength = 0;
    unsigned char nLow = 0x80;  // bounds of the second byte
    unsigned char nHigh = 0xBF;
    if (c0 >= 0xC2 && c0 <= 0xDF) {
        nLength = 2;
    } else if (c0 >= 0xE0 && c0 <= 0xEF) {
        nLength = 3;
        nLow = c0 == 0xE0 ? 0xA0 : 0x80;
        nHigh = c0 == 0xED ? 0x9F : 0xBF;
    } else if (c0 >= 0xF0 && c0 <= 0xF4) {
        nLength = 4;
        nLow = c0 == 0xF0 ? 0x90 : 0x80;
        nHigh = c0 == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 0;
    }
    if (s.size() < nLength) {
        return 0;
    }
    const auto c1 = static_cast<unsigned char>(s[1]);
    if (c1 < nLow || c1 > nHigh) {
        return 0;
    }
    for (std::size_t i = 2; i < nLength; ++i) {
        if (!IsContinuation(static_cast<unsigned char>(s[i]))) {
            return 0;
        }
    }
    return nLength;
}

// The code point of a valid UTF-8 sequence of nLength bytes.
unsigned long Utf8CodePoint(std::string_view s, std::size_t nLength)
{
    const auto c0 = static_cast<unsigned char>(s[0]);
    if (nLength == 1) {
        return c0;
    }
    unsigned long ulCode = c0 & (0xFFu >> (nLength + 1));
    for (std::size_t i = 1; i < nLength; ++i) {
        ulCode = (ulCode << 6) | (static_cast<unsigned char>(s[i]) & 0x3Fu);
    }
    return ulCode;
}

bool IsC1Control(unsigned long ulCode) { return ulCode >= 0x80 && ulCode <= 0x9F; }

struct CharCells
{
    std::size_t nBytes;
    std::size_t nColumns;
    bool bC1Control;  // U+0080 to U+009F, such as the 8-bit CSI 0x9B that terminals obey
};

// The first character of s (not empty): its bytes and its terminal columns.
CharCells NextChar(std::string_view s)
{
    const auto c0 = static_cast<unsigned char>(s[0]);
    if (c0 < 0x80) {
        // ASCII, the most of every record: one byte, one column in every locale
        return {1, 1, false};
    }
    std::mbstate_t stState{};
    wchar_t wc = 0;
    const std::size_t nBytes = std::mbrtowc(&wc, s.data(), s.size(), &stState);
    if (nBytes == 0 || nBytes == static_cast<std::size_t>(-1) ||
        nBytes == static_cast<std::size_t>(-2)) {
        // Not a character of this locale: a UTF-8 sequence counts as one column, any other
        // byte as one. A lone byte 0x80 to 0x9F is a C1 control to a terminal in 8-bit mode.
        const std::size_t nUtf8 = Utf8SequenceLength(s);
        if (nUtf8 == 0) {
            return {1, 1, IsC1Control(c0)};
        }
        return {nUtf8, 1, IsC1Control(Utf8CodePoint(s, nUtf8))};
    }
    // Wide characters are code points in every locale of the C library (ISO 10646), so
    // U+0080 to U+009F are the C1 controls whether they came as C2 80 in UTF-8 or as the
    // single byte 0x80 in ISO-8859-1.
    const int nWidth = wcwidth(wc);
    return {nBytes, nWidth < 0 ? 1 : static_cast<std::size_t>(nWidth),
            IsC1Control(static_cast<unsigned long>(wc))};
}

// A line for the terminal: tabs expanded, other control characters (C0, DEL, C1) as spaces,
// so that no text of a file can move the cursor or change the terminal's state.
std::string ExpandLine(std::string_view sLine)
{
    std::string sOut;
    sOut.reserve(sLine.size());
    std::size_t nColumn = 0;
    while (!sLine.empty()) {
        const auto c = static_cast<unsigned char>(sLine[0]);
        if (c == '\t') {
            const std::size_t nSpaces = TAB_STOP - nColumn % TAB_STOP;
            sOut.append(nSpaces, ' ');
            nColumn += nSpaces;
            sLine.remove_prefix(1);
            continue;
        }
        if (c < 0x20 || c == 0x7F) {
            sOut.push_back(' ');
            ++nColumn;
            sLine.remove_prefix(1);
            continue;
        }
        const CharCells cells = NextChar(sLine);
        if (cells.bC1Control) {
            sOut.push_back(' ');
            ++nColumn;
        } else {
            sOut.append(sLine.substr(0, cells.nBytes));
            nColumn += cells.nColumns;
        }
        sLine.remove_prefix(cells.nBytes);
    }
    return sOut;
}

// A one-line field (class, method, timestamp): line feeds become spaces too.
std::string SingleLine(std::string_view sText) { return ExpandLine(sText); }

void TrimRight(std::string& rs)
{
    while (!rs.empty() && rs.back() == ' ') {
        rs.pop_back();
    }
}

// Splits one expanded line into pieces of at most nWidth columns.
void WrapLine(std::string_view sLine, std::size_t nWidth, std::vector<std::string>& rPieces)
{
    bool bFirst = true;
    while (bFirst || !sLine.empty()) {
        if (!bFirst) {
            while (!sLine.empty() && sLine[0] == ' ') {
                sLine.remove_prefix(1);
            }
            if (sLine.empty()) {
                break;
            }
        }
        bFirst = false;
        if (nWidth == 0 || QarnDisplayWidth(sLine) <= nWidth) {
            rPieces.emplace_back(sLine);
            TrimRight(rPieces.back());
            return;
        }
        std::size_t nPosition = 0;
        std::size_t nColumns = 0;
        std::size_t nBreak = 0;  // just after the last space that follows a visible character
        bool bSeenVisible = false;
        while (nPosition < sLine.size()) {
            const CharCells cells = NextChar(sLine.substr(nPosition));
            if (nColumns + cells.nColumns > nWidth) {
                break;
            }
            if (sLine[nPosition] == ' ') {
                if (bSeenVisible) {
                    nBreak = nPosition + 1;
                }
            } else {
                bSeenVisible = true;
            }
            nColumns += cells.nColumns;
            nPosition += cells.nBytes;
        }
        if (nPosition < sLine.size() && sLine[nPosition] == ' ' && bSeenVisible) {
            nBreak = nPosition;  // the words so far fill the column exactly
        }
        std::size_t nCut = nBreak > 0 ? nBreak : nPosition;
        if (nCut == 0) {
            nCut = NextChar(sLine).nBytes;  // one character wider than the column
        }
        rPieces.emplace_back(sLine.substr(0, nCut));
        TrimRight(rPieces.back());
        sLine.remove_prefix(nCut);
    }
}

void AppendPadded(std::string& rsOut, const std::string& sText, std::size_t nWidth)
{
    rsOut += sText;
    const std::size_t nTextWidth = QarnDisplayWidth(sText);
    if (nTextWidth < nWidth) {
        rsOut.append(nWidth - nTextWidth, ' ');
    }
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
    char pcId[16];
    const int nLength = std::snprintf(pcId, sizeof pcId, "%ld", static_cast<long>(lId));
    return nLength > 0 && static_cast<std::size_t>(nLength) < sizeof pcId ? pcId : "?";
}

std::size_t LongestLine(std::string_view sText)
{
    std::size_t nLongest = 0;
    while (true) {
        const std::size_t nEnd = sText.find('\n');
        nLongest = std::max(nLongest, QarnDisplayWidth(ExpandLine(sText.substr(0, nEnd))));
        if (nEnd == std::string_view::npos) {
            return nLongest;
        }
        sText.remove_prefix(nEnd + 1);
    }
}

void AppendNumberField(std::string& rsOut, const char* pcName, long lValue)
{
    char pcField[48];
    const int nLength = std::snprintf(pcField, sizeof pcField, ",\"%s\":%ld", pcName, lValue);
    if (nLength > 0 && static_cast<std::size_t>(nLength) < sizeof pcField) {
        rsOut += pcField;
    }
}

void AppendStringField(std::string& rsOut, const char* pcName, const std::string& sValue,
                       bool bFirst)
{
    rsOut += bFirst ? "{\"" : ",\"";
    rsOut += pcName;
    rsOut += "\":";
    QarnAppendJsonString(rsOut, sValue);
}
}  // namespace

CQarn_ToolRecord QarnToolRecordOf(const LogElement& st)
{
    CQarn_ToolRecord record;
    // The buffers are NUL-terminated by the parser; the bounded lengths keep a torn record
    // from reading past them all the same.
    record.sTimeStamp.assign(st.pcTimeStamp, strnlen(st.pcTimeStamp, sizeof st.pcTimeStamp));
    record.sClass.assign(st.pcClass, strnlen(st.pcClass, sizeof st.pcClass));
    record.sMethod.assign(st.pcMethod, strnlen(st.pcMethod, sizeof st.pcMethod));
    record.lThreadId = st.lThreadId;
    record.lType = st.lType;
    record.lId = st.lId;
    record.sText.assign(st.pcText, strnlen(st.pcText, sizeof st.pcText));
    record.nCategory = st.nCategory;
    return record;
}

const char* QarnKindName(int nCategory)
{
    constexpr int nKinds = static_cast<int>(sizeof KIND_NAMES / sizeof KIND_NAMES[0]);
    return nCategory >= 0 && nCategory < nKinds ? KIND_NAMES[nCategory] : "?";
}

std::size_t QarnDisplayWidth(std::string_view sText)
{
    std::size_t nColumns = 0;
    while (!sText.empty()) {
        const CharCells cells = NextChar(sText);
        nColumns += cells.nColumns;
        sText.remove_prefix(cells.nBytes);
    }
    return nColumns;
}

std::vector<std::string> QarnWrapText(std::string_view sText, std::size_t nWidth)
{
    std::vector<std::string> pieces;
    while (true) {
        const std::size_t nEnd = sText.find('\n');
        WrapLine(ExpandLine(sText.substr(0, nEnd)), nWidth, pieces);
        if (nEnd == std::string_view::npos) {
            return pieces;
        }
        sText.remove_prefix(nEnd + 1);
    }
}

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

void CQarn_RecordTable::Measure(const CQarn_ToolRecord& rRecord)
{
    m_nKind = std::max(m_nKind, QarnDisplayWidth(QarnKindName(rRecord.nCategory)));
    m_nTimeStamp = std::max(m_nTimeStamp, QarnDisplayWidth(SingleLine(rRecord.sTimeStamp)));
    m_nLongestMessage = std::max(m_nLongestMessage, LongestLine(rRecord.sText));
    m_nId = std::max(m_nId, IdText(rRecord.lId).size());
    m_nClass = std::max(m_nClass, QarnDisplayWidth(SingleLine(rRecord.sClass)));
    m_nMethod = std::max(m_nMethod, QarnDisplayWidth(SingleLine(rRecord.sMethod)));
}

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
    const std::size_t nFixed = m_nKind + m_nTimeStamp + m_nId + m_nClass + m_nMethod +
                               (COLUMN_COUNT - 1) * COLUMN_GAP_WIDTH;
    const std::size_t nRoom =
        std::max(QARN_MIN_MESSAGE_WIDTH, m_nLineWidth > nFixed ? m_nLineWidth - nFixed : 0);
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
    sLine += HEAD_METHOD;
    sLine += '\n';
    return sLine;
}

std::string CQarn_RecordTable::Rows(const CQarn_ToolRecord& rRecord) const
{
    const std::size_t nMessageWidth = MessageWidth();
    // Without a terminal's width nothing is wrapped; a longer message only pushes its row on.
    const std::vector<std::string> lines =
        QarnWrapText(rRecord.sText, m_nLineWidth == 0 ? 0 : nMessageWidth);
    std::string sRows;
    std::string sLine;
    AppendPadded(sLine, QarnKindName(rRecord.nCategory), m_nKind);
    sLine += COLUMN_GAP;
    AppendPadded(sLine, SingleLine(rRecord.sTimeStamp), m_nTimeStamp);
    sLine += COLUMN_GAP;
    AppendPadded(sLine, lines.front(), nMessageWidth);
    sLine += COLUMN_GAP;
    AppendRightAligned(sLine, IdText(rRecord.lId), m_nId);
    sLine += COLUMN_GAP;
    AppendPadded(sLine, SingleLine(rRecord.sClass), m_nClass);
    sLine += COLUMN_GAP;
    sLine += SingleLine(rRecord.sMethod);
    TrimRight(sLine);
    sRows += sLine;
    sRows += '\n';
    const std::size_t nIndent = m_nKind + m_nTimeStamp + 2 * COLUMN_GAP_WIDTH;
    for (std::size_t i = 1; i < lines.size(); ++i) {
        if (!lines[i].empty()) {
            sRows.append(nIndent, ' ');
            sRows += lines[i];
        }
        sRows += '\n';
    }
    return sRows;
}

void QarnAppendJsonString(std::string& rsOut, std::string_view sText)
{
    static constexpr char HEX[] = "0123456789abcdef";
    rsOut += '"';
    while (!sText.empty()) {
        const auto c = static_cast<unsigned char>(sText[0]);
        const std::size_t nLength = Utf8SequenceLength(sText);
        if (nLength == 0) {
            rsOut += "\\ufffd";
            sText.remove_prefix(1);
            continue;
        }
        if (nLength > 1) {
            // U+2028 and U+2029 are valid JSON but end lines in JavaScript: escaped as well.
            // So are the C1 controls, which JSON allows raw but a terminal would obey.
            const unsigned long ulCode = Utf8CodePoint(sText, nLength);
            if (ulCode == 0x2028 || ulCode == 0x2029) {
                rsOut += ulCode == 0x2028 ? "\\u2028" : "\\u2029";
            } else if (IsC1Control(ulCode)) {
                rsOut += "\\u00";
                rsOut += HEX[ulCode >> 4];
                rsOut += HEX[ulCode & 0x0F];
            } else {
                rsOut.append(sText.substr(0, nLength));
            }
            sText.remove_prefix(nLength);
            continue;
        }
        switch (c) {
            case '"':
                rsOut += "\\\"";
                break;
            case '\\':
                rsOut += "\\\\";
                break;
            case '\n':
                rsOut += "\\n";
                break;
            case '\r':
                rsOut += "\\r";
                break;
            case '\t':
                rsOut += "\\t";
                break;
            case '\b':
                rsOut += "\\b";
                break;
            case '\f':
                rsOut += "\\f";
                break;
            default:
                if (c < 0x20) {
                    rsOut += "\\u00";
                    rsOut += HEX[c >> 4];
                    rsOut += HEX[c & 0x0F];
                } else {
                    rsOut += static_cast<char>(c);
                }
        }
        sText.remove_prefix(1);
    }
    rsOut += '"';
}

std::string QarnJsonRecord(const CQarn_ToolRecord& rRecord)
{
    std::string sOut;
    sOut.reserve(160 + rRecord.sText.size());
    AppendStringField(sOut, "timestamp", rRecord.sTimeStamp, true);
    AppendStringField(sOut, "class", rRecord.sClass, false);
    AppendStringField(sOut, "method", rRecord.sMethod, false);
    AppendNumberField(sOut, "threadid", rRecord.lThreadId);
    AppendNumberField(sOut, "type", rRecord.lType);
    AppendNumberField(sOut, "id", rRecord.lId);
    AppendStringField(sOut, "text", rRecord.sText, false);
    AppendNumberField(sOut, "category", rRecord.nCategory);
    sOut += '}';
    return sOut;
}

void CQarn_RecordTally::Add(int nCategory)
{
    ++m_lLines;
    if (nCategory == QARN_CATEGORY_WARNING) {
        ++m_lWarnings;
    } else if (nCategory == QARN_CATEGORY_ERROR) {
        ++m_lErrors;
    }
}

std::string CQarn_RecordTally::StatusLine() const
{
    char pcLines[QARN_PATH_SIZE];  // the viewer's status text buffer
    const int nLines = static_cast<int>(std::min<long>(m_lLines, 0x7FFFFFFF));
    const int nLength =
        std::snprintf(pcLines, sizeof pcLines, "%d lines : %ld warnings - %ld errors", nLines,
                      m_lWarnings, m_lErrors);
    // Three numbers of at most 20 digits always fit.
    return nLength > 0 && static_cast<std::size_t>(nLength) < sizeof pcLines ? pcLines : "";
}
