// CQuorvelFilterChips: the filter bar's row of conditions kept with "Add", each a chip with a
// button that removes it. Private to the tools.
#pragma once

#include <QString>
#include <functional>
#include <vector>

#include "QuorvelHighlight.h"
#include "QuorvelMatch.h"

class QHBoxLayout;
class QObject;
class QWidget;

// The text of a chip: "Message has "disk"", "Class lacks /^CNet/ (match case)"; a text longer
// than 40 characters is cut there and ends with an ellipsis.
QString QuorvelChipLabel(const QString& stField, bool bExclude, bool bRegex, bool bMatchCase,
                         const QString& stText);

// A row of chips in a widget of its own (a child of the parent given, which owns it), hidden
// while it holds none. Connections are made with the receiver given as their context.
class CQuorvelFilterChips
{
public:
    // onRemoved runs after a chip's button has removed it.
    CQuorvelFilterChips(QWidget* pParent, QObject* pReceiver, std::function<void()> onRemoved);
    CQuorvelFilterChips(const CQuorvelFilterChips&) = delete;
    CQuorvelFilterChips& operator=(const CQuorvelFilterChips&) = delete;

    QWidget* Widget() const { return m_pRow; }
    // A chip more, at the end: its condition, the text it highlights when it shows rows, and
    // its label (QuorvelChipLabel).
    void Add(CQuorvelCondition condition, CQuorvelHighlight highlight, const QString& stLabel);
    // The chips' conditions, in their order.
    std::vector<CQuorvelCondition> Conditions() const;
    // The highlights of the chips that show rows (not of those that hide them).
    std::vector<CQuorvelHighlight> Highlights() const;

private:
    struct Chip
    {
        CQuorvelCondition condition;
        CQuorvelHighlight highlight;  // its text, as the cells show it when it shows rows
        QWidget* pWidget = nullptr;   // a child of the row
    };
    void Remove(QWidget* pWidget);

    QObject* m_pReceiver;
    QWidget* m_pRow;
    QHBoxLayout* m_pLayout;
    std::vector<Chip> m_stChips;
    std::function<void()> m_onRemoved;
};
