// The main window's tools on Qt Widgets: keys, context menu, find bar, details, copy, reload
// and follow. They reach the template's controls through the layer's widgets
// (QarnMfcWidgets.h) and read the rows in place, without copying them.
#include "QuorvelTools.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollBar>
#include <QShortcut>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <functional>
#include <vector>

#include "QarnMessageType.h"
#include "QarnMfcWidgets.h"
#include "QuorvelDlg.h"

namespace {

constexpr int FOLLOW_SETTLE_MS = 40;  // changes closer together than this are one reload
constexpr int FOLLOW_RETRY_MS = 200;  // a file caught half written is read again after this
// Counted in steps of FOLLOW_RETRY_MS: 25 tries at 200 ms give a half-written file about 5 seconds
// to become readable.
constexpr int FOLLOW_RETRIES = 25;
constexpr int COLUMNS = 5;  // Timestamp, Message, Nb, Class, Method
constexpr const char* CAPTION = "Quorvel";
constexpr const char* FOLLOWING_CAPTION = "Quorvel \xE2\x80\x94 following ";  // em dash

// One row of the list as its cells and item data give it back.
struct RowRecord
{
    // The callers pick cells by index, so the order matters: CopyLine takes index 1 as the
    // message, and DetailsText labels all five by position.
    std::array<std::string, COLUMNS> stCells;  // timestamp, message, Nb, class, method
    // The value before a row is read; KindWord turns it into "unknown".
    int nCategory = -1;
    LONG lType = 0;
    LONG lThreadId = 0;
};

// Calls a function for the events of a watched object that it names.
class EventHook final : public QObject
{
public:
    // The hook belongs to pParent and ends with it. What the function captures must live at least
    // as long as that parent.
    EventHook(QObject* pParent, std::function<bool(QObject*, QEvent*)> fn)
        : QObject(pParent), m_fn(std::move(fn))
    {
    }
    // The function's result goes straight back to Qt: true would swallow the event, false lets the
    // watched object handle it as usual.
    bool eventFilter(QObject* pWatched, QEvent* pEvent) override { return m_fn(pWatched, pEvent); }

private:
    std::function<bool(QObject*, QEvent*)> m_fn;
};

// The find bar's text field: Enter goes to the next match (with Shift to the previous) rather
// than pressing the dialog's default button; Escape closes the bar rather than the dialog.
class FindEdit final : public QLineEdit
{
public:
    FindEdit(QWidget* pParent, std::function<void(bool)> onEnter, std::function<void()> onEscape)
        : QLineEdit(pParent), m_onEnter(std::move(onEnter)), m_onEscape(std::move(onEscape))
    {
    }

protected:
    // Enter and Escape are accepted and not passed on. An ignored key would travel to the parent
    // FindFrame, which handles the same keys, and one Enter would move two matches on.
    void keyPressEvent(QKeyEvent* pEvent) override
    {
        if (pEvent->key() == Qt::Key_Return || pEvent->key() == Qt::Key_Enter) {
            // The callback's argument is the direction: true without Shift, for the next match,
            // and false with it, for the previous one.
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

private:
    std::function<void(bool)> m_onEnter;
    std::function<void()> m_onEscape;
};

// The find bar's frame: Enter on one of its buttons or boxes presses the button or goes to the
// next match, and Escape closes the bar; neither reaches the dialog ("Load", "Close").
class FindFrame final : public QFrame
{
public:
    FindFrame(QWidget* pParent, std::function<void()> onEnter, std::function<void()> onEscape)
        : QFrame(pParent), m_onEnter(std::move(onEnter)), m_onEscape(std::move(onEscape))
    {
    }

protected:
    // Keys arrive here when the focused child has not accepted them. Accepting Enter and Escape
    // ends their way up to the dialog; other keys go on through the base class.
    void keyPressEvent(QKeyEvent* pEvent) override
    {
        if (pEvent->key() == Qt::Key_Return || pEvent->key() == Qt::Key_Enter) {
            // With the focus on a tool button, Enter does what that button does, so on the close
            // button it hides the bar instead of searching. A check box or combo box falls to the
            // other branch and goes to the next match.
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

private:
    std::function<void()> m_onEnter;
    std::function<void()> m_onEscape;
};

// A text to find in the packed cells of a row. Without "match case" ASCII letters match either
// case in place; a text with other letters is compared through Qt's case folding.
class Needle
{
public:
    // The work that depends on the text alone is done once here, because In runs for each row of
    // the list. The text is kept in three forms: raw bytes for an exact search, folded bytes for
    // the ASCII search, and a QString for other letters.
    Needle(const QString& stText, bool bMatchCase)
        : m_stBytes(stText.toUtf8().toStdString()), m_stText(stText), m_bMatchCase(bMatchCase)
    {
        // In UTF-8 the bytes of a non-ASCII character are 0x80 or above. A text made of lower
        // bytes can therefore be searched byte by byte without matching inside such a character.
        m_bAscii = std::all_of(m_stBytes.begin(), m_stBytes.end(),
                               [](char c) { return static_cast<unsigned char>(c) < 0x80; });
        // Maps the 26 capitals to small letters, for example 65 ('A') to 97 ('a'), and leaves the
        // other bytes alone, including those from 0x80 up.
        for (int i = 0; i < 256; ++i) {
            m_acFold[static_cast<std::size_t>(i)] =
                static_cast<unsigned char>((i >= 'A' && i <= 'Z') ? i - 'A' + 'a' : i);
        }
        m_stFolded = m_stBytes;
        for (char& c : m_stFolded) {
            c = static_cast<char>(m_acFold[static_cast<unsigned char>(c)]);
        }
    }

    bool IsEmpty() const { return m_stBytes.empty(); }

    // Whether the text occurs in pcBytes[0, nBytes).
    bool In(const char* pcBytes, std::size_t nBytes) const
    {
        // An empty text matches nothing rather than everything. The length test also keeps the
        // unsigned subtraction for nLast below from wrapping round.
        const std::size_t nNeedle = m_stBytes.size();
        if (nNeedle == 0 || nBytes < nNeedle) {
            return false;
        }
        // The bytes may hold NULs between cells, so the search goes by length; a C string search
        // would stop after the first cell.
        if (m_bMatchCase) {
            return memmem(pcBytes, nBytes, m_stBytes.data(), nNeedle) != nullptr;
        }
        // This path builds a QString from the bytes at each call, which costs far more than the
        // loop below. It is kept for texts that the ASCII table cannot fold.
        if (!m_bAscii) {
            return QString::fromUtf8(pcBytes, static_cast<qsizetype>(nBytes))
                .contains(m_stText, Qt::CaseInsensitive);
        }
        const auto* pc = reinterpret_cast<const unsigned char*>(pcBytes);
        const auto* pcNeedle = reinterpret_cast<const unsigned char*>(m_stFolded.data());
        const unsigned char cFirst = pcNeedle[0];
        // The last start at which the text still fits, itself included. With 10 bytes and a text
        // of 3 this is 7, and the highest byte read is 7 + 2 = 9.
        const std::size_t nLast = nBytes - nNeedle;
        for (std::size_t i = 0; i <= nLast; ++i) {
            if (m_acFold[pc[i]] != cFirst) {
                continue;
            }
            // The first byte has already matched, so the comparison goes on from the second. A
            // text of one byte skips the loop and matches at once.
            std::size_t j = 1;
            while (j < nNeedle && m_acFold[pc[i + j]] == pcNeedle[j]) {
                ++j;
            }
            if (j == nNeedle) {
                return true;
            }
        }
        return false;
    }

private:
    std::string m_stBytes;
    std::string m_stFolded;
    QString m_stText;
    bool m_bMatchCase;
    bool m_bAscii = true;
    std::array<unsigned char, 256> m_acFold{};
};

// The rows of a selection in list order.
std::vector<int> SelectedRows(const QTreeView& list)
{
    // Qt gives the selection as ranges in no promised order, and ranges may share rows. Sorting by
    // top row puts them in list order before they are spelled out.
    std::vector<std::pair<int, int>> stRanges;
    for (const QItemSelectionRange& range : list.selectionModel()->selection()) {
        stRanges.emplace_back(range.top(), range.bottom());
    }
    std::sort(stRanges.begin(), stRanges.end());
    std::vector<int> stRows;
    int nNext = 0;
    for (const auto& [nTop, nBottom] : stRanges) {
        // Starting at nNext drops rows that an earlier range has already given. Ranges 2 to 5 and
        // 4 to 8 give 2, 3, 4, 5, then from max(4, 6) = 6 on 6, 7, 8.
        for (int nRow = std::max(nTop, nNext); nRow <= nBottom; ++nRow) {
            stRows.push_back(nRow);
        }
        nNext = std::max(nNext, nBottom + 1);
    }
    return stRows;
}

// The format must hold one conversion for a long. A failed or cut-off result comes back as an
// empty string: snprintf returns the length without the NUL, so 32 or more means the text did not
// fit.
std::string Format(const char* pcFormat, long lValue)
{
    std::array<char, 32> pcBuffer{};
    const int n = std::snprintf(pcBuffer.data(), pcBuffer.size(), pcFormat, lValue);
    return n > 0 && static_cast<std::size_t>(n) < pcBuffer.size() ? std::string(pcBuffer.data())
                                                                  : std::string();
}

}  // namespace

// The state behind the tools. Window pointers are QPointers because the dialog owns those widgets
// and may delete them first; they then read as null, which the methods test before use. The find
// bar and the details window are made at their first showing, so null also means "not made yet".
struct CQuorvelTools::Impl
{
    Impl(CQuorvelTools& rTools, CQuorvelDlg& rDialog) : m_rTools(rTools), m_rDlg(rDialog) {}

    CQuorvelTools& m_rTools;
    CQuorvelDlg& m_rDlg;
    QObject m_context;  // receiver of every connection: they end with this object
    QPointer<QWidget> m_pWindow;
    QPointer<QTreeView> m_pList;
    QPointer<QLineEdit> m_pPath;

    QPointer<QFrame> m_pFindBar;
    // This and the three pointers after it are children of the find bar. They may be used only
    // while m_pFindBar is not null.
    QLineEdit* m_pFindEdit = nullptr;
    QCheckBox* m_pMatchCase = nullptr;
    QComboBox* m_pScope = nullptr;
    QLabel* m_pCount = nullptr;
    // FindNext and ShowCount search this by halving, so the ascending order must hold. It keeps
    // row numbers, which go stale when the list is refilled until RowsChanged counts again.
    std::vector<int> m_stMatches;  // rows that match the find bar's text, ascending

    QPointer<QWidget> m_pDetails;
    // A child of the details window, usable only while m_pDetails is not null.
    QPlainTextEdit* m_pDetailsText = nullptr;

    // Stays null when the constructor stops early. The timer is made in the same run of code, so a
    // test of the watcher covers both.
    QFileSystemWatcher* m_pWatcher = nullptr;
    QTimer* m_pFollowTimer = nullptr;
    bool m_bFollowing = false;
    // Remembers a change that came while a load was running. RowsChanged takes it up and starts
    // the timer; one flag stands for however many changes came.
    bool m_bFollowPending = false;
    // Empty while nothing is watched, which makes WatchFile take the path in the field as a new
    // file and set the caption.
    QString m_stFollowed;  // the absolute path being followed
    // Failed reloads since the last good one or since following was switched; see FollowReload.
    int m_nFollowRetries = 0;

    bool ReadRow(int nRow, RowRecord& record) const;
    QString PathText() const { return m_pPath ? m_pPath->text() : QString(); }
    QAction* AddAction(const QString& stText, const QList<QKeySequence>& stKeys,
                       const std::function<void()>& fn);
    void MakeFindBar();
    void PlaceFindBar();
    void CountMatches();
    void ShowCount(int nRow);
    bool RowMatches(const Needle& needle, bool bMessageOnly, const std::array<bool, 9>& abKinds,
                    int nRow) const;
    void MakeDetails();
    void UpdateDetails();
    void SelectRow(int nRow, QAbstractItemView::ScrollHint eHint);
    void ContextMenu(const QPoint& pos);
    void FileChanged();
    void FollowReload();
    void WatchFile();
    // What identifies a record across loads: its cells and its item data.
    std::string RowKey(int nRow) const;
    bool RowHasKey(int nRow, const std::string& stKey) const;
    int FindKey(const std::string& stKey, int nNear) const;
};

// Splits the packed bytes of a row into cells, each ended by a NUL. For "ab", NUL, "cde", NUL the
// first cell starts at 0 with length 2, the second at 3 with length 3, and nAt ends at 7, where
// the row is used up. On failure it returns false and leaves the record as it was.
bool CQuorvelTools::Impl::ReadRow(int nRow, RowRecord& record) const
{
    const char* pcBytes = nullptr;
    std::size_t nBytes = 0;
    if (!QarnListRowBytes(m_rDlg.m_listMessages, nRow, pcBytes, nBytes)) {
        return false;
    }
    std::size_t nAt = 0;
    for (std::string& stCell : record.stCells) {
        if (nAt < nBytes) {
            const std::size_t nLength = std::strlen(pcBytes + nAt);
            stCell.assign(pcBytes + nAt, nLength);
            nAt += nLength + 1;
        } else {
            // A row with fewer cells clears the rest, so a record used for a second row keeps no
            // text of the first.
            stCell.clear();
        }
    }
    record.nCategory = m_rDlg.m_listMessages.GetItemImage(nRow);
    // The item data carries both the message type and the thread id in one value; the dialog's own
    // helpers take it apart, so the packing is known in one place.
    const DWORD_PTR dwData = m_rDlg.m_listMessages.GetItemData(nRow);
    record.lType = CQuorvelDlg::RecordType(dwData);
    record.lThreadId = CQuorvelDlg::RecordThreadId(dwData);
    return true;
}

// The action belongs to m_context and ends with the tools, although the window lists it. Adding it
// to the window is what makes its keys work wherever the focus is inside that window; the action
// is shown in no menu.
QAction* CQuorvelTools::Impl::AddAction(const QString& stText, const QList<QKeySequence>& stKeys,
                                        const std::function<void()>& fn)
{
    auto* pAction = new QAction(stText, &m_context);
    pAction->setShortcuts(stKeys);
    pAction->setShortcutContext(Qt::WindowShortcut);
    QObject::connect(pAction, &QAction::triggered, &m_context, [fn]() { fn(); });
    if (m_pWindow) {
        m_pWindow->addAction(pAction);
    }
    return pAction;
}

// Finds the widgets behind the dialog's controls and connects everything to them, so those
// controls must exist before this runs. Without a window or a list it stops early; the watcher
// then stays null and following cannot be switched on. A missing path field is tolerated, since
// PathText gives an empty string for it.
CQuorvelTools::CQuorvelTools(CQuorvelDlg& rDialog) : m_pImpl(std::make_unique<Impl>(*this, rDialog))
{
    Impl& d = *m_pImpl;
    d.m_pWindow = QarnWidgetOf(rDialog);
    d.m_pList = qobject_cast<QTreeView*>(QarnWidgetOf(rDialog.m_listMessages));
    d.m_pPath = qobject_cast<QLineEdit*>(QarnWidgetOf(rDialog.m_editLogFile));
    if (!d.m_pWindow || !d.m_pList) {
        return;
    }
    QarnSetAccessibleName(rDialog.m_editLogFile, "Log file path");
    QarnSetAccessibleName(rDialog.m_listMessages, "Messages");
    QarnSetAccessibleName(rDialog.m_staticLines, "Counts");
    // The callback holds a reference to the Impl, which is why the destructor takes it away again.
    // A row that can't be read is described by an empty string.
    QarnSetRowDescription(rDialog.m_listMessages, [&d](int nRow) {
        RowRecord record;
        if (!d.ReadRow(nRow, record)) {
            return std::string();
        }
        return KindWord(record.nCategory) + ", " + record.stCells[0] + ", " + record.stCells[1];
    });

    d.AddAction(QStringLiteral("Copy"), {QKeySequence::Copy}, [this]() { CopyRows(false); });
    d.AddAction(QStringLiteral("Select all"), {QKeySequence::SelectAll}, [&d]() {
        if (d.m_pList) {
            d.m_pList->selectAll();
        }
    });
    d.AddAction(QStringLiteral("Find"), {QKeySequence::Find}, [this]() { ShowFindBar(); });
    d.AddAction(QStringLiteral("Find next"), {QKeySequence(Qt::Key_F3)},
                [this]() { FindNext(true); });
    d.AddAction(QStringLiteral("Find previous"), {QKeySequence(Qt::SHIFT | Qt::Key_F3)},
                [this]() { FindNext(false); });
    // Two sequences because Qt tells the main Return key from the Enter key of the number pad.
    d.AddAction(QStringLiteral("Details"),
                {QKeySequence(Qt::ALT | Qt::Key_Return), QKeySequence(Qt::ALT | Qt::Key_Enter)},
                [this]() { ShowDetails(); });
    d.AddAction(QStringLiteral("Reload"), {QKeySequence(Qt::Key_F5)}, [this]() { Reload(); });
    d.AddAction(QStringLiteral("Follow"), {QKeySequence(Qt::CTRL | Qt::Key_T)},
                [this]() { SetFollowing(!IsFollowing()); });
    d.AddAction(QStringLiteral("Open"), {QKeySequence::Open}, [this]() { ChooseFile(); });

    // With this policy the view emits a signal instead of handling the request itself; without it
    // the connection below would not fire.
    d.m_pList->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(d.m_pList, &QWidget::customContextMenuRequested, &d.m_context,
                     [&d](const QPoint& pos) { d.ContextMenu(pos); });
    QObject::connect(d.m_pList, &QAbstractItemView::doubleClicked, &d.m_context,
                     [this](const QModelIndex&) { ShowDetails(); });
    // The connection is to the selection model the list has now. Giving the view another model
    // would create a new selection model, and this would have to be connected again.
    QObject::connect(d.m_pList->selectionModel(), &QItemSelectionModel::currentChanged,
                     &d.m_context, [&d]() { d.UpdateDetails(); });
    // The find bar floats over the bottom right of the list, wherever the list goes.
    d.m_pList->installEventFilter(new EventHook(&d.m_context, [&d](QObject*, QEvent* pEvent) {
        if (pEvent->type() == QEvent::Resize || pEvent->type() == QEvent::Move) {
            d.PlaceFindBar();
        }
        return false;
    }));

    d.m_pWatcher = new QFileSystemWatcher(&d.m_context);
    QObject::connect(d.m_pWatcher, &QFileSystemWatcher::fileChanged, &d.m_context,
                     [&d]() { d.FileChanged(); });
    QObject::connect(d.m_pWatcher, &QFileSystemWatcher::directoryChanged, &d.m_context,
                     [&d]() { d.FileChanged(); });
    d.m_pFollowTimer = new QTimer(&d.m_context);
    // Single shot, and each start begins the wait anew. Changes at 0, 20 and 40 ms thus lead to
    // one reload at 80 ms.
    d.m_pFollowTimer->setSingleShot(true);
    QObject::connect(d.m_pFollowTimer, &QTimer::timeout, &d.m_context,
                     [&d]() { d.FollowReload(); });
}

// The callback and the two windows hold lambdas that point into the Impl, so they must go while
// m_pImpl is still alive. The members are destroyed after this body.
CQuorvelTools::~CQuorvelTools()
{
    // The list may outlive the tools by a moment: it must not call back into them.
    QarnSetRowDescription(m_pImpl->m_rDlg.m_listMessages, nullptr);
    // The windows are the dialog's children; those still alive go with the tools.
    delete m_pImpl->m_pFindBar.data();
    // A QPointer whose widget the dialog has already deleted gives null here, and deleting null
    // does nothing.
    delete m_pImpl->m_pDetails.data();
}

// The same words serve the copied lines, the details, the row descriptions and the find bar, so
// changing one also changes what a search finds.
std::string CQuorvelTools::KindWord(int nCategory)
{
    switch (nCategory) {
        case QARN_CATEGORY_CUSTOMER:
            return "customer";
        case QARN_CATEGORY_WARNING:
            return "warning";
        case QARN_CATEGORY_ERROR:
            return "error";
        default:
            // The six info categories follow one another from QARN_CATEGORY_INFO_0, so the level
            // is the distance from it: three above gives "info level 3". Values outside, such as
            // -1, become "unknown".
            if (nCategory >= QARN_CATEGORY_INFO_0 && nCategory <= QARN_CATEGORY_INFO_0 + 5) {
                return "info level " + std::to_string(nCategory - QARN_CATEGORY_INFO_0);
            }
            return "unknown";
    }
}

// A full line is the kind and the five cells, parted by tabs, with a newline at the end. A row
// that can't be read gives an empty string without the newline, so CopyRows adds nothing for it.
std::string CQuorvelTools::CopyLine(int nRow, bool bMessageOnly) const
{
    RowRecord record;
    if (!m_pImpl->ReadRow(nRow, record)) {
        return std::string();
    }
    if (bMessageOnly) {
        return record.stCells[1] + "\n";
    }
    std::string stLine = KindWord(record.nCategory);
    for (const std::string& stCell : record.stCells) {
        stLine += '\t';
        stLine += stCell;
    }
    return stLine + "\n";
}

std::string CQuorvelTools::DetailsText(int nRow) const
{
    RowRecord record;
    if (!m_pImpl->ReadRow(nRow, record)) {
        return std::string();
    }
    // The step through 32 bits matters where long has 64: a type of -1 prints as FFFFFFFF, not as
    // sixteen F digits. The hexadecimal form has at least four digits, so 16 reads "0x0010 (16)".
    const auto nType = static_cast<unsigned long>(static_cast<std::uint32_t>(record.lType));
    std::array<char, 48> pcType{};
    const int n = std::snprintf(pcType.data(), pcType.size(), "0x%04lX (%ld)", nType,
                                static_cast<long>(record.lType));
    const std::string stType = n > 0 && static_cast<std::size_t>(n) < pcType.size()
                                   ? std::string(pcType.data())
                                   : std::string();
    return "Timestamp: " + record.stCells[0] + "\nKind: " + KindWord(record.nCategory) +
           "\nType: " + stType + "\nId: " + record.stCells[2] + "\nClass: " + record.stCells[3] +
           "\nMethod: " + record.stCells[4] +
           "\nThread id: " + Format("%ld", static_cast<long>(record.lThreadId)) + "\nMessage:\n" +
           record.stCells[1] + "\n";
}

// Rows are copied in list order, whatever order they were selected in. With nothing selected the
// clipboard keeps what it had.
void CQuorvelTools::CopyRows(bool bMessagesOnly)
{
    Impl& d = *m_pImpl;
    if (!d.m_pList) {
        return;
    }
    std::string stText;
    for (const int nRow : SelectedRows(*d.m_pList)) {
        stText += CopyLine(nRow, bMessagesOnly);
    }
    if (!stText.empty()) {
        // The lines are joined as local 8-bit bytes and converted once at the end.
        QGuiApplication::clipboard()->setText(QString::fromLocal8Bit(stText));
    }
}

// Find ---------------------------------------------------------------------------------------

void CQuorvelTools::Impl::MakeFindBar()
{
    // Closing hides the bar and keeps its text and matches, so F3 can show it again and go on with
    // the same search. The focus goes back to the list, since a hidden field can't keep it. The
    // lambda is shared by Escape in the field, Escape in the frame and the close button.
    const auto close = [this]() {
        m_pFindBar->hide();
        if (m_pList) {
            m_pList->setFocus(Qt::OtherFocusReason);
        }
    };
    m_pFindBar = new FindFrame(
        m_pWindow, [this]() { m_rTools.FindNext(true); }, close);
    m_pFindBar->setObjectName(QStringLiteral("QuorvelFindBar"));
    m_pFindBar->setAccessibleName(QStringLiteral("Find bar"));
    m_pFindBar->setFrameShape(QFrame::StyledPanel);
    m_pFindBar->setAutoFillBackground(true);
    auto* pLayout = new QHBoxLayout(m_pFindBar);
    pLayout->setContentsMargins(6, 3, 3, 3);
    pLayout->setSpacing(6);
    auto* pLabel = new QLabel(QStringLiteral("Find:"), m_pFindBar);
    m_pFindEdit = new FindEdit(
        m_pFindBar, [this](bool bForward) { m_rTools.FindNext(bForward); }, close);
    m_pFindEdit->setObjectName(QStringLiteral("QuorvelFindText"));
    m_pFindEdit->setAccessibleName(QStringLiteral("Text to find"));
    m_pFindEdit->setMinimumWidth(200);
    pLabel->setBuddy(m_pFindEdit);
    m_pMatchCase = new QCheckBox(QStringLiteral("Match case"), m_pFindBar);
    m_pMatchCase->setObjectName(QStringLiteral("QuorvelFindMatchCase"));
    m_pScope = new QComboBox(m_pFindBar);
    m_pScope->setObjectName(QStringLiteral("QuorvelFindScope"));
    m_pScope->setAccessibleName(QStringLiteral("Where to find"));
    // The order of the two entries counts: CountMatches reads index 1 as "Message only".
    m_pScope->addItem(QStringLiteral("Whole row"));
    m_pScope->addItem(QStringLiteral("Message only"));
    auto* pPrevious = new QToolButton(m_pFindBar);
    pPrevious->setArrowType(Qt::UpArrow);
    pPrevious->setToolTip(QStringLiteral("Previous match (Shift+F3)"));
    pPrevious->setAccessibleName(QStringLiteral("Previous match"));
    auto* pNext = new QToolButton(m_pFindBar);
    pNext->setArrowType(Qt::DownArrow);
    pNext->setToolTip(QStringLiteral("Next match (F3)"));
    pNext->setAccessibleName(QStringLiteral("Next match"));
    m_pCount = new QLabel(m_pFindBar);
    m_pCount->setObjectName(QStringLiteral("QuorvelFindCount"));
    // Room for two counts of seven digits is kept from the start, so the bar's layout does not
    // shift as the text changes.
    m_pCount->setMinimumWidth(
        m_pCount->fontMetrics().horizontalAdvance(QStringLiteral("0000000 of 0000000")));
    auto* pClose = new QToolButton(m_pFindBar);
    pClose->setText(QStringLiteral("\u00D7"));
    pClose->setToolTip(QStringLiteral("Close (Escape)"));
    pClose->setAccessibleName(QStringLiteral("Close the find bar"));
    for (QWidget* pWidget : std::initializer_list<QWidget*>{
             pLabel, m_pFindEdit, m_pMatchCase, m_pScope, pPrevious, pNext, m_pCount, pClose}) {
        pLayout->addWidget(pWidget);
    }
    // The dialog's "Load" stays the default button: the bar's buttons never take Enter.
    for (QToolButton* pButton : {pPrevious, pNext, pClose}) {
        // Tab focus also means that a mouse click on a button leaves the focus in the text field,
        // so typing can go on after a click.
        pButton->setFocusPolicy(Qt::TabFocus);
    }
    QObject::connect(m_pFindEdit, &QLineEdit::textChanged, &m_context, [this]() {
        CountMatches();
        // As the text grows, the view goes to the first match from the current row on.
        if (!m_stMatches.empty()) {
            const QModelIndex current = m_pList ? m_pList->currentIndex() : QModelIndex();
            const int nFrom = current.isValid() ? current.row() : 0;
            // The current row itself counts as a match here, unlike in FindNext, so typing one
            // more letter stays on a row that still matches. With matches 3, 8 and 20, current row
            // 8 stays at 8, and current row 21 goes round to 3.
            const auto it = std::lower_bound(m_stMatches.begin(), m_stMatches.end(), nFrom);
            SelectRow(it != m_stMatches.end() ? *it : m_stMatches.front(),
                      QAbstractItemView::PositionAtCenter);
        }
        // The current row is read again because SelectRow may just have moved it. -1 stands for no
        // current row; it equals no match, so ShowCount then gives the total alone.
        ShowCount(m_pList && m_pList->currentIndex().isValid() ? m_pList->currentIndex().row()
                                                               : -1);
    });
    // A change of this box or of the scope counts afresh but leaves the selection where it is;
    // only a change of the text moves it.
    QObject::connect(m_pMatchCase, &QCheckBox::toggled, &m_context, [this]() {
        CountMatches();
        ShowCount(m_pList && m_pList->currentIndex().isValid() ? m_pList->currentIndex().row()
                                                               : -1);
    });
    QObject::connect(m_pScope, &QComboBox::currentIndexChanged, &m_context, [this]() {
        CountMatches();
        ShowCount(m_pList && m_pList->currentIndex().isValid() ? m_pList->currentIndex().row()
                                                               : -1);
    });
    QObject::connect(pPrevious, &QToolButton::clicked, &m_context,
                     [this]() { m_rTools.FindNext(false); });
    QObject::connect(pNext, &QToolButton::clicked, &m_context,
                     [this]() { m_rTools.FindNext(true); });
    QObject::connect(pClose, &QToolButton::clicked, &m_context, close);
    m_pFindBar->adjustSize();
}

void CQuorvelTools::Impl::PlaceFindBar()
{
    if (!m_pFindBar || !m_pList) {
        return;
    }
    // These are coordinates in the list's parent, while the bar is placed in those of the window.
    // The two agree as long as the list is a direct child of the window.
    const QRect rList = m_pList->geometry();
    const QSize size = m_pFindBar->sizeHint();
    // Keeps the bar within a narrow list: for a list 300 wide and a bar that wants 500, the width
    // is min(500, 296) = 296.
    const int nWidth = std::min(size.width(), std::max(0, rList.width() - 4));
    // QRect counts its right and bottom edges as the last pixel inside, hence the + 1. A list from
    // 10 to 509 and a bar 300 wide give 509 - 2 - 300 + 1 = 208, so the bar covers 208 to 507 and
    // leaves two pixels free. A visible horizontal scroll bar pushes it up by its height.
    m_pFindBar->setGeometry(
        std::max(rList.left() + 2, rList.right() - 2 - nWidth + 1),
        rList.bottom() - 2 - size.height() + 1 -
            (m_pList->horizontalScrollBar()->isVisible() ? m_pList->horizontalScrollBar()->height()
                                                         : 0),
        nWidth, size.height());
    m_pFindBar->raise();
}

void CQuorvelTools::ShowFindBar()
{
    Impl& d = *m_pImpl;
    if (!d.m_pWindow) {
        return;
    }
    // Made at the first call and kept afterwards, with its text and settings.
    if (!d.m_pFindBar) {
        d.MakeFindBar();
    }
    d.PlaceFindBar();
    d.m_pFindBar->show();
    d.m_pFindBar->raise();
    d.m_pFindEdit->setFocus(Qt::ShortcutFocusReason);
    // With the old text selected, typing replaces it, while Enter searches for it again.
    d.m_pFindEdit->selectAll();
}

bool CQuorvelTools::Impl::RowMatches(const Needle& needle, bool bMessageOnly,
                                     const std::array<bool, 9>& abKinds, int nRow) const
{
    const char* pcBytes = nullptr;
    std::size_t nBytes = 0;
    if (!QarnListRowBytes(m_rDlg.m_listMessages, nRow, pcBytes, nBytes) || nBytes == 0) {
        return false;
    }
    // The message is the second cell, so it starts one byte after the NUL of the first. When that
    // position is at or past the end, the row has no message and can't match.
    if (bMessageOnly) {
        const std::size_t nFirst = std::strlen(pcBytes) + 1;
        if (nFirst >= nBytes) {
            return false;
        }
        return needle.In(pcBytes + nFirst, std::strlen(pcBytes + nFirst));
    }
    // The cells are separated by NULs, which no text to find holds: no match spans two cells.
    if (needle.In(pcBytes, nBytes)) {
        return true;
    }
    // The kind is not part of the cells; the caller has already tested its words against the text.
    // The range test keeps a category outside the array, such as -1, from being used as an index.
    const int nCategory = m_rDlg.m_listMessages.GetItemImage(nRow);
    return nCategory >= 0 && nCategory < static_cast<int>(abKinds.size()) &&
           abKinds[static_cast<std::size_t>(nCategory)];
}

// Fills m_stMatches from the whole list. It must run after a change of the text, the case box, the
// scope or the rows, and before ShowCount or FindNext use the result. The old matches go first, so
// an empty text leaves none.
void CQuorvelTools::Impl::CountMatches()
{
    m_stMatches.clear();
    if (!m_pFindBar || m_pFindEdit->text().isEmpty()) {
        return;
    }
    const Needle needle(m_pFindEdit->text(), m_pMatchCase->isChecked());
    const bool bMessageOnly = m_pScope->currentIndex() == 1;
    // A whole row also holds its kind in words, as a copy of it does.
    std::array<bool, 9> abKinds{};
    // Each kind's words are tested once here instead of once per row. Searching "warn" in whole
    // rows thus finds the warning rows even if no cell holds the word; with "Message only" the
    // entries stay false.
    for (std::size_t i = 0; i < abKinds.size(); ++i) {
        const std::string stWord = CQuorvelTools::KindWord(static_cast<int>(i));
        abKinds[i] = !bMessageOnly && needle.In(stWord.data(), stWord.size());
    }
    const int nRows = m_rDlg.m_listMessages.GetItemCount();
    for (int nRow = 0; nRow < nRows; ++nRow) {
        if (RowMatches(needle, bMessageOnly, abKinds, nRow)) {
            m_stMatches.push_back(nRow);
        }
    }
}

void CQuorvelTools::Impl::ShowCount(int nRow)
{
    if (!m_pFindBar) {
        return;
    }
    if (m_pFindEdit->text().isEmpty()) {
        m_pCount->clear();
        return;
    }
    if (m_stMatches.empty()) {
        m_pCount->setText(QStringLiteral("No matches"));
        return;
    }
    // With matches 3, 8 and 20, row 8 shows "2 of 3", while row 9 is no match and shows "3
    // matches".
    const auto it = std::lower_bound(m_stMatches.begin(), m_stMatches.end(), nRow);
    const auto nTotal = static_cast<qsizetype>(m_stMatches.size());
    if (it != m_stMatches.end() && *it == nRow) {
        m_pCount->setText(QStringLiteral("%1 of %2").arg(it - m_stMatches.begin() + 1).arg(nTotal));
    } else {
        m_pCount->setText(nTotal == 1 ? QStringLiteral("1 match")
                                      : QStringLiteral("%1 matches").arg(nTotal));
    }
}

void CQuorvelTools::Impl::SelectRow(int nRow, QAbstractItemView::ScrollHint eHint)
{
    // A row outside the list is ignored, so callers may pass a number without testing it first.
    if (!m_pList || nRow < 0 || nRow >= m_pList->model()->rowCount()) {
        return;
    }
    const QModelIndex index = m_pList->model()->index(nRow, 0);
    // Sets the current row and the selection in one step, replacing a selection of several rows.
    // The change of current row also refreshes the details through the connection made in the
    // constructor.
    m_pList->selectionModel()->setCurrentIndex(
        index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    m_pList->scrollTo(index, eHint);
}

// Returns the row gone to, or -1 when there is none. Without a bar or a text to find it just opens
// the bar. With a hidden bar it shows it and goes on at once with the matches kept from before.
int CQuorvelTools::FindNext(bool bForward)
{
    Impl& d = *m_pImpl;
    if (!d.m_pFindBar || d.m_pFindEdit->text().isEmpty()) {
        ShowFindBar();
        return -1;
    }
    if (!d.m_pFindBar->isVisible()) {
        ShowFindBar();
    }
    if (d.m_stMatches.empty()) {
        d.ShowCount(-1);
        return -1;
    }
    const QModelIndex current = d.m_pList->currentIndex();
    int nRow = -1;
    if (bForward) {
        // From -1 the first match counts as the next one. With matches 3, 8 and 20, row 8 leads to
        // 20 and row 20 round to 3; upper_bound skips the current row, so repeated calls move on.
        const int nFrom = current.isValid() ? current.row() : -1;
        const auto it = std::upper_bound(d.m_stMatches.begin(), d.m_stMatches.end(), nFrom);
        nRow = it != d.m_stMatches.end() ? *it : d.m_stMatches.front();  // wraps to the first
    } else {
        // Without a current row the search starts past the end and so finds the last match. With
        // matches 3, 8 and 20, row 8 leads back to 3 and row 3 round to 20.
        const int nFrom = current.isValid() ? current.row() : d.m_pList->model()->rowCount();
        const auto it = std::lower_bound(d.m_stMatches.begin(), d.m_stMatches.end(), nFrom);
        nRow = it != d.m_stMatches.begin() ? *(it - 1) : d.m_stMatches.back();  // wraps to the last
    }
    d.SelectRow(nRow, QAbstractItemView::PositionAtCenter);
    d.ShowCount(nRow);
    return nRow;
}

// Details ------------------------------------------------------------------------------------

void CQuorvelTools::Impl::MakeDetails()
{
    // A tool window of its own with the dialog as parent: it can be moved freely and is deleted
    // with the dialog, after which the QPointer reads null.
    m_pDetails = new QWidget(m_pWindow, Qt::Tool);
    m_pDetails->setObjectName(QStringLiteral("QuorvelDetails"));
    m_pDetails->setWindowTitle(QStringLiteral("Record details"));
    m_pDetails->setAccessibleName(QStringLiteral("Record details"));
    auto* pLayout = new QVBoxLayout(m_pDetails);
    m_pDetailsText = new QPlainTextEdit(m_pDetails);
    m_pDetailsText->setObjectName(QStringLiteral("QuorvelDetailsText"));
    m_pDetailsText->setAccessibleName(QStringLiteral("Record"));
    m_pDetailsText->setReadOnly(true);
    m_pDetailsText->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    pLayout->addWidget(m_pDetailsText);
    auto* pEscape = new QShortcut(QKeySequence(Qt::Key_Escape), m_pDetails);
    // Closing merely hides the window, as it is not set to delete itself on close. ShowDetails
    // shows the same one again, at the size and place the user gave it.
    QObject::connect(pEscape, &QShortcut::activated, m_pDetails, &QWidget::close);
    m_pDetails->resize(520, 320);
    if (m_pWindow) {
        // Beside the list's top right corner, where it hides the fewest rows.
        const QPoint corner = m_pWindow->mapToGlobal(QPoint(m_pWindow->width() - 540, 90));
        // For a window 1200 wide the left edge is 1200 - 540 = 660 and the right edge 660 + 520 =
        // 1180, which is 20 inside the window's own.
        m_pDetails->move(corner);
    }
}

// Runs when the current row changes, when the rows are replaced and when the details are shown. It
// does nothing until the details window has been made, but goes on filling it while it is hidden.
void CQuorvelTools::Impl::UpdateDetails()
{
    if (!m_pDetails || !m_pList) {
        return;
    }
    const QModelIndex current = m_pList->currentIndex();
    const std::string stText = current.isValid() ? m_rTools.DetailsText(current.row())
                                                 : std::string("No record selected.\n");
    m_pDetailsText->setPlainText(QString::fromLocal8Bit(stText));
}

void CQuorvelTools::ShowDetails()
{
    Impl& d = *m_pImpl;
    if (!d.m_pWindow) {
        return;
    }
    if (!d.m_pDetails) {
        d.MakeDetails();
    }
    // The text is filled before the window appears, so it opens on the current record.
    d.UpdateDetails();
    d.m_pDetails->show();
    d.m_pDetails->raise();
}

// Context menu, file chooser -----------------------------------------------------------------

void CQuorvelTools::Impl::ContextMenu(const QPoint& pos)
{
    if (!m_pList) {
        return;
    }
    const QModelIndex index = m_pList->indexAt(pos);
    // A click on a row outside the selection selects that row alone, so the menu acts on what was
    // clicked. A click on a selected row keeps the selection, so several rows can be copied from
    // the menu. Below the last row the index is invalid and the selection stays.
    if (index.isValid() && !m_pList->selectionModel()->isRowSelected(index.row(), QModelIndex())) {
        SelectRow(index.row(), QAbstractItemView::EnsureVisible);
    }
    const bool bRows = m_pList->selectionModel()->hasSelection();
    QMenu menu(m_pList);
    menu.setObjectName(QStringLiteral("QuorvelListMenu"));
    QAction* pCopy =
        menu.addAction(QStringLiteral("&Copy"), [this]() { m_rTools.CopyRows(false); });
    // The keys in this menu repeat those given to AddAction in the constructor; a change there has
    // to be made here too.
    pCopy->setShortcut(QKeySequence::Copy);
    pCopy->setEnabled(bRows);
    menu.addAction(QStringLiteral("Copy &message"), [this]() { m_rTools.CopyRows(true); })
        ->setEnabled(bRows);
    QAction* pDetailsAction =
        menu.addAction(QStringLiteral("&Details\u2026"), [this]() { m_rTools.ShowDetails(); });
    pDetailsAction->setShortcut(QKeySequence(Qt::ALT | Qt::Key_Return));
    pDetailsAction->setEnabled(m_pList->currentIndex().isValid());
    menu.addSeparator();
    menu.addAction(QStringLiteral("&Find\u2026"), [this]() { m_rTools.ShowFindBar(); })
        ->setShortcut(QKeySequence::Find);
    menu.addAction(QStringLiteral("&Reload"), [this]() { m_rTools.Reload(); })
        ->setShortcut(QKeySequence(Qt::Key_F5));
    QAction* pFollow = menu.addAction(QStringLiteral("F&ollow"),
                                      [this]() { m_rTools.SetFollowing(!m_bFollowing); });
    pFollow->setCheckable(true);
    pFollow->setChecked(m_bFollowing);
    pFollow->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_T));
    // The position comes in the coordinates of the viewport, not of the whole view with its
    // header, so it is the viewport that maps it. The call returns when the menu closes, which is
    // why the menu can be a local object.
    menu.exec(m_pList->viewport()->mapToGlobal(pos));
}

void CQuorvelTools::ChooseFile()
{
    Impl& d = *m_pImpl;
    if (!d.m_pWindow || !d.m_pPath) {
        return;
    }
    const QFileInfo current(d.PathText());
    // The chooser opens where the field points: for /logs/day.xml in /logs, and for a directory in
    // the directory itself. An empty field leaves the choice of directory to Qt.
    QString stDir = d.PathText().isEmpty() ? QString() : current.absolutePath();
    if (current.isDir()) {
        stDir = current.absoluteFilePath();
    }
    QFileDialog chooser(d.m_pWindow, QStringLiteral("Open log file"), stDir,
                        QStringLiteral("Day files (*.xml);;All files (*)"));
    chooser.setObjectName(QStringLiteral("QuorvelFileChooser"));
    chooser.setFileMode(QFileDialog::ExistingFile);
    chooser.setAcceptMode(QFileDialog::AcceptOpen);
    // The path field is tested again because the chooser runs its own event loop, during which the
    // widget may have gone.
    if (chooser.exec() == QDialog::Accepted && !chooser.selectedFiles().isEmpty() && d.m_pPath) {
        // As a dropped file: the path goes into the field and "Load" reads it.
        d.m_rDlg.m_editLogFile.SetWindowText(
            chooser.selectedFiles().front().toLocal8Bit().constData());
    }
}

// Reload and follow --------------------------------------------------------------------------

std::string CQuorvelTools::Impl::RowKey(int nRow) const
{
    const char* pcBytes = nullptr;
    std::size_t nBytes = 0;
    if (!QarnListRowBytes(m_rDlg.m_listMessages, nRow, pcBytes, nBytes)) {
        return std::string();
    }
    // The bytes are copied with their NULs, and the item data follows as raw memory of fixed size.
    // RowHasKey relies on this layout. An empty key stands for a row that could not be read, and
    // FindKey finds nothing for it.
    std::string stKey(pcBytes, nBytes);
    const DWORD_PTR dwData = m_rDlg.m_listMessages.GetItemData(nRow);
    stKey.append(reinterpret_cast<const char*>(&dwData), sizeof dwData);
    return stKey;
}

// Compares against a key made by RowKey without building a second string, since FindKey may ask
// this of the whole list. The sizes are compared first, so memcmp can't read past the key.
bool CQuorvelTools::Impl::RowHasKey(int nRow, const std::string& stKey) const
{
    const char* pcBytes = nullptr;
    std::size_t nBytes = 0;
    const std::size_t nData = sizeof(DWORD_PTR);
    if (!QarnListRowBytes(m_rDlg.m_listMessages, nRow, pcBytes, nBytes) ||
        nBytes + nData != stKey.size() || std::memcmp(pcBytes, stKey.data(), nBytes) != 0) {
        return false;
    }
    const DWORD_PTR dwData = m_rDlg.m_listMessages.GetItemData(nRow);
    return std::memcmp(&dwData, stKey.data() + nBytes, nData) == 0;
}

int CQuorvelTools::Impl::FindKey(const std::string& stKey, int nNear) const
{
    if (stKey.empty()) {
        return -1;
    }
    const int nRows = m_rDlg.m_listMessages.GetItemCount();
    // Outwards from where the row was: a grown file keeps its records near their places.
    const int nStart = std::clamp(nNear, 0, std::max(0, nRows - 1));
    // Takes the row itself, then the ones before and after it in turn: with 10 rows and a start at
    // 6 the order is 6, 5, 7, 4, 8, 3, 9, 2, 1, 0. Among equal records a near one thus wins. An
    // empty list skips the loop, and a record that is gone costs a pass over the list.
    for (int nStep = 0; nStart + nStep < nRows || nStart - nStep - 1 >= 0; ++nStep) {
        if (nStart + nStep < nRows && RowHasKey(nStart + nStep, stKey)) {
            return nStart + nStep;
        }
        if (nStart - nStep - 1 >= 0 && RowHasKey(nStart - nStep - 1, stKey)) {
            return nStart - nStep - 1;
        }
    }
    return -1;
}

void CQuorvelTools::Reload()
{
    Impl& d = *m_pImpl;
    // A reload asked for during a load is dropped here, whereas FileChanged remembers it for
    // later.
    if (!d.m_pList || d.m_rDlg.IsLoading()) {
        return;
    }
    // The current row and the top row are remembered by content before the load, because their
    // numbers may mean other records afterwards.
    const QModelIndex current = d.m_pList->currentIndex();
    const int nCurrent = current.isValid() ? current.row() : -1;
    const std::string stCurrent = nCurrent >= 0 ? d.RowKey(nCurrent) : std::string();
    const QModelIndex top = d.m_pList->indexAt(QPoint(1, 1));
    const int nTop = top.isValid() ? top.row() : -1;
    const std::string stTop = nTop >= 0 ? d.RowKey(nTop) : std::string();
    const int nHorizontal = d.m_pList->horizontalScrollBar()->value();

    d.m_rDlg.OnLoad();

    // The list is tested again, as it may have gone while the load ran.
    if (!d.m_pList) {
        return;
    }
    const int nNewCurrent = d.FindKey(stCurrent, nCurrent);
    if (nNewCurrent >= 0) {
        d.SelectRow(nNewCurrent, QAbstractItemView::EnsureVisible);
    }
    // The top row is put back after the current one, because SelectRow may scroll. If ten records
    // were added above, the old top row 40 is found at 50 and shown at the top again, so the view
    // seems not to move.
    const int nNewTop = d.FindKey(stTop, nTop);
    if (nNewTop >= 0) {
        d.m_pList->scrollTo(d.m_pList->model()->index(nNewTop, 0),
                            QAbstractItemView::PositionAtTop);
    }
    d.m_pList->horizontalScrollBar()->setValue(nHorizontal);
}

bool CQuorvelTools::IsFollowing() const { return m_pImpl->m_bFollowing; }

// Brings the watched paths in line with the path field. It can be called again at will, since a
// path already watched is not added twice; FollowReload does so after each read.
void CQuorvelTools::Impl::WatchFile()
{
    if (!m_pWatcher) {
        return;
    }
    const QString stPath = PathText();
    if (stPath.isEmpty()) {
        return;
    }
    const QFileInfo info(stPath);
    if (info.absoluteFilePath() != m_stFollowed) {
        // Another file was named meanwhile: it is the one followed from now on.
        if (!m_pWatcher->files().isEmpty()) {
            // The tests around these calls matter because Qt prints a warning when removePaths
            // gets an empty list.
            m_pWatcher->removePaths(m_pWatcher->files());
        }
        if (!m_pWatcher->directories().isEmpty()) {
            m_pWatcher->removePaths(m_pWatcher->directories());
        }
        m_stFollowed = info.absoluteFilePath();
        const std::string stCaption =
            std::string(FOLLOWING_CAPTION) + info.fileName().toLocal8Bit().toStdString();
        m_rDlg.SetWindowText(stCaption.c_str());
    }
    // The directory too: a day file that does not exist yet or is made again is seen.
    const QString stDir = info.absolutePath();
    if (!m_pWatcher->directories().contains(stDir)) {
        m_pWatcher->addPath(stDir);
    }
    // QFileSystemWatcher stops watching a file that is deleted or renamed. A writer that replaces
    // the file would end the watch, so the new file is added here once it exists.
    if (info.exists() && !m_pWatcher->files().contains(info.absoluteFilePath())) {
        m_pWatcher->addPath(info.absoluteFilePath());
    }
}

// Starts from a clean state in both directions: the watched paths, the retry count and the
// followed name are cleared first. Switching on without a path does nothing, while switching off
// works without one.
void CQuorvelTools::SetFollowing(bool bFollow)
{
    Impl& d = *m_pImpl;
    if (!d.m_pWatcher || (bFollow && d.PathText().isEmpty())) {
        return;  // nothing named to follow
    }
    d.m_bFollowing = bFollow;
    d.m_nFollowRetries = 0;
    if (!d.m_pWatcher->files().isEmpty()) {
        d.m_pWatcher->removePaths(d.m_pWatcher->files());
    }
    if (!d.m_pWatcher->directories().isEmpty()) {
        d.m_pWatcher->removePaths(d.m_pWatcher->directories());
    }
    d.m_stFollowed.clear();
    if (!bFollow) {
        // A wait already under way is ended, and a remembered change is forgotten, so no reload
        // comes after following was switched off.
        d.m_pFollowTimer->stop();
        d.m_bFollowPending = false;
        d.m_rDlg.SetWindowText(CAPTION);
        return;
    }
    // The watch is set before the first read is asked for, so a write between the two is still
    // noticed. FileChanged needs m_bFollowing to be true already.
    d.WatchFile();
    // Following starts from what the file holds now.
    d.FileChanged();
}

void CQuorvelTools::Impl::FileChanged()
{
    if (!m_bFollowing) {
        return;
    }
    if (m_rDlg.IsLoading()) {
        m_bFollowPending = true;  // the load's end starts the next one
        return;
    }
    // Starting a running timer begins its wait again, so a burst of changes is read once, after it
    // has calmed down.
    m_pFollowTimer->start(FOLLOW_SETTLE_MS);
}

void CQuorvelTools::Impl::FollowReload()
{
    if (!m_bFollowing || !m_pList) {
        return;
    }
    // Tested again although FileChanged did so, because a load may have begun while the timer was
    // waiting.
    if (m_rDlg.IsLoading()) {
        m_bFollowPending = true;
        return;
    }
    const QModelIndex current = m_pList->currentIndex();
    const int nCurrent = current.isValid() ? current.row() : -1;
    const std::string stCurrent = nCurrent >= 0 ? RowKey(nCurrent) : std::string();
    if (!m_rDlg.ReloadQuietly()) {
        // Caught while the writer was inserting, or gone for a moment: read it again soon.
        if (++m_nFollowRetries <= FOLLOW_RETRIES) {
            m_pFollowTimer->start(FOLLOW_RETRY_MS);
        }
        // After a failure too, since the file may have been replaced and have dropped out of the
        // watcher.
        WatchFile();
        return;
    }
    m_nFollowRetries = 0;
    WatchFile();
    if (!m_pList) {
        return;
    }
    const int nNewCurrent = FindKey(stCurrent, nCurrent);
    if (nNewCurrent >= 0) {
        // Set directly and not through SelectRow, which would also scroll to this row; the view is
        // meant to end at the newest record below.
        m_pList->selectionModel()->setCurrentIndex(
            m_pList->model()->index(nNewCurrent, 0),
            QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
    // The newest record is at the top, or at the bottom with "Start with older date/time".
    if (m_rDlg.m_checkOlderFirst.GetCheck() == 1) {
        m_pList->scrollToBottom();
    } else {
        m_pList->scrollToTop();
    }
}

// Has to be called after the list's rows were replaced. The find bar's matches are row numbers and
// the details show the current row, so both would otherwise speak of the old rows.
void CQuorvelTools::RowsChanged()
{
    Impl& d = *m_pImpl;
    if (d.m_pFindBar) {
        d.CountMatches();
        d.ShowCount(d.m_pList && d.m_pList->currentIndex().isValid()
                        ? d.m_pList->currentIndex().row()
                        : -1);
    }
    d.UpdateDetails();
    // A change that came during the load gets its reload now. It goes through the timer and not by
    // a direct call, so the load that is ending can return first. Clearing the flag before the
    // start makes one remembered change lead to one reload.
    if (d.m_bFollowing && d.m_bFollowPending) {
        d.m_bFollowPending = false;
        d.m_pFollowTimer->start(FOLLOW_SETTLE_MS);
    }
}
