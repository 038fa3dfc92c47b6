// CQuorvelGoToBar: going to the row nearest a time.
#include "QuorvelGoToBar.h"

#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QToolButton>
#include <cstdint>
#include <limits>

// Offers a bar, opened with Ctrl+G, that takes a typed time and selects the shown row nearest to
// it. The constructor only registers the action, and only when the context is ready; the widgets
// are built by Make at the first Show, or at a GoTo that comes earlier. The field, the frame and
// the "Go" button all hand the field's text to GoTo, which parses it, scans the rows through the
// context and reports a failure in the result label. m_pEdit and m_pResult belong to the bar and
// are usable only while m_pBar is set.
CQuorvelGoToBar::CQuorvelGoToBar(CQuorvelToolContext& rContext) : m_rContext(rContext)
{
    if (m_rContext.IsReady()) {
        m_rContext.AddAction(QStringLiteral("Go to time"), {QKeySequence(Qt::CTRL | Qt::Key_G)},
                             [this]() { Show(); });
    }
}

// The host's window may have deleted the bar already as its child; the QPointer is then null and
// the delete does nothing.
CQuorvelGoToBar::~CQuorvelGoToBar() { delete m_pBar.data(); }

void CQuorvelGoToBar::Make()
{
    m_pBar = new CQuorvelBarFrame(
        m_rContext.Window(), [this]() { GoTo(m_pEdit->text().toStdString()); },
        [this]() { Hide(); });
    m_pBar->setObjectName(QStringLiteral("QuorvelGoToBar"));
    m_pBar->setAccessibleName(QStringLiteral("Go to time bar"));
    m_pBar->setFrameShape(QFrame::StyledPanel);
    m_pBar->setAutoFillBackground(true);
    auto* pLayout = new QHBoxLayout(m_pBar);
    pLayout->setContentsMargins(6, 3, 3, 3);
    pLayout->setSpacing(6);
    auto* pLabel = new QLabel(QStringLiteral("Go to time:"), m_pBar);
    m_pEdit = new CQuorvelBarEdit(
        m_pBar, [this](bool) { GoTo(m_pEdit->text().toStdString()); }, [this]() { Hide(); });
    m_pEdit->setObjectName(QStringLiteral("QuorvelGoToText"));
    m_pEdit->setAccessibleName(QStringLiteral("Time to go to"));
    m_pEdit->setPlaceholderText(QStringLiteral("hh:mm:ss.mmm"));
    m_pEdit->setToolTip(QStringLiteral("hh:mm, hh:mm:ss, hh:mm:ss.mmm or DD/MM/YYYY hh:mm:ss.mmm"));
    // Wide enough for the longest accepted form, measured in the field's own font, so that a whole
    // timestamp can be read without scrolling.
    m_pEdit->setMinimumWidth(
        m_pEdit->fontMetrics().horizontalAdvance(QStringLiteral("00/00/0000 00:00:00.000")) + 12);
    pLabel->setBuddy(m_pEdit);
    m_pResult = new QLabel(m_pBar);
    m_pResult->setObjectName(QStringLiteral("QuorvelGoToResult"));
    m_pResult->setAccessibleName(QStringLiteral("Go to time result"));
    auto* pGo = new QToolButton(m_pBar);
    pGo->setText(QStringLiteral("Go"));
    pGo->setToolTip(QStringLiteral("Select the row nearest this time (Enter)"));
    pGo->setAccessibleName(QStringLiteral("Go to the time"));
    auto* pClose = new QToolButton(m_pBar);
    pClose->setText(QStringLiteral("\u00D7"));
    pClose->setToolTip(QStringLiteral("Close (Escape)"));
    pClose->setAccessibleName(QStringLiteral("Close the go to time bar"));
    for (QWidget* pWidget :
         std::initializer_list<QWidget*>{pLabel, m_pEdit, pGo, m_pResult, pClose}) {
        pLayout->addWidget(pWidget);
    }
    // The dialog's "Load" stays the default button: the bar's buttons never take Enter.
    for (QToolButton* pButton : {pGo, pClose}) {
        pButton->setFocusPolicy(Qt::TabFocus);
    }
    // The receiver is the context object of the connections below: Qt drops them when it is
    // destroyed.
    QObject* pReceiver = m_rContext.Receiver();
    QObject::connect(pGo, &QToolButton::clicked, pReceiver,
                     [this]() { GoTo(m_pEdit->text().toStdString()); });
    QObject::connect(pClose, &QToolButton::clicked, pReceiver, [this]() { Hide(); });
    // A result speaks of the text it was given for, so it goes as soon as that text changes.
    QObject::connect(m_pEdit, &QLineEdit::textChanged, pReceiver, [this]() { m_pResult->clear(); });
    m_pBar->adjustSize();
    m_rContext.AddBar(m_pBar);
}

