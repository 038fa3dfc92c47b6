// CQarn_CompactDocument: the arena of strings and the fixed records.
#include "QarnCompactDocument.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <stdexcept>

#include "QarnMessageType.h"
#include "QarnXmlText.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {
// The bits set in any of the units: above 0xFF some unit needs two bytes, below 0x80 all are
// ASCII.
char16_t UnitBits(const char16_t* pwText, std::size_t nLength)
{
    std::size_t i = 0;
    char16_t wAny = 0;
#if defined(__SSE2__)
    __m128i any = _mm_setzero_si128();
    for (; i + 8 <= nLength; i += 8) {
        any = _mm_or_si128(any, _mm_loadu_si128(reinterpret_cast<const __m128i*>(pwText + i)));
    }
    any = _mm_or_si128(any, _mm_srli_si128(any, 8));
    any = _mm_or_si128(any, _mm_srli_si128(any, 4));
    any = _mm_or_si128(any, _mm_srli_si128(any, 2));
    wAny = static_cast<char16_t>(_mm_cvtsi128_si32(any) & 0xFFFF);
#endif
    for (; i < nLength; ++i) {
        wAny = static_cast<char16_t>(wAny | pwText[i]);
    }
    return wAny;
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
    m_arena.Release();
    m_nSize = 0;
    std::vector<CQarn_PageBlock>().swap(m_joined);
    m_records.Release();
    m_nRecords = 0;
    m_nTextLength = 0;
}

std::size_t CQarn_CompactDocument::MemoryBytes() const
{
    std::size_t nBytes = m_arena.Capacity() + m_records.Capacity();
    for (const CQarn_PageBlock& rArena : m_joined) {
        nBytes += rArena.Capacity();
    }
    return nBytes;
}

QarnStoredString CQarn_CompactDocument::Stored(const QarnCompactRecord& r, int nString) const
{
    const bool bAttributesWide = (r.nFlags & QARN_RECORD_ATTRIBUTES_WIDE) != 0;
    std::size_t nOffset = r.nOffset & QARN_OFFSET_MASK;
    for (int i = 0; i < nString; ++i) {
        nOffset += r.pnLength[i] * (bAttributesWide ? sizeof(char16_t) : 1);
    }
    const bool bWide =
        nString == QARN_STRING_TEXT ? (r.nFlags & QARN_RECORD_TEXT_WIDE) != 0 : bAttributesWide;
    return QarnStoredString{First(r) + nOffset - (r.nOffset & QARN_OFFSET_MASK),
                            r.pnLength[nString], bWide};
}

const char16_t* CQarn_CompactDocument::String(const QarnCompactRecord& r, int nString,
                                              char16_t* pwDest) const
{
    const QarnStoredString stored = Stored(r, nString);
    if (!stored.bWide) {
        Widen(stored.pcBytes, stored.nLength, pwDest);
    } else if (stored.nLength > 0) {
        std::memcpy(pwDest, stored.pcBytes, stored.nLength * sizeof(char16_t));
    }
    return pwDest;
}

void CQarn_CompactDocument::Reserve(std::size_t nBytes) { m_arena.Reserve(nBytes); }

unsigned char* CQarn_CompactDocument::Extend(std::size_t nBytes)
{
    const std::size_t nCapacity = m_arena.Capacity();
    if (nBytes > nCapacity - m_nSize) {
        m_arena.Reserve(std::max(m_nSize + nBytes, nCapacity + nCapacity / 2 + 8192));
    }
    unsigned char* pcAt = m_arena.Data() + m_nSize;
    m_nSize += nBytes;
    return pcAt;
}

void CQarn_CompactDocument::ReserveRecords(std::size_t nCount)
{
    const std::size_t nCapacity = m_records.Capacity() / sizeof(QarnCompactRecord);
    if (nCount > nCapacity) {
        const std::size_t nGrown = std::max(nCount, nCapacity + nCapacity / 2 + 1024);
        m_records.Reserve(nGrown * sizeof(QarnCompactRecord));
    }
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
    ReserveRecords(m_nRecords + 1);
    QarnCompactRecord& r = *new (Records() + m_nRecords) QarnCompactRecord{};
    ++m_nRecords;
    r.nOffset = m_nSize;
    m_nTextLength = 0;
    return r;
}

