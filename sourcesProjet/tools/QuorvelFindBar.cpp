// CQuorvelFindBar: finding a text in the shown rows of the list.
#include "QuorvelFindBar.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QTimer>
#include <QToolButton>
#include <algorithm>

#include "QuorvelHistory.h"

namespace {

// Finds typed text in the list and steps between its matches. A change of the text, the options or
// the rows starts a count, which gathers the view positions of matching rows into one sorted
// vector, and the label and the stepping then use binary searches in it. A long list is searched
// in slices on the event loop, tied to a generation number so that a newer count makes queued
// slices void. The widgets are built at the first showing, so code reached earlier checks the bar
// pointer first.
constexpr int SLICE_ROWS = 20000;  // rows searched between two turns of the event loop

}  // namespace

CQuorvelFindBar::CQuorvelFindBar(CQuorvelToolContext& rContext) : m_rContext(rContext) {}

// The host window owns the frame as its parent and may have destroyed it already; the QPointer is
// then null and the delete does nothing.
CQuorvelFindBar::~CQuorvelFindBar() { delete m_pBar.data(); }

// The text and the matches stay in place, so a later Show can offer the same search again. Only
// the highlights go, and the keyboard focus returns to the list.
void CQuorvelFindBar::Hide()
{
    if (m_pHistory != nullptr) {
        m_pHistory->Add(m_pEdit->text());
    }
    m_pBar->hide();
    if (CQuorvelHighlighter* pHighlighter = m_rContext.Highlighter()) {
        pHighlighter->Set(CQuorvelHighlighter::FIND, {});
    }
    if (QTableView* pList = m_rContext.List()) {
        pList->setFocus(Qt::OtherFocusReason);
    }
}

void CQuorvelFindBar::Make()
{
    m_pBar = new CQuorvelBarFrame(
        m_rContext.Window(), [this]() { FindNext(true); }, [this]() { Hide(); });
    m_pBar->setObjectName(QStringLiteral("QuorvelFindBar"));
    m_pBar->setAccessibleName(QStringLiteral("Find bar"));
    m_pBar->setFrameShape(QFrame::StyledPanel);
    m_pBar->setAutoFillBackground(true);
    auto* pLayout = new QHBoxLayout(m_pBar);
    pLayout->setContentsMargins(6, 3, 3, 3);
    pLayout->setSpacing(6);
    auto* pLabel = new QLabel(QStringLiteral("Find:"), m_pBar);
    m_pEdit = new CQuorvelBarEdit(
        m_pBar, [this](bool bForward) { FindNext(bForward); }, [this]() { Hide(); });
    m_pEdit->setObjectName(QStringLiteral("QuorvelFindText"));
    m_pEdit->setAccessibleName(QStringLiteral("Text to find"));
    m_pEdit->setMinimumWidth(200);
    pLabel->setBuddy(m_pEdit);
    // The history is attached only here, so SetHistory has to come before the first Show for the
    // field to offer earlier texts.
    if (m_pHistory != nullptr) {
        m_pHistory->Attach(m_pEdit);
    }
    m_pMatchCase = new QCheckBox(QStringLiteral("Match case"), m_pBar);
    m_pMatchCase->setObjectName(QStringLiteral("QuorvelFindMatchCase"));
    m_pScope = new QComboBox(m_pBar);
    m_pScope->setObjectName(QStringLiteral("QuorvelFindScope"));
    QuorvelNameComboBox(m_pScope, QStringLiteral("Where to find"));
    m_pScope->addItem(QStringLiteral("Whole row"));
    // The order of the two items matters: CountMatches takes index 1 as the message alone and
    // anything else as the whole row.
    m_pScope->addItem(QStringLiteral("Message only"));
    auto* pPrevious = new QToolButton(m_pBar);
    pPrevious->setArrowType(Qt::UpArrow);
    pPrevious->setToolTip(QStringLiteral("Previous match (Shift+F3)"));
    pPrevious->setAccessibleName(QStringLiteral("Previous match"));
    auto* pNext = new QToolButton(m_pBar);
    pNext->setArrowType(Qt::DownArrow);
    pNext->setToolTip(QStringLiteral("Next match (F3)"));
    pNext->setAccessibleName(QStringLiteral("Next match"));
    m_pCount = new QLabel(m_pBar);
    m_pCount->setObjectName(QStringLiteral("QuorvelFindCount"));
    // Room for a long count is reserved at once, so the buttons beside it do not shift as the
    // numbers change.
    m_pCount->setMinimumWidth(
        m_pCount->fontMetrics().horizontalAdvance(QStringLiteral("0000000 of 0000000")));
    auto* pClose = new QToolButton(m_pBar);
    pClose->setText(QStringLiteral("\u00D7"));
    pClose->setToolTip(QStringLiteral("Close (Escape)"));
    pClose->setAccessibleName(QStringLiteral("Close the find bar"));
    for (QWidget* pWidget : std::initializer_list<QWidget*>{pLabel, m_pEdit, m_pMatchCase, m_pScope,
                                                            pPrevious, pNext, m_pCount, pClose}) {
        pLayout->addWidget(pWidget);
    }
    // The dialog's "Load" stays the default button: the bar's buttons never take Enter.
    for (QToolButton* pButton : {pPrevious, pNext, pClose}) {
        pButton->setFocusPolicy(Qt::TabFocus);
    }
    QObject* pReceiver = m_rContext.Receiver();
    QObject::connect(m_pEdit, &QLineEdit::textChanged, pReceiver, [this]() {
        // Set before the count starts, because on a short list CountMatches runs through to
        // Counted, which reads this flag, before it returns.
        m_bGoWhenCounted = true;
        CountMatches();
    });
    QObject::connect(m_pMatchCase, &QCheckBox::toggled, pReceiver, [this]() { Recount(); });
    QObject::connect(m_pScope, &QComboBox::currentIndexChanged, pReceiver, [this]() { Recount(); });
    QObject::connect(pPrevious, &QToolButton::clicked, pReceiver, [this]() { FindNext(false); });
    QObject::connect(pNext, &QToolButton::clicked, pReceiver, [this]() { FindNext(true); });
    QObject::connect(pClose, &QToolButton::clicked, pReceiver, [this]() { Hide(); });
    m_pBar->adjustSize();
    m_rContext.AddBar(m_pBar);
}

