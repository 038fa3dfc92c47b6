// The report list's rows: a double-ended queue of small rows over blocks of packed cells.
#include "detail/QarnRowStore.h"

#include <cstring>
#include <limits>
#include <new>
#include <string_view>

namespace {
// Large enough that a million rows take a few hundred blocks, small enough that the room left
// at the end of the last one does not matter.
constexpr std::size_t BLOCK_BYTES = std::size_t{1} << 20;
// Blocks are touched ahead once a list holds this many: a small list keeps no spare block and
// starts no thread.
constexpr std::size_t TOUCH_AHEAD_FROM_BLOCKS = 8;
// Copies left behind are reclaimed once they pass both this and the live bytes.
constexpr std::size_t MIN_STALE_TO_COMPACT = std::size_t{4} << 20;
constexpr std::size_t NO_TEXT = std::string_view::npos;
}  // namespace

QarnRowStore::QarnRowStore() = default;

QarnRowStore::~QarnRowStore() { DropNextBlock(); }

QarnRowStore::Block QarnRowStore::NewBlock()
{
    if (m_pcNext) {
        m_pToucher->Wait();
        return std::move(m_pcNext);
    }
    return Block(static_cast<char*>(std::malloc(BLOCK_BYTES)));
}

void QarnRowStore::PrepareNextBlock()
{
    if (m_pcNext || m_stBlocks.size() < TOUCH_AHEAD_FROM_BLOCKS) {
        return;
    }
    if (!m_pToucher) {
        try {
            m_pToucher = std::make_unique<QarnPageToucher>();
        } catch (const std::bad_alloc&) {
            return;
        }
    }
    Block pcNext(static_cast<char*>(std::malloc(BLOCK_BYTES)));
    if (pcNext && m_pToucher->Start(pcNext.get(), BLOCK_BYTES)) {
        m_pcNext = std::move(pcNext);
    }
}

void QarnRowStore::DropNextBlock()
{
    if (m_pToucher) {
        m_pToucher->Wait();
    }
    m_pcNext.reset();
}

