// CQuorvelFilterChips: the filter bar's chips.
#include "QuorvelFilterChips.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <algorithm>
#include <utility>

namespace {

// Builds the row of removable chips and the label each one shows. Add creates a chip's widgets and
// stores its condition and highlight beside them; Conditions and Highlights read that same list
// back in order. A click on a chip's button ends in Remove, which drops the entry, hides the row
// once the list is empty and then runs the callback, so the callback already sees the remaining
// chips.
constexpr int CHIP_TEXT_LIMIT = 40;  // a chip shows at most this many characters of its text

}  // namespace

QString QuorvelChipLabel(const QString& stField, bool bExclude, bool bRegex, bool bMatchCase,
                         const QString& stText)
{
    QString stShown = stText;
    // Only the label is cut, the condition keeps its whole text: 40 characters stay as they are,
    // 41 become the first 40 and an ellipsis.
    if (stShown.size() > CHIP_TEXT_LIMIT) {
        stShown = stShown.left(CHIP_TEXT_LIMIT) + QStringLiteral("\u2026");
    }
    // The four values go into one arg call, which replaces them in a single pass, so a "%2" typed
    // in the text is shown as it is.
    return QStringLiteral("%1 %2 %3%4")
        .arg(stField, bExclude ? QStringLiteral("lacks") : QStringLiteral("has"),
             bRegex ? QStringLiteral("/%1/").arg(stShown) : QStringLiteral("\"%1\"").arg(stShown),
             bMatchCase ? QStringLiteral(" (match case)") : QString());
}

CQuorvelFilterChips::CQuorvelFilterChips(QWidget* pParent, QObject* pReceiver,
                                         std::function<void()> onRemoved)
    : m_pReceiver(pReceiver), m_pRow(new QWidget(pParent)), m_onRemoved(std::move(onRemoved))
{
    m_pRow->setObjectName(QStringLiteral("QuorvelFilterChips"));
    m_pRow->setAccessibleName(QStringLiteral("Conditions"));
    m_pLayout = new QHBoxLayout(m_pRow);
    m_pLayout->setContentsMargins(0, 0, 0, 0);
    m_pLayout->setSpacing(4);
    // This stretch stays the last item and keeps the chips to the left; Add counts on it for its
    // insert position.
    m_pLayout->addStretch(1);
    m_pRow->hide();
}

void CQuorvelFilterChips::Add(CQuorvelCondition condition, CQuorvelHighlight highlight,
                              const QString& stLabel)
{
    auto* pChip = new QFrame(m_pRow);
    pChip->setObjectName(QStringLiteral("QuorvelFilterChip"));
    pChip->setFrameShape(QFrame::StyledPanel);
    pChip->setAccessibleName(QStringLiteral("Condition: %1").arg(stLabel));
    auto* pLayout = new QHBoxLayout(pChip);
    pLayout->setContentsMargins(4, 0, 0, 0);
    pLayout->setSpacing(2);
    auto* pText = new QLabel(stLabel, pChip);
    pText->setObjectName(QStringLiteral("QuorvelFilterChipText"));
    auto* pRemove = new QToolButton(pChip);
    pRemove->setObjectName(QStringLiteral("QuorvelFilterChipRemove"));
    pRemove->setText(QStringLiteral("\u00D7"));
    pRemove->setToolTip(QStringLiteral("Remove this condition"));
    pRemove->setAccessibleName(QStringLiteral("Remove the condition %1").arg(stLabel));
    pRemove->setFocusPolicy(Qt::TabFocus);
    pLayout->addWidget(pText);
    pLayout->addWidget(pRemove);
    QObject::connect(pRemove, &QToolButton::clicked, m_pReceiver,
                     [this, pChip]() { Remove(pChip); });
    // With two chips the layout counts 3 items, so the new one goes in at index 2.
    m_pLayout->insertWidget(m_pLayout->count() - 1, pChip);  // before the stretch
    m_stChips.push_back(Chip{std::move(condition), std::move(highlight), pChip});
    m_pRow->show();
}

std::vector<CQuorvelCondition> CQuorvelFilterChips::Conditions() const
{
    std::vector<CQuorvelCondition> stConditions;
    for (const Chip& chip : m_stChips) {
        stConditions.push_back(chip.condition);
    }
    return stConditions;
}

std::vector<CQuorvelHighlight> CQuorvelFilterChips::Highlights() const
{
    std::vector<CQuorvelHighlight> stHighlights;
    for (const Chip& chip : m_stChips) {
        // A condition that excludes hides the rows that match it, so its text is no use as a
        // highlight.
        if (!chip.condition.bExclude) {
            stHighlights.push_back(chip.highlight);
        }
    }
    return stHighlights;
}

void CQuorvelFilterChips::Remove(QWidget* pWidget)
{
    // Looked up by widget, since a chip's index shifts when an earlier one is removed.
    const auto it = std::find_if(m_stChips.begin(), m_stChips.end(),
                                 [pWidget](const Chip& chip) { return chip.pWidget == pWidget; });
    if (it == m_stChips.end()) {
        return;
    }
    m_stChips.erase(it);
    pWidget->hide();
    pWidget->deleteLater();  // its own button's click is still running
    m_pRow->setVisible(!m_stChips.empty());
    if (m_onRemoved) {
        m_onRemoved();
    }
}
