// CQarn_CompactDocument: what GetLogElement needs of each record of a parsed day file, kept in
// one arena of the library's UTF-16 strings and one small fixed record per element. A string
// whose units are all at most 0xFF lies in the arena narrow, one byte a unit; any other lies
// wide, two bytes a unit in the machine's order. Reading gives back the same units either way.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "LogElement.h"
#include "QarnPageBlock.h"

// The strings of one record, in the order in which they lie in the arena.
enum QarnRecordString : int
{
    QARN_STRING_TIMESTAMP,
    QARN_STRING_CLASS,
    QARN_STRING_METHOD,
    QARN_STRING_THREADID,
    QARN_STRING_TYPE,
    QARN_STRING_ID,
    QARN_STRING_TEXT,  // its character data at any depth, joined
    QARN_STRING_COUNT
};
constexpr int QARN_ATTRIBUTE_COUNT = QARN_STRING_TEXT;  // the six attributes come first

// UTF-16 units kept of each string. Each conversion writes at most its field's size less one
// byte, and every unit gives at least one byte, so the units beyond these never reach a field:
// one unit more than the field keeps the test "is the value longer than the field" of the
// conversion as it was on the whole value. The text keeps two: one for the leading line feed
// that is removed, one to tell a text that fills the joining buffer from a longer one.
constexpr std::size_t QARN_KEEP_UNITS[QARN_STRING_COUNT] = {
    QARN_TIMESTAMP_SIZE + 1,   QARN_NAME_SIZE + 1,        QARN_NAME_SIZE + 1,
    QARN_NUMBER_TEXT_SIZE + 1, QARN_NUMBER_TEXT_SIZE + 1, QARN_NUMBER_TEXT_SIZE + 1,
    QARN_TEXT_SIZE + 2};
// The most units that any string keeps.
constexpr std::size_t QARN_MAX_KEEP_UNITS = QARN_TEXT_SIZE + 2;
// The text joined from several nodes is cut to this many units (the text field and the
// leading line feed); then no trailing line feed is removed.
constexpr std::size_t QARN_JOINED_UNITS = QARN_TEXT_SIZE + 1;

// Flags of a record.
constexpr std::uint8_t QARN_RECORD_HAS_ATTRIBUTES = 0x01;   // at least one attribute
constexpr std::uint8_t QARN_RECORD_ONE_TEXT_NODE = 0x02;    // one run of character data only
constexpr std::uint8_t QARN_RECORD_TEXT_CUT = 0x04;         // the text is longer than kept
constexpr std::uint8_t QARN_RECORD_ATTRIBUTES_WIDE = 0x08;  // the six attributes lie wide
constexpr std::uint8_t QARN_RECORD_TEXT_WIDE = 0x10;        // the text lies wide
// Every unit kept of the six attributes and the text is ASCII: each string's bytes are already
// its text in UTF-8, and packing only moves them.
constexpr std::uint8_t QARN_RECORD_ASCII = 0x20;
// plNumbers holds the decimal conversion of threadid, type and id, decoded while parsing, and
// nCategory the display category of that type; not set when a conversion would depend on how
// a character beyond ASCII is converted.
constexpr std::uint8_t QARN_RECORD_NUMBERS = 0x40;

// The numbers of a record, in plNumbers.
enum QarnRecordNumber : int
{
    QARN_NUMBER_THREADID,
    QARN_NUMBER_TYPE,
    QARN_NUMBER_ID,
    QARN_NUMBER_COUNT
};

// How GetLogElement reads a record, in nWalk.
// Packed: the record's strings are, back to back, its timestamp, class, method and text exactly
// as they go into a LogElement for a UTF-8 target (converted, each cut to its field, the text
// less its line feeds at the ends), pnLength gives their bytes (0 for the three numbers, which
// plNumbers holds), and the walk only copies them. Made at the record's end, on the parse's
// thread, for a record whose six attributes are there, whose numbers were decoded and whose
// units all lie narrow; the others keep the units as the parse gave them.
constexpr std::uint8_t QARN_WALK_PACKED = 0x01;
constexpr std::uint8_t QARN_WALK_TEXT_CUT = 0x02;  // packed, and the text was longer than its
                                                   // field (as WasTextCut says it)

// One child element of the document element. 40 bytes.
struct QarnCompactRecord
{
    std::uint64_t nOffset;                      // the byte of its first string in its arena
                                                // (the top byte: which arena)
    std::uint16_t pnLength[QARN_STRING_COUNT];  // units kept of each string
    std::uint8_t nPresent;                      // bit i: attribute i is there
    std::uint8_t nFlags;
    std::int32_t plNumbers[QARN_NUMBER_COUNT];  // see QARN_RECORD_NUMBERS
    std::int16_t nCategory;                     // the same
    std::uint8_t nWalk;                         // QARN_WALK_PACKED, QARN_WALK_TEXT_CUT
};
static_assert(sizeof(QarnCompactRecord) == 40, "a record is expected to take 40 bytes");
// A document joined from pieces keeps each piece's arena; a record's offset names its arena in
// the top byte (0: the document's own) and the byte in it below.
constexpr unsigned QARN_ARENA_SHIFT = 56;
constexpr std::uint64_t QARN_OFFSET_MASK = (std::uint64_t{1} << QARN_ARENA_SHIFT) - 1;
constexpr std::uint64_t QARN_MAX_ARENA = 0xFF;

