// What the main window's tools share on Qt.
#include "QuorvelToolContext.h"

#include <QAbstractProxyModel>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QAction>
#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QKeySequence>
#include <QRegularExpression>
#include <QScrollBar>
#include <QToolButton>
#include <algorithm>
#include <utility>

#include "QarnMfcWidgets.h"
#include "QuorvelRegex.h"

namespace {

// Pixels between a bar and its neighbours: another bar, the list's frame or its rows.
constexpr int BAR_GAP = 2;

// A text with letters outside ASCII, compared through Qt's case folding.
class CFoldedText final : public CQuorvelMatcher
{
public:
    explicit CFoldedText(QString stText) : m_stText(std::move(stText)) {}
    // Decodes the cell's UTF-8 on every call, since the folding works on QString. An empty text
    // matches nothing, where QString::contains alone would find it in any cell.
    bool In(const char* pcBytes, std::size_t nBytes) const override
    {
        return !m_stText.isEmpty() && QString::fromUtf8(pcBytes, static_cast<qsizetype>(nBytes))
                                          .contains(m_stText, Qt::CaseInsensitive);
    }

private:
    QString m_stText;
};

// A regular expression, looked for in each cell's text on its own: in the cell's bytes where
// they answer for QRegularExpression, else by QRegularExpression on the cell's text.
class CPattern final : public CQuorvelMatcher
{
public:
    // Both engines are built from the same pattern and the same case option, so that an answer
    // from the bytes and an answer from Qt mean the same thing.
    explicit CPattern(const QRegularExpression& pattern)
        : m_regex(pattern.pattern().toStdString(),
                  !pattern.patternOptions().testFlag(QRegularExpression::CaseInsensitiveOption)),
          m_pattern(pattern)
    {
    }
    bool In(const char* pcBytes, std::size_t nBytes) const override
    {
        // Yes and No are final here; Unsure alone goes on to the slower match on the cell's text.
        const EQuorvelFound eFound = m_regex.Find(pcBytes, nBytes);
        if (eFound != EQuorvelFound::Unsure) {
            return eFound == EQuorvelFound::Yes;
        }
        // The cell's text in a string kept from cell to cell on this thread: ASCII widened in
        // place, anything else decoded.
        thread_local QString s_stText;
        bool bAscii = true;
        for (std::size_t n = 0; n < nBytes && bAscii; ++n) {
            // The cast matters where char is signed: a byte such as 0xC3 would be negative there
            // and pass for ASCII.
            bAscii = static_cast<unsigned char>(pcBytes[n]) < 0x80;
        }
        if (bAscii) {
            // A resize to a shorter length keeps the string's buffer, so a run of cells seldom
            // allocates. The match result below is a temporary that is gone before the next call,
            // so it holds no share of the string that would make data() copy it.
            s_stText.resize(static_cast<qsizetype>(nBytes));
            QChar* pText = s_stText.data();
            for (std::size_t n = 0; n < nBytes; ++n) {
                pText[n] = QLatin1Char(pcBytes[n]);
            }
        } else {
            s_stText = QString::fromUtf8(pcBytes, static_cast<qsizetype>(nBytes));
        }
        return m_pattern.match(s_stText).hasMatch();
    }
    std::unique_ptr<CQuorvelMatcher> Clone() const override
    {
        // A pattern of its own, which Qt compiles at its first match, if any cell asks it.
        return std::make_unique<CPattern>(
            QRegularExpression(m_pattern.pattern(), m_pattern.patternOptions()));
    }

private:
    CQuorvelRegex m_regex;
    QRegularExpression m_pattern;
};

// A combo box as assistive technology sees it: its accessible name as its name, the entry
// shown as its value.
class CNamedComboBox final : public QAccessibleWidget
{
public:
    explicit CNamedComboBox(QComboBox* pCombo) : QAccessibleWidget(pCombo, QAccessible::ComboBox) {}