char* QarnRowStore::Allocate(std::size_t nBytes)
{
    if (nBytes <= m_nFree) {
        char* pc = m_pcFree;
        m_pcFree += nBytes;
        m_nFree -= nBytes;
        return pc;
    }
    const std::size_t nBlock = nBytes > BLOCK_BYTES ? nBytes : BLOCK_BYTES;
    Block pcBlock =
        nBlock == BLOCK_BYTES ? NewBlock() : Block(static_cast<char*>(std::malloc(nBlock)));
    if (!pcBlock) {
        return nullptr;
    }
    try {
        m_stBlocks.push_back(std::move(pcBlock));
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    char* pc = m_stBlocks.back().get();
    m_pcFree = pc + nBytes;
    m_nFree = nBlock - nBytes;
    PrepareNextBlock();
    return pc;
}

bool QarnRowStore::Insert(std::size_t nAt, const char* pcText, int nImage)
{
    const std::size_t nText = pcText != nullptr ? std::strlen(pcText) : 0;
    if (nText >= std::numeric_limits<std::uint32_t>::max() || nAt > m_nRows) {
        return false;
    }
    char* pcCells = Allocate(nText + 1);
    if (pcCells == nullptr) {
        return false;
    }
    if (nText > 0) {
        std::memcpy(pcCells, pcText, nText);
    }
    pcCells[nText] = '\0';
    m_nLastCells = 1;
    Row row;
    row.pcCells = pcCells;
    row.nBytes = static_cast<std::uint32_t>(nText + 1);
    row.nImage = nImage >= 0 && nImage <= std::numeric_limits<std::int16_t>::max()
                     ? static_cast<std::int16_t>(nImage)
                     : std::int16_t{-1};
    try {
        if (nAt == 0) {
            m_stRows.push_front(row);
            m_pLastRow = &m_stRows.front();
        } else if (nAt == m_nRows) {
            m_stRows.push_back(row);
            m_pLastRow = &m_stRows.back();
        } else {
            m_stRows.insert(m_stRows.begin() + static_cast<std::ptrdiff_t>(nAt), row);
            m_pLastRow = &m_stRows[nAt];
        }
    } catch (const std::bad_alloc&) {
        m_nStale += nText + 1;  // the bytes stay in the block, unused
        ForgetLast();
        return false;
    }
    ++m_nRows;
    m_nLastRow = nAt;
    m_nLive += nText + 1;
    return true;
}

bool QarnRowStore::Rewrite(std::size_t nRow, std::size_t nStart, std::size_t nEnd,
                           std::size_t nFill, const char* pcText, std::size_t nText)
{
    Row& row = m_stRows[nRow];
    const std::size_t nOld = row.nBytes;
    const std::size_t nAdded = nFill + (nText == NO_TEXT ? 0 : nText + 1);
    const std::size_t nNew = nOld - (nEnd - nStart) + nAdded;
    if (nNew > std::numeric_limits<std::uint32_t>::max()) {
        return false;
    }
    // Appended to the row written last: the new cells go into the room right after it.
    if (nStart == nOld && row.pcCells + nOld == m_pcFree && nAdded <= m_nFree) {
        char* pcWrite = m_pcFree;
        std::memset(pcWrite, 0, nFill);
        if (nText != NO_TEXT) {
            std::memcpy(pcWrite + nFill, pcText, nText);
            pcWrite[nFill + nText] = '\0';
        }
        m_pcFree += nAdded;
        m_nFree -= nAdded;
        row.nBytes = static_cast<std::uint32_t>(nNew);
        m_nLive += nAdded;
        return true;
    }
    // The old copy stays readable while the new one is made: its block is never freed here.
    char* pcNew = Allocate(nNew);
    if (pcNew == nullptr) {
        return false;
    }
    const char* pcOld = row.pcCells;
    if (nStart > 0) {
        std::memcpy(pcNew, pcOld, nStart);
    }
    char* pcWrite = pcNew + nStart;
    std::memset(pcWrite, 0, nFill);
    pcWrite += nFill;
    if (nText != NO_TEXT) {
        std::memcpy(pcWrite, pcText, nText);
        pcWrite[nText] = '\0';
        pcWrite += nText + 1;
    }
    if (nOld > nEnd) {
        std::memcpy(pcWrite, pcOld + nEnd, nOld - nEnd);
    }
    row.pcCells = pcNew;
    row.nBytes = static_cast<std::uint32_t>(nNew);
    m_nLive += nNew;
    m_nLive -= nOld;
    m_nStale += nOld;
    return true;
}

void QarnRowStore::ForgetLast()
{
    m_nLastCells = UNKNOWN_CELLS;
    m_pLastRow = nullptr;
}

bool QarnRowStore::SetCellAnywhere(std::size_t nRow, std::size_t nCol, const char* pcText)
{
    if (nRow >= m_nRows) {
        return false;
    }
    const char* pcSafe = pcText != nullptr ? pcText : "";
    if (nRow == m_nLastRow && nCol >= m_nLastCells && m_pLastRow != nullptr &&
        AppendToLast(nCol, pcSafe)) {
        return true;
    }
    const Row& row = m_stRows[nRow];
    const std::size_t nOld = row.nBytes;
    // Where cell nCol starts and ends; when the row has fewer cells, the empty ones to add. The
    // row written last, filled column after column, needs no walk over its cells.
    std::size_t nStart = 0;
    std::size_t nCol0 = 0;
    if (row.pcCells + nOld == m_pcFree && m_nLastCells != UNKNOWN_CELLS && nCol >= m_nLastCells) {
        nStart = nOld;
        nCol0 = m_nLastCells;
    } else {
        while (nCol0 < nCol && nStart < nOld) {
            nStart += std::strlen(row.pcCells + nStart) + 1;
            ++nCol0;
        }
    }
    std::size_t nEnd = nStart;
    std::size_t nFill = 0;
    const bool bAppended = nStart >= nOld;
    if (!bAppended) {
        nEnd = nStart + std::strlen(row.pcCells + nStart) + 1;
    } else {
        nFill = nCol - nCol0;
    }
    if (!Rewrite(nRow, nStart, nEnd, nFill, pcSafe, std::strlen(pcSafe))) {
        return false;
    }
    // The row is the one written last now; its cells are known when the new one was its last.
    if (bAppended) {
        m_nLastCells = nCol + 1;
        m_pLastRow = &m_stRows[nRow];
        m_nLastRow = nRow;
    } else {
        ForgetLast();
    }
    CompactIfWasteful();
    return true;
}

bool QarnRowStore::InsertEmptyCell(std::size_t nCol)
{
    for (std::size_t nRow = 0; nRow < m_nRows; ++nRow) {
        const Row& row = m_stRows[nRow];
        std::size_t nStart = 0;
        std::size_t nCol0 = 0;
        while (nCol0 < nCol && nStart < row.nBytes) {
            nStart += std::strlen(row.pcCells + nStart) + 1;
            ++nCol0;
        }
        if (nStart < row.nBytes && !Rewrite(nRow, nStart, nStart, 1, nullptr, NO_TEXT)) {
            ForgetLast();
            return false;
        }
    }
    ForgetLast();
    CompactIfWasteful();
    return true;
}

void QarnRowStore::Cell(std::size_t nRow, std::size_t nCol, const char*& pcBytes,
                        std::size_t& nBytes) const
{
    const Row& row = m_stRows[nRow];
    std::size_t nStart = 0;
    for (std::size_t i = 0; i < nCol && nStart < row.nBytes; ++i) {
        nStart += std::strlen(row.pcCells + nStart) + 1;
    }
    if (nStart >= row.nBytes) {
        pcBytes = "";
        nBytes = 0;
        return;
    }
    pcBytes = row.pcCells + nStart;
    nBytes = std::strlen(pcBytes);
}

void QarnRowStore::CompactIfWasteful()
{
    if (m_nStale < MIN_STALE_TO_COMPACT || m_nStale < m_nLive) {
        return;
    }
    QarnRowStore fresh;
    try {
        fresh.m_stBlocks.reserve(m_stBlocks.size());
    } catch (const std::bad_alloc&) {
        return;  // the rows stay where they are, readable
    }
    std::vector<const char*> stNew;
    try {
        stNew.reserve(m_stRows.size());
    } catch (const std::bad_alloc&) {
        return;
    }
    for (const Row& row : m_stRows) {
        char* pc = fresh.Allocate(row.nBytes);
        if (pc == nullptr) {
            return;
        }
        std::memcpy(pc, row.pcCells, row.nBytes);
        stNew.push_back(pc);
    }
    for (std::size_t i = 0; i < m_stRows.size(); ++i) {
        m_stRows[i].pcCells = stNew[i];
    }
    m_stBlocks.swap(fresh.m_stBlocks);
    m_pcFree = fresh.m_pcFree;
    m_nFree = fresh.m_nFree;
    m_nStale = 0;
    ForgetLast();
}

void QarnRowStore::StopTouchingAhead()
{
    DropNextBlock();
    m_pToucher.reset();
}

void QarnRowStore::Clear()
{
    // The next large list starts its toucher anew; an empty one keeps no thread.
    StopTouchingAhead();
    std::deque<Row>().swap(m_stRows);
    m_nRows = 0;
    std::vector<Block>().swap(m_stBlocks);
    m_pcFree = nullptr;
    m_nFree = 0;
    m_nLive = 0;
    m_nStale = 0;
    ForgetLast();
}