// Where one string of a record lies: nLength units from pcBytes, one byte each or, when bWide,
// two in the machine's order (not aligned).
struct QarnStoredString
{
    const unsigned char* pcBytes;
    std::size_t nLength;
    bool bWide;
};

// The characters [nStart, nEnd) of a record's text at pcText (two bytes each when bWide) that
// its text field receives: less one leading and one trailing line feed. true when they are the
// whole text; false when the parse kept it short or its nodes were joined past their buffer, so
// that it was longer than the field and is cut.
bool QarnTextSpan(const QarnCompactRecord& rRecord, const unsigned char* pcText, bool bWide,
                  std::size_t& nStart, std::size_t& nEnd);

// Built by the parse, read by GetLogElement. Not copyable; one thread at a time.
class CQarn_CompactDocument
{
public:
    CQarn_CompactDocument() = default;
    CQarn_CompactDocument(const CQarn_CompactDocument&) = delete;
    CQarn_CompactDocument& operator=(const CQarn_CompactDocument&) = delete;

    // Forgets every record and frees the memory; keeps the packing.
    void Clear();
    // Whether End packs the records (see QARN_WALK_PACKED): only for a reader whose texts go
    // out in UTF-8, which never changes while the document lives. Off at first.
    void SetPacking(bool bPack) { m_bPack = bPack; }
    bool Packing() const { return m_bPack; }
    // Room for nBytes bytes of strings, so that a parse need not grow the arena. Throws
    // std::bad_alloc.
    void Reserve(std::size_t nBytes);

    std::size_t Count() const { return m_nRecords; }
    // The bytes that the document holds (arena room and records).
    std::size_t MemoryBytes() const;
    const QarnCompactRecord& Record(std::size_t nIndex) const { return Records()[nIndex]; }
    // One string of a record where it lies.
    QarnStoredString Stored(const QarnCompactRecord& r, int nString) const;
    // Where the first string of a record lies (the others follow it, in order).
    const unsigned char* First(const QarnCompactRecord& r) const
    {
        const std::size_t nArena = r.nOffset >> QARN_ARENA_SHIFT;
        const unsigned char* pcArena = (nArena == 0 ? m_arena : m_joined[nArena - 1]).Data();
        return pcArena + (r.nOffset & QARN_OFFSET_MASK);
    }
    // Copies the units of one string of a record (its length is in the record, at most
    // QARN_MAX_KEEP_UNITS) into pwDest and returns pwDest.
    const char16_t* String(const QarnCompactRecord& r, int nString, char16_t* pwDest) const;

    // Building, in arena order: a new record, then its six attributes at once (null for one
    // that is absent), then the text in pieces. The strings go to the last record begun.
    QarnCompactRecord& Begin();
    QarnCompactRecord& Last() { return Records()[m_nRecords - 1]; }
    void AppendAttributes(const char16_t* const* ppwValues, const std::size_t* pnLengths);
    void AppendText(const char16_t* pwText, std::size_t nLength);
    // The last record begun has ended (its flags are all set): packs it when it can be.
    void End();
    // Moves the records and strings of rPiece, a document of the part of the file that follows
    // this one's, after this one's own, leaving rPiece empty. An empty document takes rPiece's
    // memory as it is; another keeps rPiece's arena where it lies, beside its own. At most
    // QARN_MAX_ARENA documents join one. Throws std::bad_alloc or std::length_error, after which
    // only Clear is of use on either.
    void Join(CQarn_CompactDocument& rPiece);

private:
    QarnCompactRecord* Records() { return reinterpret_cast<QarnCompactRecord*>(m_records.Data()); }
    const QarnCompactRecord* Records() const
    {
        return reinterpret_cast<const QarnCompactRecord*>(m_records.Data());
    }
    // Room for nBytes more bytes at the end of the arena, growing it if need be; returns where
    // they start. Throws std::bad_alloc.
    unsigned char* Extend(std::size_t nBytes);
    // Room for nCount records in all. Throws std::bad_alloc.
    void ReserveRecords(std::size_t nCount);
    // Appends units at the end of the arena, narrow or wide.
    void Append(const char16_t* pwText, std::size_t nLength, bool bWide);

    // Page blocks grow by moving their pages: growing never holds two copies of the strings
    // or of the records in memory.
    CQarn_PageBlock m_arena;
    std::size_t m_nSize = 0;
    std::vector<CQarn_PageBlock> m_joined;  // the arenas of the pieces joined after the first
    CQarn_PageBlock m_records;              // QarnCompactRecord, m_nRecords of them
    std::size_t m_nRecords = 0;
    std::size_t m_nTextLength = 0;  // the last record's whole text so far
    bool m_bPack = false;
};