    // Answers for the name and the value itself and leaves the other texts, such as the
    // description, to Qt. The cast of widget() holds because NamedComboBoxFactory makes this
    // object for a QComboBox and nothing else.
    QString text(QAccessible::Text eText) const override
    {
        const auto* pCombo = static_cast<const QComboBox*>(widget());
        switch (eText) {
            case QAccessible::Name:
                return pCombo->accessibleName();
            case QAccessible::Value:
                return pCombo->currentText();
            default:
                return QAccessibleWidget::text(eText);
        }
    }
};

// Qt asks with the object's class name and then with those of its base classes, so a class derived
// from QComboBox gets here as "QComboBox" too. A null return leaves the object to Qt's other
// factories, which is how a combo box without an accessible name keeps its usual interface.
QAccessibleInterface* NamedComboBoxFactory(const QString& stClass, QObject* pObject)
{
    auto* pCombo = qobject_cast<QComboBox*>(pObject);
    if (stClass != QLatin1String("QComboBox") || pCombo == nullptr ||
        pCombo->accessibleName().isEmpty()) {
        return nullptr;
    }
    return new CNamedComboBox(pCombo);
}

}  // namespace

void QuorvelNameComboBox(QWidget* pCombo, const QString& stName)
{
    // The static's initialiser runs once, so the factory is installed by the first call and not
    // again for later combo boxes.
    static const bool s_bInstalled = []() {
        QAccessible::installFactory(&NamedComboBoxFactory);
        return true;
    }();
    static_cast<void>(s_bInstalled);
    if (qobject_cast<QComboBox*>(pCombo) == nullptr) {
        return;
    }
    // The name has to be set before the query below: the query may create the interface, and the
    // factory declines a combo box that has no name yet.
    pCombo->setAccessibleName(stName);
    // An interface made before the name (the widget's own) would stay in Qt's cache.
    if (QAccessibleInterface* pMade = QAccessible::queryAccessibleInterface(pCombo);
        pMade != nullptr && dynamic_cast<CNamedComboBox*>(pMade) == nullptr) {
        // Once the cached interface is gone, the next query goes through the factories again and
        // gets a CNamedComboBox.
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(pMade));
    }
}

std::shared_ptr<const CQuorvelMatcher> QuorvelTextMatcher(const QString& stText, bool bMatchCase)
{
    // The needle is tried first because CFoldedText takes no account of bMatchCase: it ignores
    // case in every comparison.
    auto pNeedle = std::make_shared<CQuorvelNeedle>(stText.toUtf8().toStdString(), bMatchCase);
    if (pNeedle->FoldsInPlace()) {
        return pNeedle;
    }
    return std::make_shared<CFoldedText>(stText);
}

std::shared_ptr<const CQuorvelMatcher> QuorvelPatternMatcher(const QString& stPattern,
                                                             bool bMatchCase)
{
    const QRegularExpression pattern(stPattern, bMatchCase
                                                    ? QRegularExpression::NoPatternOption
                                                    : QRegularExpression::CaseInsensitiveOption);
    // Checked before a matcher exists, so a CPattern made here holds a pattern that compiles.
    // Callers have to test the result for null.
    if (!pattern.isValid()) {
        return nullptr;
    }
    return std::make_shared<CPattern>(pattern);
}

// A control without a widget, or with one of another class, leaves its pointer null; the methods
// that use these pointers depend on that test. The highlighter exists under the same condition as
// IsReady.
CQuorvelToolContext::CQuorvelToolContext(CQuorvelRows& rHost)
    : m_rHost(rHost),
      m_pWindow(QarnWidgetOf(rHost.HostWindow())),
      m_pList(qobject_cast<QTableView*>(QarnWidgetOf(rHost.RowList()))),
      m_pPath(qobject_cast<QLineEdit*>(QarnWidgetOf(rHost.PathField())))
{
    if (m_pWindow && m_pList) {
        m_pHighlighter = std::make_unique<CQuorvelHighlighter>(m_pList.data());
    }
}

QString CQuorvelToolContext::PathText() const { return m_pPath ? m_pPath->text() : QString(); }

