// CQuorvelDayView: the whole day's button, choosing a day, and the days before and after.
#include "QuorvelDayView.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeySequence>

#include "QuorvelCommands.h"

CQuorvelDayView::CQuorvelDayView(CQuorvelToolContext& rContext) : m_rContext(rContext)
{
    if (!m_rContext.IsReady()) {
        return;
    }
    // The actions keep this pointer, so the host must live as long as they do.
    CQuorvelRows* pHost = &m_rContext.Host();
    m_rContext.AddAction(QStringLiteral("Previous day"), {QKeySequence(Qt::CTRL | Qt::Key_PageUp)},
                         [pHost]() {
                             // The keys do nothing while a load runs. The argument is the step in
                             // days: -1 goes back, 1 goes forward.
                             if (!pHost->IsLoading()) {
                                 pHost->ShowOtherDay(-1);
                             }
                         });
    m_rContext.AddAction(QStringLiteral("Next day"), {QKeySequence(Qt::CTRL | Qt::Key_PageDown)},
                         [pHost]() {
                             if (!pHost->IsLoading()) {
                                 pHost->ShowOtherDay(1);
                             }
                         });
}

// The QPointer becomes null when the bar is destroyed elsewhere, for instance with its parent, and
// deleting null does nothing.
CQuorvelDayView::~CQuorvelDayView() { delete m_pBar.data(); }

void CQuorvelDayView::Make()
{
    // The first callback opens the merged day, as the button does. The second only hides the bar,
    // so the next RowsChanged can show it again.
    m_pBar = new CQuorvelBarFrame(
        m_rContext.Window(), [this]() { ShowWholeDay(); }, [this]() { m_pBar->hide(); });
    m_pBar->setObjectName(QStringLiteral("QuorvelWholeDayBar"));
    m_pBar->setFrameShape(QFrame::StyledPanel);
    m_pBar->setAutoFillBackground(true);
    auto* pLayout = new QHBoxLayout(m_pBar);
    pLayout->setContentsMargins(3, 3, 3, 3);
    auto* pButton = new QPushButton(QStringLiteral("Show the whole day"), m_pBar);
    pButton->setObjectName(QStringLiteral("QuorvelWholeDay"));
    pButton->setToolTip(QStringLiteral("The customer and the debug file of this day, merged"));
    // "Load" stays the dialog's default button.
    pButton->setAutoDefault(false);
    // The button is reached with Tab but takes no focus on a click, so the focus stays where it
    // was.
    pButton->setFocusPolicy(Qt::TabFocus);
    pLayout->addWidget(pButton);
    QObject::connect(pButton, &QPushButton::clicked, m_rContext.Receiver(),
                     [this]() { ShowWholeDay(); });
    m_pBar->hide();
    // Below the list, as the other bars: it covers none of the rows.
    m_rContext.AddBar(m_pBar);
}

void CQuorvelDayView::RowsChanged()
{
    // The host is asked only once the context is ready.
    const bool bOffer = m_rContext.IsReady() && m_rContext.Host().CanShowWholeDay();
    // The bar is made the first time it is wanted and then kept, shown or hidden as each load
    // requires.
    if (bOffer && !m_pBar) {
        Make();
    }
    if (m_pBar) {
        m_pBar->setVisible(bOffer);
        // The bars are placed again after each change, since one may have appeared or gone.
        m_rContext.PlaceBars();
    }
}

// isHidden tells whether the bar itself was hidden. isVisible would also be false while the window
// around it is not on screen.
bool CQuorvelDayView::IsWholeDayOffered() const { return m_pBar && !m_pBar->isHidden(); }

void CQuorvelDayView::ShowWholeDay()
{
    CQuorvelRows& rHost = m_rContext.Host();
    // Tested again here, because the bar can still be on screen while a new load runs.
    if (!rHost.IsLoading() && rHost.CanShowWholeDay()) {
        rHost.LoadDay(m_rContext.PathText().toLocal8Bit().toStdString());
    }
}

void CQuorvelDayView::ChooseDay()
{
    QWidget* pWindow = m_rContext.Window();
    if (pWindow == nullptr) {
        return;
    }
    const QString stPath = m_rContext.PathText();
    const QString stDir = stPath.isEmpty() ? QString() : QFileInfo(stPath).absolutePath();
    // The first filter tests only the form of the name, two digits before the end or before "-d":
    // both x-07.xml and x-07-d.xml pass, and so would x-39.xml.
    const QStringList stChosen = QuorvelChooseFiles(
        pWindow, QStringLiteral("Open day"), stDir,
        QStringLiteral("Day files (*-[0-3][0-9].xml *-[0-3][0-9]-d.xml);;All files (*)"),
        QStringLiteral("QuorvelDayChooser"), false);
    // The context and the host are tested after the chooser, whose event loop may have let them
    // change. At most one path comes back, so front is the whole choice.
    if (!stChosen.isEmpty() && m_rContext.IsReady() && !m_rContext.Host().IsLoading()) {
        m_rContext.Host().LoadDay(stChosen.front().toLocal8Bit().toStdString());
    }
}