void CQuorvelGoToBar::Show()
{
    if (!m_rContext.Window()) {
        return;
    }
    if (!m_pBar) {
        Make();
    }
    m_pBar->show();
    m_rContext.PlaceBars();
    m_pBar->raise();
    m_pEdit->setFocus(Qt::ShortcutFocusReason);
    m_pEdit->selectAll();
}

void CQuorvelGoToBar::Hide()
{
    // Reached only from callbacks that Make installs, so the bar exists here.
    m_pBar->hide();
    m_rContext.PlaceBars();
    if (QTableView* pList = m_rContext.List()) {
        pList->setFocus(Qt::OtherFocusReason);
    }
}

int CQuorvelGoToBar::GoTo(const std::string& stTime)
{
    if (!m_rContext.IsReady()) {
        return -1;
    }
    if (!m_pBar) {
        Make();
    }
    // Must come before any result is set: setText emits textChanged, which clears the result
    // label. An equal text is left alone, which also keeps the cursor where it is.
    if (m_pEdit->text().toStdString() != stTime) {
        m_pEdit->setText(QString::fromStdString(stTime));
    }
    CQuorvelTime time;
    // An empty text is not Valid either, so it gets the same answer.
    if (QuorvelParseTime(stTime, time) != EQuorvelTimeText::Valid) {
        m_pResult->setText(QStringLiteral("Not a time"));
        return -1;
    }
    // The nearest among the shown rows; of two as near, the first in the view.
    int nBest = -1;
    int nBestView = -1;
    // With the largest distance to start from, the first shown row that has a time normally
    // becomes the best, and nBestView is then a real view row.
    std::int64_t llBest = std::numeric_limits<std::int64_t>::max();
    m_rContext.VisitRows(0, m_rContext.RowCount(), [&](int nRow, const CQuorvelRowView& row) {
        std::int64_t llMs = 0;
        if (!QuorvelParseTimestamp(row.Cell(QUORVEL_COLUMN_TIMESTAMP), llMs) ||
            !m_rContext.IsRowShown(nRow)) {
            return true;
        }
        // A time typed without a date is compared with the row's time of day, whatever its day:
        // for 10:00 (36000000) a row at 10:00:01.500 gives 36001500, a distance of 1500.
        const std::int64_t llDelta = QuorvelTimeAs(time, llMs) - time.llMs;
        const std::int64_t llDistance = llDelta < 0 ? -llDelta : llDelta;
        // Equal distances are let in because the rows come in list order, not in the order of a
        // sorted view. With 500 ms at view row 7 and then 500 ms at view row 3, the second wins.
        if (llDistance <= llBest) {
            const int nView = m_rContext.ViewRow(nRow);
            if (llDistance < llBest || nView < nBestView) {
                llBest = llDistance;
                nBest = nRow;
                nBestView = nView;
            }
        }
        return true;
    });
    if (nBest < 0) {
        m_pResult->setText(QStringLiteral("No row has a time"));
        return -1;
    }
    m_pResult->clear();
    m_rContext.SelectRow(nBest, QAbstractItemView::PositionAtCenter);
    return nBest;
}