// Works with the list's model directly in the view or behind a proxy. Behind a proxy, a row that
// the filter left out maps to an invalid index, just like a row that does not exist.
QModelIndex CQuorvelToolContext::ViewIndex(int nRow, int nColumn) const
{
    if (!m_pList || m_pList->model() == nullptr) {
        return QModelIndex();
    }
    const auto* pProxy = qobject_cast<const QAbstractProxyModel*>(m_pList->model());
    if (pProxy == nullptr) {
        return m_pList->model()->index(nRow, nColumn);
    }
    return pProxy->sourceModel() != nullptr
               ? pProxy->mapFromSource(pProxy->sourceModel()->index(nRow, nColumn))
               : QModelIndex();
}

int CQuorvelToolContext::ViewRow(int nRow) const
{
    const QModelIndex index = ViewIndex(nRow);
    return index.isValid() ? index.row() : -1;
}

// Asks the index's own model, not the view's, whether there is a proxy to map through. Without
// one, view rows and list rows are the same.
int CQuorvelToolContext::ListRow(const QModelIndex& viewIndex) const
{
    if (!viewIndex.isValid()) {
        return -1;
    }
    const auto* pProxy = qobject_cast<const QAbstractProxyModel*>(viewIndex.model());
    if (pProxy == nullptr) {
        return viewIndex.row();
    }
    const QModelIndex source = pProxy->mapToSource(viewIndex);
    return source.isValid() ? source.row() : -1;
}

int CQuorvelToolContext::ListRowAt(int nViewRow) const
{
    return m_pList && m_pList->model() != nullptr ? ListRow(m_pList->model()->index(nViewRow, 0))
                                                  : -1;
}

bool CQuorvelToolContext::HidesRows() const
{
    // Comparing the counts is enough, with no row mapped: 40 rows in the view of a list of 100
    // means that some are hidden.
    return m_pList && m_pList->model() != nullptr && m_pList->model()->rowCount() < RowCount();
}

void CQuorvelToolContext::ShowRows(std::vector<std::int32_t> stRows, bool bAll)
{
    if (m_showRows) {
        m_showRows(std::move(stRows), bAll);
    }
}

int CQuorvelToolContext::CurrentRow() const
{
    return m_pList ? ListRow(m_pList->currentIndex()) : -1;
}

