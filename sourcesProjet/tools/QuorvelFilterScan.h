// CQuorvelFilterScan: the filter bar's matching of the list's rows, in slices on several
// threads. Private to the tools.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "QuorvelMatch.h"
#include "QuorvelToolContext.h"

// Matches every row of the host against conditions and a time range and hands over the rows
// that pass (list order). Start works in slices of at most 65,536 rows and about 20 ms, the
// rows of a slice matched on up to QuorvelWorkers() threads, each with its own copy of the
// conditions, and the event loop runs between slices and once more before the rows are handed
// over; RunNow matches every row at once. A new
// Start, RunNow or Drop drops a filtering still running, and a load in progress stops one (its
// end filters again). Everything but the workers' matching runs on the user-interface thread.
class CQuorvelFilterScan
{
public:
    // Called at the end of a filtering with the passing rows, or with bEveryRow when every row
    // passes, there was nothing to match, or memory ran short (then no row is hidden).
    using Done = std::function<void(std::vector<std::int32_t> stRows, bool bEveryRow)>;

    CQuorvelFilterScan(CQuorvelToolContext& rContext, Done done);
    CQuorvelFilterScan(const CQuorvelFilterScan&) = delete;
    CQuorvelFilterScan& operator=(const CQuorvelFilterScan&) = delete;

    void Start(std::vector<CQuorvelCondition> stConditions, const CQuorvelTimeRange& range);
    void RunNow(std::vector<CQuorvelCondition> stConditions, const CQuorvelTimeRange& range);
    // Drops a filtering still running; Done is not called for it.
    void Drop();

private:
    // Takes the conditions for a scan, with copies for the other workers.
    void Take(std::vector<CQuorvelCondition> stConditions, const CQuorvelTimeRange& range);
    bool IsEmpty() const { return m_stScan.empty() && m_scanRange.IsEmpty(); }
    void Slice(unsigned nGeneration);
    // Matches the rows nFirst to nEnd - 1 on the workers and adds those that pass to
    // m_stPassing; the row it reached (paced: it stops handing out rows after a slice's time,
    // having done at least one chunk).
    int ScanRows(int nFirst, int nEnd, bool bPaced);
    void Finish();

    CQuorvelToolContext& m_rContext;
    Done m_done;
    // The conditions, the next row, the rows passing so far, whether memory ran short.
    std::vector<CQuorvelCondition> m_stScan;
    std::vector<std::vector<CQuorvelCondition>> m_stWorkerScans;  // for workers 1, 2, ...
    CQuorvelTimeRange m_scanRange;
    unsigned m_nGeneration = 0;
    int m_nNext = 0;
    std::vector<std::int32_t> m_stPassing;
    bool m_bShort = false;
};
