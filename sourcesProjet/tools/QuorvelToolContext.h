// What the main window's tools share on Qt: the host and the widgets behind its controls, the
// list's current row and selection, window-wide keys, the bars that float over the list, and
// the small widgets the bars are made of. Private to the tools.
#pragma once

#include <QAbstractItemView>
#include <QFrame>
#include <QLineEdit>
#include <QObject>
#include <QPointer>
#include <QTableView>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "QuorvelHighlight.h"
#include "QuorvelMatch.h"
#include "QuorvelRows.h"

class QAction;
class QKeySequence;

// Lives as long as the tools; every connection made for them has Receiver() as its context,
// so none outlives them.
class CQuorvelToolContext
{
public:
    explicit CQuorvelToolContext(CQuorvelRows& rHost);
    CQuorvelToolContext(const CQuorvelToolContext&) = delete;
    CQuorvelToolContext& operator=(const CQuorvelToolContext&) = delete;

    CQuorvelRows& Host() const { return m_rHost; }
    QWidget* Window() const { return m_pWindow.data(); }
    QTableView* List() const { return m_pList.data(); }
    QObject* Receiver() { return &m_receiver; }
    // Whether the host's window and list have widgets (none before they are bound).
    bool IsReady() const { return m_pWindow && m_pList; }

    // The path field's text (empty without a field).
    QString PathText() const;
    // Copies row nRow of the host; false when there is none.
    bool ReadRow(int nRow, CQuorvelRow& row) const { return m_rHost.ReadRow(nRow, row); }
    int RowCount() const { return m_rHost.RowCount(); }
    // The rows nFirst to nEnd - 1 read in place, for scans over many rows (CQuorvelRows); it may
    // run on several threads at once after PrepareVisits, while this thread waits for them.
    void VisitRows(int nFirst, int nEnd,
                   const std::function<bool(int nRow, const CQuorvelRowView& row)>& visit) const
    {
        m_rHost.VisitRows(nFirst, nEnd, visit);
    }
    // Rows are named by their index in the list; the view may show them in another order
    // (a sort). The view's index of list row nRow (invalid when there is none), its row there
    // (-1), and the list row of a view's index or row (-1).
    QModelIndex ViewIndex(int nRow, int nColumn = 0) const;
    int ViewRow(int nRow) const;
    int ListRow(const QModelIndex& viewIndex) const;
    int ListRowAt(int nViewRow) const;
    // Whether row nRow is shown (a filter leaves rows out of the view, not out of the list).
    bool IsRowShown(int nRow) const { return ViewRow(nRow) >= 0; }
    // Whether the view leaves out any of the list's rows.
    bool HidesRows() const;
    // Shows only the list rows stRows (in the list's order), or every row with bAll, in the
    // order of the sort in force (the function that the sorter set does it).
    void ShowRows(std::vector<std::int32_t> stRows, bool bAll);
    void SetRowsShower(std::function<void(std::vector<std::int32_t>, bool)> show)
    {
        m_showRows = std::move(show);
    }
    // Before VisitRows is called from other threads: the list tells its view of every row it
    // holds, here on the user-interface thread, so that a visit changes nothing.
    void PrepareVisits() const
    {
        m_rHost.VisitRows(0, 0, [](int, const CQuorvelRowView&) { return false; });
    }
    // The current row, or -1.
    int CurrentRow() const;
    // Makes nRow the current and only selected row and scrolls it into view, above a bar that
    // lies over the list (in a window too low for the bars) where the list can scroll that far.
    void SelectRow(int nRow, QAbstractItemView::ScrollHint eHint);
    void KeepClearOfBars(const QModelIndex& index);
    // The selected rows that are shown, in the view's order.
    std::vector<int> SelectedRows() const;

    // What the bars match, highlighted in the cells and the details (null without a list).
    CQuorvelHighlighter* Highlighter() const { return m_pHighlighter.get(); }

    // A key of the whole window running fn.
    QAction* AddAction(const QString& stText, const QList<QKeySequence>& stKeys,
                       const std::function<void()>& fn);

    // A bar at the bottom right of the list; bars shown together stack upwards in the order
    // they were added. A bar shown lies below the list, which the host makes that much shorter
    // (CQuorvelRows::SetListRoom), so that it covers no row. Only where the window is too low
    // for the list to keep its heading and one row do the bars cover part of the list.
    void AddBar(QFrame* pBar);
    // Places the bars shown, and gives the list the height they leave; called whenever a bar
    // is shown, hidden or changes its height, and whenever the list moves.
    void PlaceBars();

private:
    CQuorvelRows& m_rHost;
    QObject m_receiver;
    QPointer<QWidget> m_pWindow;
    QPointer<QTableView> m_pList;
    QPointer<QLineEdit> m_pPath;
    std::vector<QPointer<QFrame>> m_stBars;
    int m_nRoom = 0;          // what the bars take below the list now
    bool m_bPlacing = false;  // PlaceBars runs: the list's move it makes places nothing
    std::unique_ptr<CQuorvelHighlighter> m_pHighlighter;
    std::function<void(std::vector<std::int32_t>, bool)> m_showRows;
};

// Names a combo box for assistive technology: it presents itself under stName, its choice as
// its value (on this platform Qt would give the choice as its name).
void QuorvelNameComboBox(QWidget* pCombo, const QString& stName);

// A matcher for the text of a find or filter field: the plain one where it decides, Qt's
// Unicode case folding for a text with letters outside ASCII when case does not matter.
std::shared_ptr<const CQuorvelMatcher> QuorvelTextMatcher(const QString& stText, bool bMatchCase);

// A matcher for a regular expression of the filter bar, looked for in each cell on its own
// with exactly the answers of QRegularExpression (its syntax, case insensitive without
// bMatchCase) on the cell's text; null for a pattern that QRegularExpression refuses. It
// matches the cell's UTF-8 bytes in place (CQuorvelRegex) and asks QRegularExpression only of
// the cells that those cannot answer for. One thread at a time; Clone gives each other thread
// a copy compiled on its own.
std::shared_ptr<const CQuorvelMatcher> QuorvelPatternMatcher(const QString& stPattern,
                                                             bool bMatchCase);

// A bar's text field: Enter calls onEnter (with false when Shift is held) rather than pressing
// the dialog's default button; Escape calls onEscape rather than closing the dialog.
class CQuorvelBarEdit final : public QLineEdit
{
public:
    CQuorvelBarEdit(QWidget* pParent, std::function<void(bool)> onEnter,
                    std::function<void()> onEscape);

protected:
    void keyPressEvent(QKeyEvent* pEvent) override;

private:
    std::function<void(bool)> m_onEnter;
    std::function<void()> m_onEscape;
};

// A bar's frame: Enter on one of its buttons or boxes presses the button or calls onEnter,
// and Escape calls onEscape; neither reaches the dialog ("Load", "Close").
class CQuorvelBarFrame final : public QFrame
{
public:
    CQuorvelBarFrame(QWidget* pParent, std::function<void()> onEnter,
                     std::function<void()> onEscape);

protected:
    void keyPressEvent(QKeyEvent* pEvent) override;

private:
    std::function<void()> m_onEnter;
    std::function<void()> m_onEscape;
};

// Calls a function for the events of a watched object.
class CQuorvelEventHook final : public QObject
{
public:
    CQuorvelEventHook(QObject* pParent, std::function<bool(QObject*, QEvent*)> fn);
    bool eventFilter(QObject* pWatched, QEvent* pEvent) override;

private:
    std::function<bool(QObject*, QEvent*)> m_fn;
};
