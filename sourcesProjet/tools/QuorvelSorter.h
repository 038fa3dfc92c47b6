// CQuorvelSorter: the list's column headings: a click sorts the rows by that column, a second
// click reverses, "File order" goes back to the order of the load; the Message column takes
// what the list gains or loses in width. Private to the tools.
#pragma once

#include <QPointer>
#include <functional>

#include "QuorvelSortModel.h"
#include "QuorvelToolContext.h"

// Puts a CQuorvelSortModel between the list's model and its view, so that the list keeps its
// rows as the load put them and the tools keep naming rows by their list index. The current,
// selected rows of the view stay with their records through a sort. The view shows the rows
// that the filter chose (ShowRows) in the order of the sort: one map of the rows shown.
class CQuorvelSorter
{
public:
    explicit CQuorvelSorter(CQuorvelToolContext& rContext);
    ~CQuorvelSorter();
    CQuorvelSorter(const CQuorvelSorter&) = delete;
    CQuorvelSorter& operator=(const CQuorvelSorter&) = delete;

    // As a click on heading nColumn: sorts by it, the other way round when it sorts by it
    // already.
    void ClickHeading(int nColumn);
    // Sorts by nColumn in that direction; false when there is no such column.
    bool SortBy(int nColumn, bool bDescending);
    // Back to the list's own order.
    void ShowFileOrder();
    // The column sorted by, or -1 in file order.
    int SortColumn() const { return m_nColumn; }
    bool IsDescending() const { return m_bDescending; }
    // The rows changed (a load ended): they are sorted again by the same column.
    void RowsChanged();
    // Shows only the list rows stRows (in the list's order), or every row with bAll, in the
    // order of the sort in force; what the filter calls when it has chosen its rows.
    void ShowRows(std::vector<std::int32_t> stRows, bool bAll);
    // The columns have widths the user chose in an earlier run: the Message column keeps its
    // own when the window is first shown, rather than taking the width left free.
    void KeepStartWidths() { m_bKeepStart = true; }
    // Called, instead of a sort again, when the list's rows changed under the view without a
    // load (the view then shows every row in the list's order until this has run).
    void SetOnStale(std::function<void()> onStale) { m_onStale = std::move(onStale); }
    // Called after every change of the order, before the current row is shown again.
    void SetOnReordered(std::function<void()> onReordered)
    {
        m_onReordered = std::move(onReordered);
    }

private:
    // Orders the rows shown by the column in force (the list's order without one).
    void Apply();
    // Shows stRows (or every row) sorted; with bKeepOrder, rows that are all shown already keep
    // the order they have.
    void Show(std::vector<std::int32_t> stRows, bool bAll, bool bKeepOrder);
    // The rows stRows (list order) in the order of the column in force; false when memory ran
    // short (stRows then stays as it was).
    bool SortRows(std::vector<std::int32_t>& stRows) const;
    // What follows a change of the rows shown: the heading's arrow, the current row in view,
    // and with bTell the function of SetOnReordered (a filter tells its own).
    void Reordered(int nHorizontal, bool bTell);
    // The Message column made as wide as the list leaves free, but for the spare width the user
    // chose (never below its width at the start).
    void FitMessageColumn();
    // The list's width beyond its columns shown (below 0 when they pass it).
    int FreeWidth() const;

    CQuorvelToolContext& m_rContext;
    QPointer<CQuorvelSortModel> m_pModel;
    std::function<void()> m_onReordered;
    std::function<void()> m_onStale;
    int m_nColumn = -1;
    bool m_bDescending = false;
    bool m_bStalePending = false;  // a sort again is queued
    int m_nMessageWidth = 0;       // the Message column's least width: its width at the start
    int m_nSpare = 0;              // the free width the user left by sizing the Message column
    bool m_bShown = false;         // the Message column was fitted once
    bool m_bKeepStart = false;     // KeepStartWidths
    bool m_bFitting = false;       // the Message column's width is being fitted, not the user's
};
