// The terminal rows of qarnlog: columns measured on the records, messages wrapped.
#include "QarnRecordTable.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string_view>
#include <vector>

#include "QarnToolText.h"

namespace {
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

// A one-line field (class, method, timestamp): line feeds become spaces too.
std::string SingleLine(std::string_view sText) { return QarnTerminalLine(sText); }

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
        nLongest = std::max(nLongest, QarnDisplayWidth(QarnTerminalLine(sText.substr(0, nEnd))));
        if (nEnd == std::string_view::npos) {
            return nLongest;
        }
        sText.remove_prefix(nEnd + 1);
    }
}
}  // namespace

const char* QarnKindName(int nCategory)
{
    constexpr int nKinds = static_cast<int>(sizeof KIND_NAMES / sizeof KIND_NAMES[0]);
    return nCategory >= 0 && nCategory < nKinds ? KIND_NAMES[nCategory] : "?";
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
    QarnTrimRight(sLine);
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
