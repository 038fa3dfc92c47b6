// CQarn_CompactDocument: the arena of strings and the fixed records.
#include "QarnCompactDocument.h"

#include <algorithm>

void CQarn_CompactDocument::Clear()
{
    std::vector<char16_t>().swap(m_arena);
    std::deque<QarnCompactRecord>().swap(m_records);
    m_nTextLength = 0;
}

const char16_t* CQarn_CompactDocument::String(const QarnCompactRecord& r, int nString) const
{
    std::size_t nOffset = r.nOffset;
    for (int i = 0; i < nString; ++i) {
        nOffset += r.pnLength[i];
    }
    return m_arena.data() + nOffset;
}

QarnCompactRecord& CQarn_CompactDocument::Begin()
{
    m_records.push_back(QarnCompactRecord{});
    QarnCompactRecord& r = m_records.back();
    r.nOffset = m_arena.size();
    m_nTextLength = 0;
    return r;
}

void CQarn_CompactDocument::AppendString(int nString, const char16_t* pwText, std::size_t nLength)
{
    const std::size_t nKeep = std::min(nLength, QARN_KEEP_UNITS[nString]);
    m_arena.insert(m_arena.end(), pwText, pwText + nKeep);
    m_records.back().pnLength[nString] = static_cast<std::uint16_t>(nKeep);
}

void CQarn_CompactDocument::AppendText(const char16_t* pwText, std::size_t nLength)
{
    QarnCompactRecord& r = m_records.back();
    const std::size_t nKept = r.pnLength[QARN_STRING_TEXT];
    const std::size_t nRoom = QARN_KEEP_UNITS[QARN_STRING_TEXT] - nKept;
    const std::size_t nKeep = std::min(nLength, nRoom);
    m_arena.insert(m_arena.end(), pwText, pwText + nKeep);
    r.pnLength[QARN_STRING_TEXT] = static_cast<std::uint16_t>(nKept + nKeep);
    m_nTextLength += nLength;
    if (m_nTextLength > QARN_KEEP_UNITS[QARN_STRING_TEXT]) {
        r.nFlags |= QARN_RECORD_TEXT_CUT;
    }
}
