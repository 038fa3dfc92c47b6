// CQuorvelFindBar: the bar over the list that finds a text in the shown rows and goes from
// match to match. Private to the tools.
#pragma once

#include <QPointer>
#include <memory>
#include <vector>

#include "QuorvelToolContext.h"

class CQuorvelHistory;
class QCheckBox;
class QComboBox;
class QLabel;

// Made at its first Show; its frame is a child of the host's window and is deleted with the
// bar. Rows hidden by a filter are not matched.
class CQuorvelFindBar
{
public:
    explicit CQuorvelFindBar(CQuorvelToolContext& rContext);
    ~CQuorvelFindBar();
    CQuorvelFindBar(const CQuorvelFindBar&) = delete;
    CQuorvelFindBar& operator=(const CQuorvelFindBar&) = delete;

    // Shows the bar with its text selected and the focus in it.
    void Show();
    // The next (or previous) match from the current row, wrapping around; its row, or -1.
    // Shows the bar first when it is hidden or has no text.
    int FindNext(bool bForward);
    // The rows or the rows shown changed: the matches are counted again.
    void RowsChanged();
    // Where the texts searched for are kept and offered again (a text gone to with Enter, F3
    // or the arrows, or in the field when the bar closed); it must outlive the bar.
    void SetHistory(CQuorvelHistory* pHistory) { m_pHistory = pHistory; }

private:
    void Make();
    void Hide();
    // Counts the matches again: at once on a list of one slice of rows, otherwise in slices
    // between which the event loop runs, a newer count dropping an older one. Counted runs at
    // the end.
    void CountMatches();
    void ScanRows(int nEnd);
    void Slice(unsigned nGeneration);
    // Ends a count in slices now.
    void CountNow();
    void Counted();
    // The current row's place in the view, or -1.
    int CurrentViewRow() const;
    void ShowCount(int nViewRow);
    // The count again, for the current row.
    void Recount();

    CQuorvelToolContext& m_rContext;
    QPointer<QFrame> m_pBar;
    QLineEdit* m_pEdit = nullptr;
    QCheckBox* m_pMatchCase = nullptr;
    QComboBox* m_pScope = nullptr;
    QLabel* m_pCount = nullptr;
    CQuorvelHistory* m_pHistory = nullptr;
    std::shared_ptr<const CQuorvelMatcher> m_pScanMatcher;
    EQuorvelField m_eScanField = EQuorvelField::WholeRow;
    unsigned m_nGeneration = 0;
    int m_nNext = 0;                // the next row to search
    bool m_bCounting = false;       // a count is under way; m_stMatches is partial
    bool m_bGoWhenCounted = false;  // the text changed: its count ends at the first match
    std::vector<int> m_stMatches;   // the view's rows that are shown and match, ascending
};
