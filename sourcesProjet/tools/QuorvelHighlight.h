// What the find bar and the filter bar match, highlighted inside the list's cells and in the
// record details. Private to the tools.
#pragma once

#include <QList>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QStyledItemDelegate>
#include <functional>
#include <vector>

class QTableView;

// One text to highlight: plain, or a regular expression; with or without case.
struct CQuorvelHighlight
{
    QString stText;
    bool bRegex = false;
    bool bMatchCase = false;
};

// Where the texts occur in stText, as (start, length) pairs in order, overlaps joined; an
// invalid pattern and an empty text occur nowhere.
//   "Disk full, disk gone" with "disk"  ->  (0, 4), (11, 4)
QList<QPair<int, int>> QuorvelHighlightRanges(const QString& stText,
                                              const std::vector<CQuorvelHighlight>& stHighlights);

// The list's cells with the ranges drawn in the highlight colour behind their text; without
// texts to highlight a cell is drawn as before. highlights is asked at each paint; Detach
// (before its owner goes) makes the delegate draw plainly from then on.
class CQuorvelHighlightDelegate final : public QStyledItemDelegate
{
public:
    CQuorvelHighlightDelegate(QObject* pParent,
                              std::function<const std::vector<CQuorvelHighlight>&()> highlights);
    void Detach() { m_highlights = nullptr; }
    void paint(QPainter* pPainter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;

private:
    std::function<const std::vector<CQuorvelHighlight>&()> m_highlights;
};

// The texts of each bar (its conditions that show rows, its text), kept apart so that one bar
// changing its own leaves the other's; the list is painted again at each change.
class CQuorvelHighlighter
{
public:
    enum ESource
    {
        FIND = 0,
        FILTER = 1
    };
    explicit CQuorvelHighlighter(QTableView* pList);
    ~CQuorvelHighlighter();
    CQuorvelHighlighter(const CQuorvelHighlighter&) = delete;
    CQuorvelHighlighter& operator=(const CQuorvelHighlighter&) = delete;

    void Set(ESource eSource, std::vector<CQuorvelHighlight> stHighlights);
    // Every bar's texts together.
    const std::vector<CQuorvelHighlight>& All() const { return m_stAll; }

private:
    QPointer<QTableView> m_pList;
    QPointer<CQuorvelHighlightDelegate> m_pDelegate;
    std::vector<CQuorvelHighlight> m_stBySource[2];
    std::vector<CQuorvelHighlight> m_stAll;
};
