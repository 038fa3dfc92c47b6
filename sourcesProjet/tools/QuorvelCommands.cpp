// CQuorvelCommands: keys, the list's context menu and the file chooser.
#include "QuorvelCommands.h"

#include <QAction>
#include <QCoreApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMenu>

#include "QarnMfcWidgets.h"
#include "QuorvelTools.h"

namespace {

// The hook that stands in for the choosers, if any.
QuorvelChooserHook& ChooserHook()
{
    // Made at the first use and shared by the whole program. It starts empty, which leaves the
    // choosing to the Qt dialog.
    static QuorvelChooserHook s_hook;
    return s_hook;
}

}  // namespace

// An empty hook brings the Qt dialog back, as QuorvelChooseFiles tests the hook at each call.
void QuorvelSetChooserHook(QuorvelChooserHook hook) { ChooserHook() = std::move(hook); }

QStringList QuorvelChooseFiles(QWidget* pParent, const QString& stTitle, const QString& stDir,
                               const QString& stFilter, const QString& stObjectName, bool bSeveral)
{
    QStringList stChosen;
    if (const QuorvelChooserHook& hook = ChooserHook()) {
        // The hook gets only the title, as UTF-8, and the directory, in the local 8-bit encoding;
        // its paths are read back in that encoding too. The parent, the filter and the object name
        // play no part here.
        for (const std::string& stPath :
             hook(stTitle.toStdString(), stDir.toLocal8Bit().toStdString())) {
            stChosen << QString::fromLocal8Bit(stPath.c_str());
        }
        // A hook may answer several paths to a question for one: of three paths only the first is
        // kept. An empty answer stays empty, as when the dialog is cancelled.
        return bSeveral ? stChosen : stChosen.mid(0, 1);
    }
    QFileDialog chooser(pParent, stTitle, stDir, stFilter);
    chooser.setObjectName(stObjectName);
    chooser.setFileMode(bSeveral ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    chooser.setAcceptMode(QFileDialog::AcceptOpen);
    // exec runs an event loop of its own, so other events are handled while the dialog is open.
    // Callers have to look at the window and the host again afterwards.
    if (chooser.exec() == QDialog::Accepted) {
        stChosen = chooser.selectedFiles();
    }
    return stChosen;
}

CQuorvelCommands::CQuorvelCommands(CQuorvelToolContext& rContext, CQuorvelTools& rTools)
    : m_rContext(rContext), m_rTools(rTools)
{
    QTableView* pList = m_rContext.List();
    // Without a ready context no key, event filter or menu is set up. Everything below uses pList
    // without a further test.
    if (!m_rContext.IsReady()) {
        return;
    }
    // The actions keep this pointer, and some of them keep this object, so both must live as long
    // as the context's receiver, with which the actions go.
    CQuorvelTools* pTools = &m_rTools;
    m_rContext.AddAction(QStringLiteral("Copy"), {QKeySequence::Copy},
                         [pTools]() { pTools->CopyRows(false); });
    m_rContext.AddAction(QStringLiteral("Select all"), {QKeySequence::SelectAll}, [this]() {
        // The list is asked for again at each key press instead of keeping the pointer from above,
        // since it can be null by then.
        if (QTableView* pView = m_rContext.List()) {
            pView->selectAll();
        }
    });
    m_rContext.AddAction(QStringLiteral("Find"), {QKeySequence::Find},
                         [pTools]() { pTools->ShowFindBar(); });
    m_rContext.AddAction(QStringLiteral("Filter"), {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F)},
                         [pTools]() { pTools->ShowFilterBar(); });
    m_rContext.AddAction(QStringLiteral("Find next"), {QKeySequence(Qt::Key_F3)},
                         [pTools]() { pTools->FindNext(true); });
    m_rContext.AddAction(QStringLiteral("Find previous"), {QKeySequence(Qt::SHIFT | Qt::Key_F3)},
                         [pTools]() { pTools->FindNext(false); });
    // Qt tells the main Return key from the Enter key of the number pad, so both are bound.
    m_rContext.AddAction(
        QStringLiteral("Details"),
        {QKeySequence(Qt::ALT | Qt::Key_Return), QKeySequence(Qt::ALT | Qt::Key_Enter)},
        [pTools]() { pTools->ShowDetails(); });
    m_rContext.AddAction(QStringLiteral("Reload"), {QKeySequence(Qt::Key_F5)},
                         [pTools]() { pTools->Reload(); });
    // The state is read when the key is pressed, so the key toggles correctly even if following
    // was switched from the menu in between.
    m_rContext.AddAction(QStringLiteral("Follow"), {QKeySequence(Qt::CTRL | Qt::Key_T)},
                         [pTools]() { pTools->SetFollowing(!pTools->IsFollowing()); });
    m_rContext.AddAction(QStringLiteral("Open"), {QKeySequence::Open}, [this]() { ChooseFile(); });

    // With Ctrl the list would move its current row and leave the selection where it was, so
    // that a copy took other rows than the one in view: Ctrl+Home and the like go as Home.
    // (Ctrl+Page Up and Down are the shortcuts of the day before and after when those exist.)
    pList->installEventFilter(
        new CQuorvelEventHook(m_rContext.Receiver(), [](QObject* pWatched, QEvent* pEvent) {
            if (pEvent->type() != QEvent::KeyPress) {
                return false;
            }
            auto* pKey = static_cast<QKeyEvent*>(pEvent);
            const bool bPageKey = pKey->key() == Qt::Key_Home || pKey->key() == Qt::Key_End ||
                                  pKey->key() == Qt::Key_PageUp || pKey->key() == Qt::Key_PageDown;
            // The modifiers must be Ctrl alone: Ctrl+Shift+Home, which extends a selection, goes
            // on to the list unchanged.
            if (!bPageKey || pKey->modifiers() != Qt::ControlModifier) {
                return false;
            }
            // The copy passes through this same filter, but without a modifier it fails the test
            // above and reaches the list, so there is no endless loop. sendEvent returns only once
            // the event is handled, so the copy can live on the stack.
            QKeyEvent plain(QEvent::KeyPress, pKey->key(), Qt::NoModifier, pKey->text(),
                            pKey->isAutoRepeat(), static_cast<quint16>(pKey->count()));
            QCoreApplication::sendEvent(pWatched, &plain);
            // The original key stops here; otherwise the list would handle both it and the copy.
            return true;
        }));
    pList->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(pList, &QWidget::customContextMenuRequested, m_rContext.Receiver(),
                     [this](const QPoint& pos) { ContextMenu(pos); });
    QObject::connect(pList, &QAbstractItemView::doubleClicked, m_rContext.Receiver(),
                     [pTools](const QModelIndex&) { pTools->ShowDetails(); });
}