void CQuorvelToolContext::SelectRow(int nRow, QAbstractItemView::ScrollHint eHint)
{
    const QModelIndex index = ViewIndex(nRow);
    if (!index.isValid()) {
        return;
    }
    // A valid index implies that the list and its model exist, so neither is tested again. The
    // scroll comes before KeepClearOfBars, which measures where the row ended up on screen.
    m_pList->selectionModel()->setCurrentIndex(
        index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    m_pList->scrollTo(index, eHint);
    KeepClearOfBars(index);
}

void CQuorvelToolContext::KeepClearOfBars(const QModelIndex& index)
{
    QWidget* pViewport = m_pList->viewport();
    // Starting from the viewport's height means that bars lying wholly below the list change
    // nothing, and a visible row then passes the test below without a scroll.
    int nTop = pViewport->height();  // the highest top of a bar over the list
    for (const QPointer<QFrame>& pBar : m_stBars) {
        if (pBar && pBar->isVisible()) {
            // The bar's geometry is in its parent's coordinates and is read here as the window's,
            // so bars have to be direct children of the window.
            nTop = std::min(nTop,
                            pViewport->mapFrom(m_pWindow.data(), pBar->geometry().topLeft()).y());
        }
    }
    const QRect rRow = m_pList->visualRect(index);
    if (rRow.isEmpty() || rRow.bottom() < nTop || rRow.height() <= 0) {
        return;
    }
    // The row goes up above the bars, as far as the list can scroll.
    QScrollBar* pScroll = m_pList->verticalScrollBar();
    // Rounds up to whole rows. With a bar's top at 180 and a row of height 20 ending at 199, (199
    // - 180) / 20 + 1 gives 1 row, and the row then ends at 179, just above the bar.
    const int nRows = (rRow.bottom() - nTop) / rRow.height() + 1;
    // The scroll bar counts rows in ScrollPerItem mode and pixels otherwise.
    const int nStep = m_pList->verticalScrollMode() == QAbstractItemView::ScrollPerItem
                          ? nRows
                          : nRows * rRow.height();
    // setValue stops at the scroll bar's maximum, so one of the last rows may stay partly covered.
    pScroll->setValue(pScroll->value() + nStep);
}

std::vector<int> CQuorvelToolContext::SelectedRows() const
{
    std::vector<int> stRows;
    if (!m_pList) {
        return stRows;
    }
    std::vector<std::pair<int, int>> stRanges;
    for (const QItemSelectionRange& range : m_pList->selectionModel()->selection()) {
        stRanges.emplace_back(range.top(), range.bottom());
    }
    // Ranges come in no set order and may share rows. Sorted by their top, they can be walked
    // once, with nNext as the first view row not yet taken: 2 to 5 and then 4 to 7 give 2 to 5,
    // then 6 and 7.
    std::sort(stRanges.begin(), stRanges.end());
    int nNext = 0;
    for (const auto& [nTop, nBottom] : stRanges) {
        for (int nViewRow = std::max(nTop, nNext); nViewRow <= nBottom; ++nViewRow) {
            const int nRow = ListRowAt(nViewRow);
            if (nRow >= 0) {
                stRows.push_back(nRow);
            }
        }
        nNext = std::max(nNext, nBottom + 1);
    }
    return stRows;
}

QAction* CQuorvelToolContext::AddAction(const QString& stText, const QList<QKeySequence>& stKeys,
                                        const std::function<void()>& fn)
{
    // The receiver owns the action, so it goes with the context; addAction on the window below
    // does not take ownership, but without it the shortcuts would have no window to work in.
    auto* pAction = new QAction(stText, &m_receiver);
    pAction->setShortcuts(stKeys);
    pAction->setShortcutContext(Qt::WindowShortcut);
    QObject::connect(pAction, &QAction::triggered, &m_receiver, [fn]() { fn(); });
    if (m_pWindow) {
        m_pWindow->addAction(pAction);
    }
    return pAction;
}

void CQuorvelToolContext::AddBar(QFrame* pBar)
{
    // The test relies on the bar being added to m_stBars afterwards: the first bar alone installs
    // the hook on the list.
    if (m_stBars.empty() && m_pList) {
        // The bars stay at the bottom right of the list, wherever the list goes.
        m_pList->installEventFilter(
            new CQuorvelEventHook(&m_receiver, [this](QObject*, QEvent* pEvent) {
                if (pEvent->type() == QEvent::Resize || pEvent->type() == QEvent::Move) {
                    PlaceBars();
                }
                // False lets the event go on to the list; the hook merely watches.
                return false;
            }));
    }
    m_stBars.push_back(pBar);
    // However the bar opens, closes or grows (a chip more), the list gets its height again.
    pBar->installEventFilter(new CQuorvelEventHook(&m_receiver, [this](QObject*, QEvent* pEvent) {
        if (pEvent->type() == QEvent::Show || pEvent->type() == QEvent::Hide ||
            pEvent->type() == QEvent::LayoutRequest) {
            PlaceBars();
        }
        return false;
    }));
}

void CQuorvelToolContext::PlaceBars()
{
    if (!m_pList || m_bPlacing) {
        return;
    }
    // SetListRoom resizes the list, which comes back here through the list's hook. The flag turns
    // that inner call away, and the outer one goes on with the new geometry.
    m_bPlacing = true;
    // The room that the bars ask for, each with the gap above it.
    int nWanted = 0;
    for (const QPointer<QFrame>& pBar : m_stBars) {
        // isHidden, unlike isVisible, counts a bar as shown while the window itself is not on
        // screen yet.
        if (pBar && !pBar->isHidden()) {
            nWanted += pBar->sizeHint().height() + BAR_GAP;
        }
    }
    // The list keeps its frame, its heading and one row, however low the window.
    const int nLeast = 2 * m_pList->frameWidth() +
                       m_pList->horizontalHeader()->sizeHint().height() +
                       m_pList->verticalHeader()->defaultSectionSize();
    // The list's height as if no bar took room, so repeated calls agree. A list of 300 with a bar
    // of 30 gives up 32 and keeps 268; the next call finds 268 + 32 = 300 again and leaves the
    // host alone.
    const int nWhole = m_pList->height() + m_nRoom;
    // The inner max keeps the upper bound from falling below 0, which std::clamp requires. With 60
    // in the whole, 50 as the least and 32 wanted, the room is 10.
    const int nRoom = std::clamp(nWanted, 0, std::max(0, nWhole - nLeast));
    if (nRoom != m_nRoom) {
        m_nRoom = nRoom;
        m_rHost.SetListRoom(nRoom);  // the list moves: this call places the bars below
    }

    // Read after SetListRoom, since the list may just have moved.
    const QRect rList = m_pList->geometry();
    const auto place = [&rList](QFrame* pBar, int nBottom) {
        const QSize size = pBar->sizeHint();
        const int nWidth = std::min(size.width(), std::max(0, rList.width() - 4));
        // QRect's right and bottom are the last pixels inside, hence the + 1. In a list from 0 to
        // 399, a bar 200 wide starts at 198 and ends at 397, two pixels short of the edge.
        pBar->setGeometry(std::max(rList.left() + 2, rList.right() - 2 - nWidth + 1),
                          nBottom - size.height() + 1, nWidth, size.height());
        pBar->raise();
        // The bottom for the next bar up. From 299, a bar 30 high covers 270 to 299 and the result
        // is 267, which leaves the gap of two pixels.
        return nBottom - size.height() - BAR_GAP;
    };
    // Below the list, from the bottom of the room up; where the window is too low for all of
    // them, the highest lie over the list's last rows.
    int nBottom = rList.bottom() + m_nRoom;
    for (const QPointer<QFrame>& pBar : m_stBars) {
        if (pBar && !pBar->isHidden()) {
            nBottom = place(pBar.data(), nBottom);
        }
    }
    m_bPlacing = false;
}

CQuorvelBarEdit::CQuorvelBarEdit(QWidget* pParent, std::function<void(bool)> onEnter,
                                 std::function<void()> onEscape)
    : QLineEdit(pParent), m_onEnter(std::move(onEnter)), m_onEscape(std::move(onEscape))
{
}

// Handled keys are accepted so that they do not travel on to the parent widgets. Both functions
// have to be set, as calling an empty std::function throws.
void CQuorvelBarEdit::keyPressEvent(QKeyEvent* pEvent)
{
    if (pEvent->key() == Qt::Key_Return || pEvent->key() == Qt::Key_Enter) {
        m_onEnter((pEvent->modifiers() & Qt::ShiftModifier) == 0);
        pEvent->accept();
        return;
    }
    if (pEvent->key() == Qt::Key_Escape) {
        m_onEscape();
        pEvent->accept();
        return;
    }
    QLineEdit::keyPressEvent(pEvent);
}

CQuorvelBarFrame::CQuorvelBarFrame(QWidget* pParent, std::function<void()> onEnter,
                                   std::function<void()> onEscape)
    : QFrame(pParent), m_onEnter(std::move(onEnter)), m_onEscape(std::move(onEscape))
{
}

void CQuorvelBarFrame::keyPressEvent(QKeyEvent* pEvent)
{
    if (pEvent->key() == Qt::Key_Return || pEvent->key() == Qt::Key_Enter) {
        // focusWidget is the child of this frame that has the focus; a key gets here when that
        // child ignored it. A click on a disabled button does nothing, and the key still counts as
        // handled.
        if (auto* pButton = qobject_cast<QToolButton*>(focusWidget())) {
            pButton->click();
        } else {
            m_onEnter();
        }
        pEvent->accept();
        return;
    }
    if (pEvent->key() == Qt::Key_Escape) {
        m_onEscape();
        pEvent->accept();
        return;
    }
    QFrame::keyPressEvent(pEvent);
}

// The parent owns the hook, and Qt drops a destroyed filter from the objects it watched.
// Installing it is up to the caller.
CQuorvelEventHook::CQuorvelEventHook(QObject* pParent, std::function<bool(QObject*, QEvent*)> fn)
    : QObject(pParent), m_fn(std::move(fn))
{
}

bool CQuorvelEventHook::eventFilter(QObject* pWatched, QEvent* pEvent)
{
    // The function's result is the filter's: true would keep the event from the watched object.
    return m_fn(pWatched, pEvent);
}