void CQuorvelFindBar::Show()
{
    if (!m_rContext.Window()) {
        return;
    }
    if (!m_pBar) {
        Make();
    }
    // Read before show() changes it. A bar that was already open has its count and highlights, so
    // only a reopened one needs them made again.
    const bool bWasHidden = m_pBar->isHidden();
    m_pBar->show();
    m_rContext.PlaceBars();
    m_pBar->raise();
    m_pEdit->setFocus(Qt::ShortcutFocusReason);
    m_pEdit->selectAll();
    if (bWasHidden && !m_pEdit->text().isEmpty()) {
        Recount();  // its text is highlighted again
    }
}

void CQuorvelFindBar::CountMatches()
{
    ++m_nGeneration;  // drops a count still running
    m_stMatches.clear();
    m_bCounting = false;
    if (CQuorvelHighlighter* pHighlighter = m_rContext.Highlighter()) {
        std::vector<CQuorvelHighlight> stHighlights;
        // The highlight depends on the bar being visible, which is why Show calls show() before
        // Recount. A count made while the bar is hidden clears the highlights but still gathers
        // matches.
        if (m_pBar && m_pBar->isVisible() && !m_pEdit->text().isEmpty()) {
            stHighlights.push_back({m_pEdit->text(), false, m_pMatchCase->isChecked()});
        }
        pHighlighter->Set(CQuorvelHighlighter::FIND, std::move(stHighlights));
    }
    if (!m_pBar || m_pEdit->text().isEmpty()) {
        Counted();
        return;
    }
    // The matcher and the field are fixed once per count, so all its slices search by the same
    // settings.
    m_pScanMatcher = QuorvelTextMatcher(m_pEdit->text(), m_pMatchCase->isChecked());
    m_eScanField = m_pScope->currentIndex() == 1 ? EQuorvelField::Message : EQuorvelField::WholeRow;
    m_nNext = 0;
    m_bCounting = true;
    if (m_rContext.RowCount() <= SLICE_ROWS) {
        CountNow();
        return;
    }
    m_pCount->setText(QStringLiteral("Searching\u2026"));
    // The first slice runs inside this call; only the later ones wait for the event loop.
    Slice(m_nGeneration);
}

void CQuorvelFindBar::ScanRows(int nEnd)
{
    const CQuorvelMatcher& matcher = *m_pScanMatcher;
    m_rContext.VisitRows(m_nNext, nEnd, [&](int nRow, const CQuorvelRowView& row) {
        if (QuorvelRowMatches(matcher, row, m_eScanField) && m_rContext.IsRowShown(nRow)) {
            // View positions are kept, not list rows, because next and previous follow the order
            // on screen.
            m_stMatches.push_back(m_rContext.ViewRow(nRow));
        }
        return true;
    });
    m_nNext = nEnd;
}

void CQuorvelFindBar::Slice(unsigned nGeneration)
{
    // If a letter typed during count 5 starts count 6, the slice queued with 5 stops here and adds
    // nothing to the new matches.
    if (nGeneration != m_nGeneration || !m_bCounting) {
        return;
    }
    const int nRows = m_rContext.RowCount();
    // With 45000 rows the slices end at 20000, 40000 and 45000. Comparing the rows left, rather
    // than adding first, keeps the sum from passing the row count.
    ScanRows(nRows - m_nNext > SLICE_ROWS ? m_nNext + SLICE_ROWS : nRows);
    if (m_nNext < nRows) {
        QTimer::singleShot(0, m_rContext.Receiver(), [this, nGeneration]() { Slice(nGeneration); });
        return;
    }
    m_bCounting = false;
    // Rows are visited in list order, which can differ from the view's order, and the binary
    // searches need ascending positions.
    std::sort(m_stMatches.begin(), m_stMatches.end());
    Counted();
}

