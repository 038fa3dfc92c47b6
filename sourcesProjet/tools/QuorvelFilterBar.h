// CQuorvelFilterBar: the bar over the list that hides the rows which do not pass its
// conditions. It works on the loaded rows and never loads. Private to the tools.
#pragma once

#include <QPointer>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "QuorvelFilterScan.h"
#include "QuorvelToolContext.h"

class CQuorvelFilterChips;
class CQuorvelHistory;
class QCheckBox;
class QComboBox;
class QLabel;
class QTimer;

// Conditions: the chips that "Add" made from the text field, and the text field itself while
// it holds a valid text; a row is shown when it passes all of them. The text is plain or a
// regular expression, matched in one field or in the whole row (each cell on its own), with or
// without case; a condition shows the rows that match or hides them. An invalid pattern is
// shown in the bar and filters nothing.
//
// A time range (from, to, each "hh:mm", "hh:mm:ss", "hh:mm:ss.mmm" or a whole timestamp,
// QuorvelMatch.h) is one more condition: a row is shown only when its timestamp lies between
// both edges, inclusive; a row whose timestamp does not parse is hidden by any edge. A field
// that holds no time is shown as such and bounds nothing.
//
// The view shows only the passing rows (CQuorvelToolContext::ShowRows, one map of the rows
// shown in the sort's order): the list keeps every loaded row. Typing filters 150 ms after the
// last key, in slices of rows matched on several threads, between which the event loop runs;
// other changes filter at once, also in slices. The view changes once, when the last slice
// is done. The end of a load filters the new
// rows at once (ApplyNow), before the find bar counts them. Closing the bar shows every row
// again; its conditions stay for when it is shown again.
class CQuorvelFilterBar
{
public:
    explicit CQuorvelFilterBar(CQuorvelToolContext& rContext);
    ~CQuorvelFilterBar();
    CQuorvelFilterBar(const CQuorvelFilterBar&) = delete;
    CQuorvelFilterBar& operator=(const CQuorvelFilterBar&) = delete;

    // Shows the bar with the focus in its text and filters the rows by its conditions.
    void Show();
    // Filters every row now, whatever was pending; the number of rows shown.
    int ApplyNow();
    // The rows changed (a load ended): the conditions are applied to the new rows. True when
    // it filtered (and so called the function of SetOnFiltered).
    bool RowsChanged();
    // Called whenever a filtering has ended, for what depends on the rows shown.
    void SetOnFiltered(std::function<void()> onFiltered) { m_onFiltered = std::move(onFiltered); }
    // Where the texts used are kept and offered again (a text that became a condition, or was
    // in the field when the bar closed); it must outlive the bar.
    void SetHistory(CQuorvelHistory* pHistory) { m_pHistory = pHistory; }

private:
    void Make();
    void Hide();
    // The condition of the text field; false (and the reason in stError when the text is an
    // invalid pattern) when the field gives none.
    bool FieldCondition(CQuorvelCondition& condition, QString& stError) const;
    // What is in force now: the chips and the text field's condition (none while hidden).
    std::vector<CQuorvelCondition> Conditions();
    // The texts of the conditions in force that show rows, for the highlight.
    std::vector<CQuorvelHighlight> Highlights() const;
    // Shows or clears the field's error; true when the field has none.
    bool ShowFieldError();
    // The time range of the from and to fields (no edge for a field without a valid time, nor
    // while hidden), and the error of the fields shown or cleared.
    CQuorvelTimeRange TimeRange() const;
    void ShowTimeError();
    // Keeps the text field's condition as a chip.
    void AddChip();
    // Filters soon: after the typing pause, or at the next turn of the event loop.
    void Request(bool bAfterTyping);
    // Starts a filtering in slices by what is in force; an older one still running is dropped.
    void Start();
    // The end of a filtering: the view shows the passing rows (every row with bEveryRow), and
    // the bar counts them.
    void Finish(std::vector<std::int32_t> stRows, bool bEveryRow);

    CQuorvelToolContext& m_rContext;
    QPointer<QFrame> m_pBar;
    QLineEdit* m_pEdit = nullptr;
    QComboBox* m_pField = nullptr;
    QCheckBox* m_pMatchCase = nullptr;
    QCheckBox* m_pRegex = nullptr;
    QComboBox* m_pMode = nullptr;
    QLabel* m_pError = nullptr;
    QLineEdit* m_pFrom = nullptr;
    QLineEdit* m_pTo = nullptr;
    QLabel* m_pTimeError = nullptr;
    QLabel* m_pCount = nullptr;
    QTimer* m_pTyping = nullptr;
    std::unique_ptr<CQuorvelFilterChips> m_pChips;  // its row is a child of the bar
    std::function<void()> m_onFiltered;
    CQuorvelHistory* m_pHistory = nullptr;
    bool m_bActive = false;  // shown, so its conditions are in force
    CQuorvelFilterScan m_scan;
    int m_nShown = 0;
};
