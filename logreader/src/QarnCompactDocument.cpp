// CQarn_CompactDocument: the arena of strings and the fixed records.
#include "QarnCompactDocument.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <stdexcept>

#include "QarnLargePages.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {
// Whether any of the units is beyond one byte.
bool NeedsWide(const char16_t* pwText, std::size_t nLength)
{
    std::size_t i = 0;
    char16_t wAny = 0;
#if defined(__SSE2__)
    __m128i any = _mm_setzero_si128();
    for (; i + 8 <= nLength; i += 8) {
        any = _mm_or_si128(any, _mm_loadu_si128(reinterpret_cast<const __m128i*>(pwText + i)));
    }
    // The high byte of each unit is the odd byte of each pair.
    const __m128i high = _mm_and_si128(any, _mm_set1_epi16(static_cast<short>(0xFF00)));
    if (_mm_movemask_epi8(_mm_cmpeq_epi8(high, _mm_setzero_si128())) != 0xFFFF) {
        return true;
    }
#endif
    for (; i < nLength; ++i) {
        wAny = static_cast<char16_t>(wAny | pwText[i]);
    }
    return wAny > 0xFF;
}

// Units that are all at most 0xFF, one byte each.
void Narrow(const char16_t* pwFrom, std::size_t nLength, unsigned char* pcTo)
{
    std::size_t i = 0;
#if defined(__SSE2__)
    for (; i + 16 <= nLength; i += 16) {
        const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pwFrom + i));
        const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pwFrom + i + 8));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(pcTo + i), _mm_packus_epi16(low, high));
    }
#endif
    for (; i < nLength; ++i) {
        pcTo[i] = static_cast<unsigned char>(pwFrom[i]);
    }
}

// Bytes back to the units they were.
void Widen(const unsigned char* pcFrom, std::size_t nLength, char16_t* pwTo)
{
    std::size_t i = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    for (; i + 16 <= nLength; i += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pcFrom + i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(pwTo + i), _mm_unpacklo_epi8(bytes, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(pwTo + i + 8), _mm_unpackhi_epi8(bytes, zero));
    }
#endif
    for (; i < nLength; ++i) {
        pwTo[i] = pcFrom[i];
    }
}
}  // namespace

void CQarn_CompactDocument::Clear()
{
    m_pArena.reset();
    m_nSize = 0;
    m_nCapacity = 0;
    std::vector<Arena>().swap(m_joined);
    m_nJoinedCapacity = 0;
    std::deque<QarnCompactRecord>().swap(m_records);
    m_nTextLength = 0;
}

const char16_t* CQarn_CompactDocument::String(const QarnCompactRecord& r, int nString,
                                              char16_t* pwDest) const
{
    const bool bAttributesWide = (r.nFlags & QARN_RECORD_ATTRIBUTES_WIDE) != 0;
    std::size_t nOffset = r.nOffset;
    for (int i = 0; i < nString; ++i) {
        nOffset += r.pnLength[i] * (bAttributesWide ? sizeof(char16_t) : 1);
    }
    const bool bWide =
        nString == QARN_STRING_TEXT ? (r.nFlags & QARN_RECORD_TEXT_WIDE) != 0 : bAttributesWide;
    const std::size_t nArena = nOffset >> QARN_ARENA_SHIFT;
    const unsigned char* pcFrom =
        (nArena == 0 ? m_pArena : m_joined[nArena - 1]).get() + (nOffset & QARN_OFFSET_MASK);
    const std::size_t nLength = r.pnLength[nString];
    if (bWide) {
        if (nLength > 0) {
            std::memcpy(pwDest, pcFrom, nLength * sizeof(char16_t));
        }
    } else {
        Widen(pcFrom, nLength, pwDest);
    }
    return pwDest;
}

void CQarn_CompactDocument::Reserve(std::size_t nBytes)
{
    if (nBytes <= m_nCapacity) {
        return;
    }
    auto* pGrown = static_cast<unsigned char*>(std::realloc(m_pArena.get(), nBytes));
    if (pGrown == nullptr) {
        throw std::bad_alloc();
    }
    static_cast<void>(m_pArena.release());  // realloc has taken the old block
    m_pArena.reset(pGrown);
    m_nCapacity = nBytes;
    QarnAdviseLargePages(pGrown, nBytes);
}