void CQuorvelFindBar::CountNow()
{
    if (!m_bCounting) {
        return;
    }
    ++m_nGeneration;  // the slices queued have nothing left to do
    // Goes on from m_nNext, so the matches of finished slices are kept and no row is searched
    // twice.
    ScanRows(m_rContext.RowCount());
    m_bCounting = false;
    std::sort(m_stMatches.begin(), m_stMatches.end());
    Counted();
}

void CQuorvelFindBar::Counted()
{
    // As the text grows, the view goes to the first match from the current row on.
    if (m_bGoWhenCounted && !m_stMatches.empty()) {
        const int nCurrent = CurrentViewRow();
        const int nFrom = nCurrent >= 0 ? nCurrent : 0;
        // The current row itself counts, so a longer text that still matches it does not move the
        // view. With matches 3, 8 and 15, current row 8 stays at 8, and 20 wraps to 3.
        const auto it = std::lower_bound(m_stMatches.begin(), m_stMatches.end(), nFrom);
        m_rContext.SelectRow(
            m_rContext.ListRowAt(it != m_stMatches.end() ? *it : m_stMatches.front()),
            QAbstractItemView::PositionAtCenter);
    }
    m_bGoWhenCounted = false;
    // The current row is asked for again, since the selection may just have moved.
    ShowCount(CurrentViewRow());
}

int CQuorvelFindBar::CurrentViewRow() const
{
    const int nCurrent = m_rContext.CurrentRow();
    return nCurrent >= 0 ? m_rContext.ViewRow(nCurrent) : -1;
}

void CQuorvelFindBar::ShowCount(int nViewRow)
{
    if (!m_pBar) {
        return;
    }
    if (m_pEdit->text().isEmpty()) {
        m_pCount->clear();
        return;
    }
    if (m_stMatches.empty()) {
        m_pCount->setText(QStringLiteral("No matches"));
        return;
    }
    const auto it = std::lower_bound(m_stMatches.begin(), m_stMatches.end(), nViewRow);
    const auto nTotal = static_cast<qsizetype>(m_stMatches.size());
    // With matches 4, 9 and 12, row 9 shows "2 of 3", while row 10, not a match, shows "3
    // matches".
    if (it != m_stMatches.end() && *it == nViewRow) {
        m_pCount->setText(QStringLiteral("%1 of %2").arg(it - m_stMatches.begin() + 1).arg(nTotal));
    } else {
        m_pCount->setText(nTotal == 1 ? QStringLiteral("1 match")
                                      : QStringLiteral("%1 matches").arg(nTotal));
    }
}

void CQuorvelFindBar::Recount()
{
    // Only typing may move the selection; a changed option, reloaded rows or a reopened bar must
    // leave the user's row alone.
    m_bGoWhenCounted = false;
    CountMatches();
}

int CQuorvelFindBar::FindNext(bool bForward)
{
    if (!m_pBar || m_pEdit->text().isEmpty()) {
        Show();
        return -1;
    }
    if (!m_pBar->isVisible()) {
        Show();
    }
    if (m_pHistory != nullptr) {
        m_pHistory->Add(m_pEdit->text());
    }
    // Stepping needs the complete, sorted vector; when no count is running this returns at once.
    CountNow();  // a count still in slices ends first
    if (m_stMatches.empty()) {
        ShowCount(-1);
        return -1;
    }
    const int nCurrent = CurrentViewRow();
    int nRow = -1;
    if (bForward) {
        // Strictly after the current row: with matches 4, 9 and 12, row 9 goes to 12 and row 12 to
        // 4. Without a current row, -1 gives the first match.
        const auto it = std::upper_bound(m_stMatches.begin(), m_stMatches.end(), nCurrent);
        nRow = it != m_stMatches.end() ? *it : m_stMatches.front();  // wraps to the first
    } else {
        // Without a current row the search starts one past the last row, so it gives the last
        // match. Otherwise it steps strictly back: with 4, 9 and 12, row 9 goes to 4 and row 4 to
        // 12.
        const int nFrom = nCurrent >= 0 ? nCurrent : m_rContext.List()->model()->rowCount();
        const auto it = std::lower_bound(m_stMatches.begin(), m_stMatches.end(), nFrom);
        nRow = it != m_stMatches.begin() ? *(it - 1) : m_stMatches.back();  // wraps to the last
    }
    const int nListRow = m_rContext.ListRowAt(nRow);
    m_rContext.SelectRow(nListRow, QAbstractItemView::PositionAtCenter);
    ShowCount(nRow);
    return nListRow;
}

// Stored positions no longer fit once rows or filters change, so this has to follow each such
// change. Before the bar is made there is nothing to count.
void CQuorvelFindBar::RowsChanged()
{
    if (m_pBar) {
        Recount();
    }
}
