// The rows of a report list without Qt: each row's cells packed in large shared blocks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <vector>

#include "QarnMfcDefs.h"
#include "detail/QarnPageToucher.h"

// Rows in a double-ended queue, so that inserting at the top or at the end is constant time.
// A row is 24 bytes: its image and state, the program's value, and where its cells lie. The cells
// of a row are packed ("text0\0text1\0...\0") in blocks of a megabyte shared by many rows, with no
// allocation of their own. A cell added after the last cell of the row that was written last
// is appended in place, so a row filled cell by cell from its first to its last column is
// written once; any other change writes the row anew in the blocks, and the old copy is
// reclaimed when such copies pass the live bytes (every pointer into the blocks then changes).
// Once a list holds several blocks, the next block is allocated ahead and its pages touched on
// a thread of the store's own (QarnPageToucher) while the current one fills: a large load then
// takes no page fault for its cells. That block is the one spare the store holds, until the
// owner says that the fill paused (StopTouchingAhead) or the rows go.
// Every operation that can fail returns false and leaves the rows as they were; none throws.
class QarnRowStore
{
public:
    struct Row
    {
        const char* pcCells = nullptr;  // nBytes bytes in a block
        DWORD_PTR dwData = 0;
        std::uint32_t nBytes = 0;  // including the NUL after each cell
        std::int16_t nImage = -1;  // an image index past 32767 is kept as -1 (none)
        std::uint16_t nState = 0;  // the state image bits (LVIS_STATEIMAGEMASK)
    };
    static_assert(sizeof(Row) <= 24, "a row keeps to 24 bytes");

    QarnRowStore();
    ~QarnRowStore();
    QarnRowStore(const QarnRowStore&) = delete;
    QarnRowStore& operator=(const QarnRowStore&) = delete;

    // Counted apart: a double-ended queue's size is worked out from its iterators, and a load
    // asks for it several times a cell.
    std::size_t Size() const { return m_nRows; }
    const Row& At(std::size_t nRow) const { return m_stRows[nRow]; }
    // The row written last is at hand without the queue's indexing.
    void SetData(std::size_t nRow, DWORD_PTR dwData)
    {
        (nRow == m_nLastRow && m_pLastRow != nullptr ? *m_pLastRow : m_stRows[nRow]).dwData =
            dwData;
    }
    void SetState(std::size_t nRow, std::uint16_t nState) { m_stRows[nRow].nState = nState; }

    // Inserts a row whose only cell is pcText before row nAt (at most Size()).
    bool Insert(std::size_t nAt, const char* pcText, int nImage);
    // Sets cell nCol of row nRow (< Size()), adding empty cells before it when the row is
    // shorter. False when memory is short or the row would pass 4 GB.
    bool SetCell(std::size_t nRow, std::size_t nCol, const char* pcText)
    {
        // A row filled column after column right after its insertion: nothing to look up, and
        // nothing left behind to reclaim (an unknown count of cells never matches).
        if (nRow == m_nLastRow && nCol >= m_nLastCells && m_pLastRow != nullptr &&
            pcText != nullptr && AppendToLast(nCol, pcText)) {
            return true;
        }
        return SetCellAnywhere(nRow, nCol, pcText);
    }
    // Inserts an empty cell before cell nCol in every row that has a cell nCol.
    bool InsertEmptyCell(std::size_t nCol);
    // The bytes of cell nCol of row nRow (< Size()), not NUL-terminated; an empty cell past the
    // row's last one.
    void Cell(std::size_t nRow, std::size_t nCol, const char*& pcBytes, std::size_t& nBytes) const;
    // Removes every row and gives the blocks back.
    void Clear();
    // Frees the block touched ahead and joins its thread, when a fill pauses; the next new
    // block of a large list starts them again.
    void StopTouchingAhead();

private:
    struct FreeBlock
    {
        void operator()(char* pc) const { std::free(pc); }
    };
    using Block = std::unique_ptr<char, FreeBlock>;

    // nBytes of room in the current block, or in a new one; nullptr when memory is short.
    char* Allocate(std::size_t nBytes);
    // A new block of BLOCK_BYTES: the one touched ahead when there is one, else a fresh one.
    Block NewBlock();
    // Allocates the block after the current one and has its pages touched; nothing when memory
    // is short or no thread can touch it.
    void PrepareNextBlock();
    // Waits for the block touched ahead and frees it.
    void DropNextBlock();
    // Appends cell nCol (not before the cells it has) to the row written last when its cells
    // end where the free room begins; false when it cannot (the caller then takes the general
    // way).
    bool AppendToLast(std::size_t nCol, const char* pcText)
    {
        Row& row = *m_pLastRow;
        const std::size_t nFill = nCol - m_nLastCells;
        const std::size_t nText = std::strlen(pcText);
        const std::size_t nAdded = nFill + nText + 1;
        if (row.pcCells + row.nBytes != m_pcFree || nAdded > m_nFree ||
            nAdded > UINT32_MAX - row.nBytes) {
            return false;
        }
        if (nFill > 0) {
            std::memset(m_pcFree, 0, nFill);
        }
        std::memcpy(m_pcFree + nFill, pcText, nText + 1);
        m_pcFree += nAdded;
        m_nFree -= nAdded;
        row.nBytes = static_cast<std::uint32_t>(row.nBytes + nAdded);
        m_nLive += nAdded;
        m_nLastCells = nCol + 1;
        return true;
    }
    // SetCell for any row and column.
    bool SetCellAnywhere(std::size_t nRow, std::size_t nCol, const char* pcText);
    // Forgets which row was written last.
    void ForgetLast();
    // Row nRow with its bytes [nStart, nEnd) replaced by nFill NULs, then nText bytes of pcText
    // and a NUL (nText == npos: nothing but the NULs).
    bool Rewrite(std::size_t nRow, std::size_t nStart, std::size_t nEnd, std::size_t nFill,
                 const char* pcText, std::size_t nText);
    // Copies every row into new blocks when old copies outweigh the live bytes (the caller's
    // last step: every pointer into the blocks changes).
    void CompactIfWasteful();

    std::deque<Row> m_stRows;
    std::size_t m_nRows = 0;
    std::vector<Block> m_stBlocks;
    char* m_pcFree = nullptr;  // the free end of the last block
    std::size_t m_nFree = 0;
    std::size_t m_nLive = 0;   // bytes of the rows' current cells
    std::size_t m_nStale = 0;  // bytes of copies that rows have left behind
    // The cells of the row whose bytes end at m_pcFree, when known.
    static constexpr std::size_t UNKNOWN_CELLS = static_cast<std::size_t>(-1);
    std::size_t m_nLastCells = UNKNOWN_CELLS;
    // The row written last and its number, while m_nLastCells is known: a row at either end
    // keeps its place in the queue however many rows are added at the ends, and any insertion
    // makes the new row the one written last.
    Row* m_pLastRow = nullptr;
    std::size_t m_nLastRow = 0;
    // The next block, touched ahead, and its toucher: declared in this order so that the
    // toucher is joined before the block is freed.
    Block m_pcNext;
    std::unique_ptr<QarnPageToucher> m_pToucher;
};
