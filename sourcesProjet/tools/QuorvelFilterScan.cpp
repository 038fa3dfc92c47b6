// CQuorvelFilterScan: matching the list's rows in slices on several threads.
#include "QuorvelFilterScan.h"

#include <QTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <new>
#include <utility>

#include "QuorvelParallel.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int SLICE_ROWS = 65536;    // rows filtered at most between two turns of the event loop
constexpr int CHUNK_ROWS = 1024;     // rows a worker takes at a time
constexpr int SLICE_BUDGET_MS = 20;  // a slice hands out no chunk after this long

}  // namespace

CQuorvelFilterScan::CQuorvelFilterScan(CQuorvelToolContext& rContext, Done done)
    : m_rContext(rContext), m_done(std::move(done))
{
}

void CQuorvelFilterScan::Take(std::vector<CQuorvelCondition> stConditions,
                              const CQuorvelTimeRange& range)
{
    m_stScan = std::move(stConditions);
    m_scanRange = range;
    m_stWorkerScans.clear();
    try {
        for (int n = 1; n < QuorvelWorkers(); ++n) {
            m_stWorkerScans.push_back(QuorvelCloneConditions(m_stScan));
        }
    } catch (const std::bad_alloc&) {
        // Fewer workers, as many as there are copies for.
    }
}

void CQuorvelFilterScan::Drop()
{
    ++m_nGeneration;
    m_bShort = false;
    std::vector<std::int32_t>().swap(m_stPassing);
}

void CQuorvelFilterScan::Start(std::vector<CQuorvelCondition> stConditions,
                               const CQuorvelTimeRange& range)
{
    Take(std::move(stConditions), range);
    ++m_nGeneration;
    m_nNext = 0;
    m_bShort = false;
    std::vector<std::int32_t>().swap(m_stPassing);
    Slice(m_nGeneration);
}

void CQuorvelFilterScan::RunNow(std::vector<CQuorvelCondition> stConditions,
                                const CQuorvelTimeRange& range)
{
    Drop();
    Take(std::move(stConditions), range);
    const int nRows = m_rContext.RowCount();
    if (!IsEmpty()) {
        ScanRows(0, nRows, false);
    }
    m_nNext = nRows;
    Finish();
}

int CQuorvelFilterScan::ScanRows(int nFirst, int nEnd, bool bPaced)
{
    const int nChunks = nEnd > nFirst ? (nEnd - nFirst - 1) / CHUNK_ROWS + 1 : 0;
    if (nChunks == 0) {
        return nEnd;
    }
    // Chunks of rows are handed out in order from one counter; a paced scan hands out no more
    // once its time is up, so the chunks taken are the first ones and all of them are done.
    std::vector<std::vector<std::int32_t>> stFound(static_cast<std::size_t>(nChunks));
    std::atomic<int> nTaken{0};
    std::atomic<bool> bShort{false};
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(SLICE_BUDGET_MS);
    const CQuorvelTimeRange& range = m_scanRange;
    const CQuorvelToolContext& context = m_rContext;
    m_rContext.PrepareVisits();
    const int nWorkers = std::min(static_cast<int>(m_stWorkerScans.size()) + 1, nChunks);
    QuorvelRunWorkers(nWorkers, [&](int nWorker) {
        const std::vector<CQuorvelCondition>& stConditions =
            nWorker == 0 ? m_stScan : m_stWorkerScans[static_cast<std::size_t>(nWorker - 1)];
        // This thread does one chunk whatever the time, so that every slice moves on.
        bool bSure = nWorker == 0;
        for (;;) {
            if (bPaced && !bSure && Clock::now() >= deadline) {
                return;
            }
            bSure = false;
            const int nChunk = nTaken.fetch_add(1);
            if (nChunk >= nChunks) {
                return;
            }
            const int nFrom = nFirst + nChunk * CHUNK_ROWS;
            const int nTo = std::min(nEnd, nFrom + CHUNK_ROWS);
            std::vector<std::int32_t>& stRows = stFound[static_cast<std::size_t>(nChunk)];
            try {
                int nNext = nFrom;
                context.VisitRows(nFrom, nTo, [&](int nRow, const CQuorvelRowView& row) {
                    if (range.Contains(row.Cell(QUORVEL_COLUMN_TIMESTAMP)) &&
                        QuorvelRowPasses(stConditions, row)) {
                        stRows.push_back(nRow);
                    }
                    nNext = nRow + 1;
                    return true;
                });
                // Rows the visit did not reach stay shown: the filter never loses a row.
                for (; nNext < nTo; ++nNext) {
                    stRows.push_back(nNext);
                }
            } catch (const std::bad_alloc&) {
                bShort = true;
            }
        }
    });
    const int nDone = std::min(nTaken.load(), nChunks);
    try {
        for (int n = 0; n < nDone; ++n) {
            const std::vector<std::int32_t>& stRows = stFound[static_cast<std::size_t>(n)];
            m_stPassing.insert(m_stPassing.end(), stRows.begin(), stRows.end());
        }
    } catch (const std::bad_alloc&) {
        bShort = true;
    }
    m_bShort = m_bShort || bShort;
    return std::min(nEnd, nFirst + nDone * CHUNK_ROWS);
}

void CQuorvelFilterScan::Slice(unsigned nGeneration)
{
    // A newer filtering took over, or a load runs (its end filters the new rows).
    if (nGeneration != m_nGeneration || m_rContext.List() == nullptr ||
        m_rContext.Host().IsLoading()) {
        return;
    }
    const int nRows = m_rContext.RowCount();
    if (!IsEmpty() && m_nNext < nRows) {
        const int nEnd = nRows - m_nNext > SLICE_ROWS ? m_nNext + SLICE_ROWS : nRows;
        m_nNext = ScanRows(m_nNext, nEnd, true);
        // Even after the last rows: the view changes at the next turn of the event loop, so
        // that the last slice's matching and the change of the view are not one wait.
        QTimer::singleShot(0, m_rContext.Receiver(), [this, nGeneration]() { Slice(nGeneration); });
        return;
    }
    m_nNext = nRows;
    Finish();
}

void CQuorvelFilterScan::Finish()
{
    const int nRows = m_rContext.RowCount();
    // Memory short: every row rather than a part of the passing ones.
    const bool bEveryRow =
        IsEmpty() || m_bShort || m_stPassing.size() == static_cast<std::size_t>(nRows);
    std::vector<std::int32_t> stRows;
    if (!bEveryRow) {
        stRows.swap(m_stPassing);
    }
    std::vector<std::int32_t>().swap(m_stPassing);
    std::vector<CQuorvelCondition>().swap(m_stScan);
    m_stWorkerScans.clear();
    if (m_done) {
        m_done(std::move(stRows), bEveryRow);
    }
}