void CQarn_CompactDocument::AppendAttributes(const char16_t* const* ppwValues,
                                             const std::size_t* pnLengths)
{
    QarnCompactRecord& r = Last();
    std::size_t pnKeep[QARN_ATTRIBUTE_COUNT];
    char16_t wBits = 0;
    for (int n = 0; n < QARN_ATTRIBUTE_COUNT; ++n) {
        pnKeep[n] = ppwValues[n] != nullptr ? std::min(pnLengths[n], QARN_KEEP_UNITS[n]) : 0;
        wBits = static_cast<char16_t>(wBits | UnitBits(ppwValues[n], pnKeep[n]));
    }
    const bool bWide = wBits > 0xFF;
    if (bWide) {
        r.nFlags |= QARN_RECORD_ATTRIBUTES_WIDE;
    }
    if (wBits < 0x80) {
        r.nFlags |= QARN_RECORD_ASCII;  // until the text says otherwise
    }
    // The numbers are decoded here, on the parse's thread, once.
    bool bNumbers = true;
    for (int n = 0; n < QARN_NUMBER_COUNT; ++n) {
        const int nString = QARN_STRING_THREADID + n;
        bNumbers = bNumbers && ppwValues[nString] != nullptr &&
                   QarnAtol32Units(ppwValues[nString], pnLengths[nString], &r.plNumbers[n]);
    }
    if (bNumbers) {
        r.nFlags |= QARN_RECORD_NUMBERS;
        // On the parse's threads, where the walk would meet a branch per kind of record.
        r.nCategory = QarnDisplayCategory(r.plNumbers[QARN_NUMBER_TYPE]);
    }
    for (int n = 0; n < QARN_ATTRIBUTE_COUNT; ++n) {
        Append(ppwValues[n], pnKeep[n], bWide);
        r.pnLength[n] = static_cast<std::uint16_t>(pnKeep[n]);
    }
}