unsigned char* CQarn_CompactDocument::Extend(std::size_t nBytes)
{
    if (nBytes > m_nCapacity - m_nSize) {
        Reserve(std::max(m_nSize + nBytes, m_nCapacity + m_nCapacity / 2 + 8192));
    }
    unsigned char* pcAt = m_pArena.get() + m_nSize;
    m_nSize += nBytes;
    return pcAt;
}

void CQarn_CompactDocument::Append(const char16_t* pwText, std::size_t nLength, bool bWide)
{
    if (nLength == 0) {
        return;
    }
    if (bWide) {
        std::memcpy(Extend(nLength * sizeof(char16_t)), pwText, nLength * sizeof(char16_t));
    } else {
        Narrow(pwText, nLength, Extend(nLength));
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

void CQarn_CompactDocument::AppendAttributes(const char16_t* const* ppwValues,
                                             const std::size_t* pnLengths)
{
    QarnCompactRecord& r = m_records.back();
    std::size_t pnKeep[QARN_ATTRIBUTE_COUNT];
    bool bWide = false;
    for (int n = 0; n < QARN_ATTRIBUTE_COUNT; ++n) {
        pnKeep[n] = ppwValues[n] != nullptr ? std::min(pnLengths[n], QARN_KEEP_UNITS[n]) : 0;
        bWide = bWide || NeedsWide(ppwValues[n], pnKeep[n]);
    }
    if (bWide) {
        r.nFlags |= QARN_RECORD_ATTRIBUTES_WIDE;
    }
    for (int n = 0; n < QARN_ATTRIBUTE_COUNT; ++n) {
        Append(ppwValues[n], pnKeep[n], bWide);
        r.pnLength[n] = static_cast<std::uint16_t>(pnKeep[n]);
    }
}

void CQarn_CompactDocument::AppendText(const char16_t* pwText, std::size_t nLength)
{
    QarnCompactRecord& r = m_records.back();
    const std::size_t nKept = r.pnLength[QARN_STRING_TEXT];
    const std::size_t nRoom = QARN_KEEP_UNITS[QARN_STRING_TEXT] - nKept;
    const std::size_t nKeep = std::min(nLength, nRoom);
    if ((r.nFlags & QARN_RECORD_TEXT_WIDE) == 0 && NeedsWide(pwText, nKeep)) {
        // The text is the last string in the arena: its narrow units are widened where they
        // lie, from the last one back, each to two bytes.
        Extend(nKept);
        unsigned char* pcText = m_pArena.get() + m_nSize - 2 * nKept;
        for (std::size_t i = nKept; i-- > 0;) {
            const char16_t wUnit = pcText[i];
            std::memcpy(pcText + 2 * i, &wUnit, sizeof wUnit);
        }
        r.nFlags |= QARN_RECORD_TEXT_WIDE;
    }
    Append(pwText, nKeep, (r.nFlags & QARN_RECORD_TEXT_WIDE) != 0);
    r.pnLength[QARN_STRING_TEXT] = static_cast<std::uint16_t>(nKept + nKeep);
    m_nTextLength += nLength;
    if (m_nTextLength > QARN_KEEP_UNITS[QARN_STRING_TEXT]) {
        r.nFlags |= QARN_RECORD_TEXT_CUT;
    }
}

void CQarn_CompactDocument::Join(CQarn_CompactDocument& rPiece)
{
    if (m_nSize == 0 && m_records.empty() && m_joined.empty()) {
        Clear();
        m_pArena.swap(rPiece.m_pArena);
        std::swap(m_nSize, rPiece.m_nSize);
        std::swap(m_nCapacity, rPiece.m_nCapacity);
        m_records.swap(rPiece.m_records);
        rPiece.Clear();
        return;
    }
    const std::uint64_t nArena = m_joined.size() + 1;
    if (nArena > QARN_MAX_ARENA) {
        throw std::length_error("too many pieces to join");
    }
    m_joined.push_back(std::move(rPiece.m_pArena));
    m_nJoinedCapacity += rPiece.m_nCapacity;
    // Record by record, so that the piece's blocks go as this document's grow.
    while (!rPiece.m_records.empty()) {
        QarnCompactRecord r = rPiece.m_records.front();
        r.nOffset |= nArena << QARN_ARENA_SHIFT;
        m_records.push_back(r);
        rPiece.m_records.pop_front();
    }
    rPiece.Clear();
}
