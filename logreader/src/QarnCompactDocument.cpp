// CQarn_CompactDocument: the arena of strings and the fixed records.
#include "QarnCompactDocument.h"

#include <algorithm>
#include <cstring>
#include <new>

void CQarn_CompactDocument::Clear()
{
    m_pArena.reset();
    m_nSize = 0;
    m_nCapacity = 0;
    std::deque<QarnCompactRecord>().swap(m_records);
    m_nTextLength = 0;
}

const char16_t* CQarn_CompactDocument::String(const QarnCompactRecord& r, int nString) const
{
    std::size_t nOffset = r.nOffset;
    for (int i = 0; i < nString; ++i) {
        nOffset += r.pnLength[i];
    }
    return m_pArena.get() + nOffset;
}

void CQarn_CompactDocument::Reserve(std::size_t nUnits)
{
    if (nUnits <= m_nCapacity) {
        return;
    }
    auto* pGrown = static_cast<char16_t*>(std::realloc(m_pArena.get(), nUnits * sizeof(char16_t)));
    if (pGrown == nullptr) {
        throw std::bad_alloc();
    }
    static_cast<void>(m_pArena.release());  // realloc has taken the old block
    m_pArena.reset(pGrown);
    m_nCapacity = nUnits;
}

void CQarn_CompactDocument::Append(const char16_t* pwText, std::size_t nLength)
{
    if (nLength > m_nCapacity - m_nSize) {
        Reserve(std::max(m_nSize + nLength, m_nCapacity + m_nCapacity / 2 + 4096));
    }
    if (nLength > 0) {
        std::memcpy(m_pArena.get() + m_nSize, pwText, nLength * sizeof(char16_t));
        m_nSize += nLength;
    }
}

QarnCompactRecord& CQarn_CompactDocument::Begin()
{
    m_records.push_back(QarnCompactRecord{});
    QarnCompactRecord& r = m_records.back();
    r.nOffset = m_nSize;
    m_nTextLength = 0;
    return r;
}

void CQarn_CompactDocument::AppendString(int nString, const char16_t* pwText, std::size_t nLength)
{
    const std::size_t nKeep = std::min(nLength, QARN_KEEP_UNITS[nString]);
    Append(pwText, nKeep);
    m_records.back().pnLength[nString] = static_cast<std::uint16_t>(nKeep);
}

void CQarn_CompactDocument::AppendText(const char16_t* pwText, std::size_t nLength)
{
    QarnCompactRecord& r = m_records.back();
    const std::size_t nKept = r.pnLength[QARN_STRING_TEXT];
    const std::size_t nRoom = QARN_KEEP_UNITS[QARN_STRING_TEXT] - nKept;
    const std::size_t nKeep = std::min(nLength, nRoom);
    Append(pwText, nKeep);
    r.pnLength[QARN_STRING_TEXT] = static_cast<std::uint16_t>(nKept + nKeep);
    m_nTextLength += nLength;
    if (m_nTextLength > QARN_KEEP_UNITS[QARN_STRING_TEXT]) {
        r.nFlags |= QARN_RECORD_TEXT_CUT;
    }
}