void CQarn_CompactDocument::AppendText(const char16_t* pwText, std::size_t nLength)
{
    QarnCompactRecord& r = Last();
    const std::size_t nKept = r.pnLength[QARN_STRING_TEXT];
    const std::size_t nRoom = QARN_KEEP_UNITS[QARN_STRING_TEXT] - nKept;
    const std::size_t nKeep = std::min(nLength, nRoom);
    const char16_t wBits = UnitBits(pwText, nKeep);
    if (wBits >= 0x80) {
        r.nFlags = static_cast<std::uint8_t>(r.nFlags & ~QARN_RECORD_ASCII);
    }
    if ((r.nFlags & QARN_RECORD_TEXT_WIDE) == 0 && wBits > 0xFF) {
        // The text is the last string in the arena: its narrow units are widened where they
        // lie, from the last one back, each to two bytes.
        Extend(nKept);
        unsigned char* pcText = m_arena.Data() + m_nSize - 2 * nKept;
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

namespace {
// Past the number texts at pcUnits, which a packed record drops (plNumbers holds their values):
// their lengths become 0.
const unsigned char* DropNumberTexts(QarnCompactRecord& r, const unsigned char* pcUnits)
{
    for (int n = QARN_STRING_METHOD + 1; n < QARN_STRING_TEXT; ++n) {
        pcUnits += r.pnLength[n];
        r.pnLength[n] = 0;
    }
    return pcUnits;
}
}  // namespace

void CQarn_CompactDocument::End()
{
    constexpr std::uint8_t DECODED = QARN_RECORD_HAS_ATTRIBUTES | QARN_RECORD_NUMBERS;
    constexpr std::uint8_t WIDE = QARN_RECORD_ATTRIBUTES_WIDE | QARN_RECORD_TEXT_WIDE;
    constexpr std::uint8_t ALL_ATTRIBUTES = (1u << QARN_ATTRIBUTE_COUNT) - 1;
    QarnCompactRecord& r = Last();
    if (!m_bPack || (r.nFlags & (DECODED | WIDE)) != DECODED || r.nPresent != ALL_ATTRIBUTES) {
        return;
    }
    constexpr std::size_t FIELD_SIZES[] = {QARN_TIMESTAMP_SIZE, QARN_NAME_SIZE, QARN_NAME_SIZE};
    const std::size_t nFirst = r.nOffset & QARN_OFFSET_MASK;
    const unsigned char* pcUnits = m_arena.Data() + nFirst;
    if ((r.nFlags & QARN_RECORD_ASCII) != 0) {
        // Each unit is its byte already: the fields, cut to fit, move down where they lie.
        unsigned char* pcTo = m_arena.Data() + nFirst;
        for (int n = QARN_STRING_TIMESTAMP; n <= QARN_STRING_METHOD; ++n) {
            const std::size_t nBytes = std::min<std::size_t>(r.pnLength[n], FIELD_SIZES[n] - 1);
            if (nBytes > 0) {
                std::memmove(pcTo, pcUnits, nBytes);
            }
            pcUnits += r.pnLength[n];
            pcTo += nBytes;
            r.pnLength[n] = static_cast<std::uint16_t>(nBytes);
        }
        pcUnits = DropNumberTexts(r, pcUnits);
        std::size_t nStart = 0;
        std::size_t nEnd = 0;
        const bool bWhole = QarnTextSpan(r, pcUnits, false, nStart, nEnd);
        const std::size_t nText = std::min<std::size_t>(nEnd - nStart, QARN_TEXT_SIZE - 1);
        if (nText > 0) {
            std::memmove(pcTo, pcUnits + nStart, nText);
        }
        r.pnLength[QARN_STRING_TEXT] = static_cast<std::uint16_t>(nText);
        m_nSize = static_cast<std::size_t>(pcTo + nText - m_arena.Data());
        r.nWalk = QARN_WALK_PACKED;
        if (!bWhole || nText < nEnd - nStart) {
            r.nWalk |= QARN_WALK_TEXT_CUT;
        }
        return;
    }
    // Other letters take two bytes in UTF-8: the four fields back to back, each written as
    // into its field of a LogElement (its NUL lands where the next one starts, or in the last
    // byte of the text's room), then in place of the units.
    constexpr std::size_t PACKED_ROOM = QARN_TIMESTAMP_SIZE + 2 * QARN_NAME_SIZE + QARN_TEXT_SIZE;
    unsigned char pcPacked[PACKED_ROOM];
    std::size_t nPacked = 0;
    for (int n = QARN_STRING_TIMESTAMP; n <= QARN_STRING_METHOD; ++n) {
        const std::size_t nBytes =
            QarnNarrowToUtf8(pcUnits, r.pnLength[n], reinterpret_cast<char*>(pcPacked + nPacked),
                             FIELD_SIZES[n], nullptr);
        pcUnits += r.pnLength[n];
        r.pnLength[n] = static_cast<std::uint16_t>(nBytes);
        nPacked += nBytes;
    }
    pcUnits = DropNumberTexts(r, pcUnits);
    std::size_t nStart = 0;
    std::size_t nEnd = 0;
    const bool bWhole = QarnTextSpan(r, pcUnits, false, nStart, nEnd);
    std::size_t nUsed = 0;
    const std::size_t nText =
        QarnNarrowToUtf8(pcUnits + nStart, nEnd - nStart,
                         reinterpret_cast<char*>(pcPacked + nPacked), QARN_TEXT_SIZE, &nUsed);
    r.pnLength[QARN_STRING_TEXT] = static_cast<std::uint16_t>(nText);
    nPacked += nText;
    // The record's strings are the last in the arena: the packed ones take their place.
    m_nSize = nFirst;
    if (nPacked > 0) {
        std::memcpy(Extend(nPacked), pcPacked, nPacked);
    }
    r.nWalk = QARN_WALK_PACKED;
    if (!bWhole || nUsed < nEnd - nStart) {
        r.nWalk |= QARN_WALK_TEXT_CUT;
    }
}

bool QarnTextSpan(const QarnCompactRecord& rRecord, const unsigned char* pcText, bool bWide,
                  std::size_t& nStart, std::size_t& nEnd)
{
    const auto Unit = [&](std::size_t i) {
        char16_t wUnit = pcText[i];
        if (bWide) {
            std::memcpy(&wUnit, pcText + i * sizeof wUnit, sizeof wUnit);
        }
        return wUnit;
    };
    std::size_t nLength = rRecord.pnLength[QARN_STRING_TEXT];
    const bool bCut = (rRecord.nFlags & QARN_RECORD_TEXT_CUT) != 0;
    // A text of one node is read whole; one joined from several is cut to the joining buffer,
    // and behind such a cut there is no end to trim.
    bool bComplete = !bCut;
    if ((rRecord.nFlags & QARN_RECORD_ONE_TEXT_NODE) == 0 && nLength > QARN_JOINED_UNITS) {
        nLength = QARN_JOINED_UNITS;
        bComplete = false;
    }
    // One line feed at the start and one at the end are the record layout's, not the text's.
    // A message text over 4095 characters is cut to fit.
    nStart = nLength > 0 && Unit(0) == u'\n' ? 1 : 0;
    nEnd = nLength;
    if (bComplete && nEnd > nStart && Unit(nEnd - 1) == u'\n') {
        --nEnd;
    }
    return bComplete;
}

void CQarn_CompactDocument::Join(CQarn_CompactDocument& rPiece)
{
    if (m_nSize == 0 && m_nRecords == 0 && m_joined.empty()) {
        Clear();
        std::swap(m_arena, rPiece.m_arena);
        std::swap(m_nSize, rPiece.m_nSize);
        std::swap(m_records, rPiece.m_records);
        std::swap(m_nRecords, rPiece.m_nRecords);
        rPiece.Clear();
        return;
    }
    const std::uint64_t nArena = m_joined.size() + 1;
    if (nArena > QARN_MAX_ARENA) {
        throw std::length_error("too many pieces to join");
    }
    ReserveRecords(m_nRecords + rPiece.m_nRecords);
    m_joined.push_back(std::move(rPiece.m_arena));
    const QarnCompactRecord* pFrom = rPiece.Records();
    QarnCompactRecord* pTo = Records() + m_nRecords;
    for (std::size_t i = 0; i < rPiece.m_nRecords; ++i) {
        QarnCompactRecord& r = *new (pTo + i) QarnCompactRecord(pFrom[i]);
        r.nOffset |= nArena << QARN_ARENA_SHIFT;
    }
    m_nRecords += rPiece.m_nRecords;
    rPiece.Clear();
}