// Builds a new menu at each request, so that what is enabled, ticked or left out fits the list at
// that moment.
void CQuorvelCommands::ContextMenu(const QPoint& pos)
{
    QTableView* pList = m_rContext.List();
    if (pList == nullptr) {
        return;
    }
    const QModelIndex index = pList->indexAt(pos);
    // A click on a row outside the selection goes to that row first. A click inside the selection
    // leaves it alone, so that copying takes all the selected rows, and a click below the last row
    // gives an invalid index and changes nothing.
    if (index.isValid() && !pList->selectionModel()->isRowSelected(index.row(), QModelIndex())) {
        m_rContext.SelectRow(m_rContext.ListRow(index), QAbstractItemView::EnsureVisible);
    }
    // Read only after the step above, so that a row just selected by the click counts.
    const bool bRows = pList->selectionModel()->hasSelection();
    CQuorvelTools* pTools = &m_rTools;
    QMenu menu(pList);
    menu.setObjectName(QStringLiteral("QuorvelListMenu"));
    QAction* pCopy =
        menu.addAction(QStringLiteral("&Copy"), [pTools]() { pTools->CopyRows(false); });
    pCopy->setShortcut(QKeySequence::Copy);
    pCopy->setEnabled(bRows);
    menu.addAction(QStringLiteral("Copy as C&SV"), [pTools]() { pTools->CopyRowsAsCsv(); })
        ->setEnabled(bRows);
    menu.addAction(QStringLiteral("Copy &message"), [pTools]() { pTools->CopyRows(true); })
        ->setEnabled(bRows);
    QAction* pDetails =
        menu.addAction(QStringLiteral("&Details\u2026"), [pTools]() { pTools->ShowDetails(); });
    pDetails->setShortcut(QKeySequence(Qt::ALT | Qt::Key_Return));
    // The details show the current row, not the selection, and the two can differ: a row can stay
    // current after Ctrl+click has deselected it.
    pDetails->setEnabled(pList->currentIndex().isValid());
    if (pTools->SortColumn() >= 0) {
        // Only while sorted: the order of the load to go back to.
        menu.addAction(QStringLiteral("File &order"), [pTools]() { pTools->ShowFileOrder(); });
    }
    menu.addSeparator();
    menu.addAction(QStringLiteral("&Find\u2026"), [pTools]() { pTools->ShowFindBar(); })
        ->setShortcut(QKeySequence::Find);
    menu.addAction(QStringLiteral("Fi&lter\u2026"), [pTools]() { pTools->ShowFilterBar(); })
        ->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F));
    menu.addAction(QStringLiteral("Open &day\u2026"), [pTools]() { pTools->ChooseDay(); });
    pTools->AddSettingsMenu(menu);
    menu.addAction(QStringLiteral("&Reload"), [pTools]() { pTools->Reload(); })
        ->setShortcut(QKeySequence(Qt::Key_F5));
    QAction* pFollow = menu.addAction(QStringLiteral("F&ollow"),
                                      [pTools]() { pTools->SetFollowing(!pTools->IsFollowing()); });
    pFollow->setCheckable(true);
    // Ticking the entry here does not run its operation, which answers to the user's choice
    // (triggered) and not to setChecked. The operation asks IsFollowing and not the tick.
    pFollow->setChecked(pTools->IsFollowing());
    pFollow->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_T));
    // The position of a scroll area's menu request is relative to its viewport, so the viewport
    // maps it to the screen. exec returns when the menu is closed; the menu and its entries end
    // with this call.
    menu.exec(pList->viewport()->mapToGlobal(pos));
}

void CQuorvelCommands::ChooseFile()
{
    QWidget* pWindow = m_rContext.Window();
    const QString stPath = m_rContext.PathText();
    // Without a window there is nothing to open the chooser over, and without the path field
    // nowhere to put the path.
    if (pWindow == nullptr || QarnWidgetOf(m_rContext.Host().PathField()) == nullptr) {
        return;
    }
    const QFileInfo current(stPath);
    // A file's path gives the directory that holds it, a directory's path the directory itself:
    // both /logs/a.xml and /logs start in /logs. An empty field falls back to the last directory
    // used.
    QString stDir = stPath.isEmpty() ? QString() : current.absolutePath();
    if (current.isDir()) {
        stDir = current.absoluteFilePath();
    }
    if (stDir.isEmpty()) {
        stDir = QString::fromLocal8Bit(m_rTools.LastDirectory().c_str());
    }
    const QStringList stChosen =
        QuorvelChooseFiles(pWindow, QStringLiteral("Open log file"), stDir,
                           QStringLiteral("Day files (*.xml);;All files (*)"),
                           QStringLiteral("QuorvelFileChooser"), true);
    // The window may have gone while the chooser was open.
    if (stChosen.isEmpty() || QarnWidgetOf(m_rContext.Host().PathField()) == nullptr) {
        return;
    }
    if (stChosen.size() == 1) {
        // The chosen file is loaded at once, with the settings of the check boxes.
        m_rContext.Host().PathField().SetWindowText(stChosen.front().toLocal8Bit().constData());
        // While a load runs, the path still goes into the field but no second load is started.
        if (!m_rContext.Host().IsLoading()) {
            m_rContext.Host().LoadRows();
        }
        return;
    }
    // Several files are shown merged at once, as several dropped files are.
    std::vector<std::string> stPaths;
    for (const QString& stFile : stChosen) {
        stPaths.push_back(stFile.toLocal8Bit().toStdString());
    }
    // Here the path field is left as it was, and while a load runs the choice is dropped.
    if (!m_rContext.Host().IsLoading()) {
        m_rContext.Host().LoadFiles(stPaths);
    }
}
