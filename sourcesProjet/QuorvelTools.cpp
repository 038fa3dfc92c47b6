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
#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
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
constexpr int FOLLOW_RETRIES = 25;
constexpr int COLUMNS = 5;  // Timestamp, Message, Nb, Class, Method
constexpr const char* CAPTION = "Quorvel";
constexpr const char* FOLLOWING_CAPTION = "Quorvel \xE2\x80\x94 following ";  // em dash

// One row of the list as its cells and item data give it back.
struct RowRecord
{
    std::array<std::string, COLUMNS> stCells;  // timestamp, message, Nb, class, method
    int nCategory = -1;
    LONG lType = 0;
    LONG lThreadId = 0;
};

// Calls a function for the events of a watched object that it names.
class EventHook final : public QObject
{
public:
    EventHook(QObject* pParent, std::function<bool(QObject*, QEvent*)> fn)
        : QObject(pParent), m_fn(std::move(fn))
    {
    }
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
    void keyPressEvent(QKeyEvent* pEvent) override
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

private:
    std::function<void(bool)> m_onEnter;
    std::function<void()> m_onEscape;
};

// A text to find in the packed cells of a row. Without "match case" ASCII letters match either
// case in place; a text with other letters is compared through Qt's case folding.
class Needle
{
public:
    Needle(const QString& stText, bool bMatchCase)
        : m_stBytes(stText.toUtf8().toStdString()), m_stText(stText), m_bMatchCase(bMatchCase)
    {
        m_bAscii = std::all_of(m_stBytes.begin(), m_stBytes.end(),
                               [](char c) { return static_cast<unsigned char>(c) < 0x80; });
        for (int i = 0; i < 256; ++i) {
            m_acFold[static_cast<std::size_t>(i)] = static_cast<unsigned char>(
                (i >= 'A' && i <= 'Z') ? i - 'A' + 'a' : i);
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
        const std::size_t nNeedle = m_stBytes.size();
        if (nNeedle == 0 || nBytes < nNeedle) {
            return false;
        }
        if (m_bMatchCase) {
            return memmem(pcBytes, nBytes, m_stBytes.data(), nNeedle) != nullptr;
        }
        if (!m_bAscii) {
            return QString::fromUtf8(pcBytes, static_cast<qsizetype>(nBytes))
                .contains(m_stText, Qt::CaseInsensitive);
        }
        const auto* pc = reinterpret_cast<const unsigned char*>(pcBytes);
        const auto* pcNeedle = reinterpret_cast<const unsigned char*>(m_stFolded.data());
        const unsigned char cFirst = pcNeedle[0];
        const std::size_t nLast = nBytes - nNeedle;
        for (std::size_t i = 0; i <= nLast; ++i) {
            if (m_acFold[pc[i]] != cFirst) {
                continue;
            }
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
    std::vector<std::pair<int, int>> stRanges;
    for (const QItemSelectionRange& range : list.selectionModel()->selection()) {
        stRanges.emplace_back(range.top(), range.bottom());
    }
    std::sort(stRanges.begin(), stRanges.end());
    std::vector<int> stRows;
    int nNext = 0;
    for (const auto& [nTop, nBottom] : stRanges) {
        for (int nRow = std::max(nTop, nNext); nRow <= nBottom; ++nRow) {
            stRows.push_back(nRow);
        }
        nNext = std::max(nNext, nBottom + 1);
    }
    return stRows;
}

std::string Format(const char* pcFormat, long lValue)
{
    std::array<char, 32> pcBuffer{};
    const int n = std::snprintf(pcBuffer.data(), pcBuffer.size(), pcFormat, lValue);
    return n > 0 && static_cast<std::size_t>(n) < pcBuffer.size() ? std::string(pcBuffer.data())
                                                                    : std::string();
}

}  // namespace

struct CQuorvelTools::Impl
{
    explicit Impl(CQuorvelTools& tools, CQuorvelDlg& dialog) : self(tools), dlg(dialog) {}

    CQuorvelTools& self;
    CQuorvelDlg& dlg;
    QObject context;  // receiver of every connection: they end with this object
    QPointer<QWidget> pWindow;
    QPointer<QTreeView> pList;
    QPointer<QLineEdit> pPath;

    QPointer<QFrame> pFindBar;
    QLineEdit* pFindEdit = nullptr;
    QCheckBox* pMatchCase = nullptr;
    QComboBox* pScope = nullptr;
    QLabel* pCount = nullptr;
    std::vector<int> stMatches;  // rows that match the find bar's text, ascending

    QPointer<QWidget> pDetails;
    QPlainTextEdit* pDetailsText = nullptr;

    QFileSystemWatcher* pWatcher = nullptr;
    QTimer* pFollowTimer = nullptr;
    QAction* pFollowAction = nullptr;
    bool bFollowing = false;
    bool bFollowPending = false;
    int nFollowRetries = 0;

    bool ReadRow(int nRow, RowRecord& record) const;
    QString PathText() const { return pPath ? pPath->text() : QString(); }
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
    std::string RowKey(int nRow) const;
    int FindKey(const std::string& stKey, int nNear) const;
};

bool CQuorvelTools::Impl::ReadRow(int nRow, RowRecord& record) const
{
    const char* pcBytes = nullptr;
    std::size_t nBytes = 0;
    if (!QarnListRowBytes(dlg.m_listMessages, nRow, pcBytes, nBytes)) {
        return false;
    }
    std::size_t nAt = 0;
    for (std::string& stCell : record.stCells) {
        if (nAt < nBytes) {
            const std::size_t nLength = std::strlen(pcBytes + nAt);
            stCell.assign(pcBytes + nAt, nLength);
            nAt += nLength + 1;
        } else {
            stCell.clear();
        }
    }
    record.nCategory = dlg.m_listMessages.GetItemImage(nRow);
    const DWORD_PTR dwData = dlg.m_listMessages.GetItemData(nRow);
    record.lType = CQuorvelDlg::RecordType(dwData);
    record.lThreadId = CQuorvelDlg::RecordThreadId(dwData);
    return true;
}

QAction* CQuorvelTools::Impl::AddAction(const QString& stText, const QList<QKeySequence>& stKeys,
                                        const std::function<void()>& fn)
{
    auto* pAction = new QAction(stText, &context);
    pAction->setShortcuts(stKeys);
    pAction->setShortcutContext(Qt::WindowShortcut);
    QObject::connect(pAction, &QAction::triggered, &context, [fn]() { fn(); });
    if (pWindow) {
        pWindow->addAction(pAction);
    }
    return pAction;
}

CQuorvelTools::CQuorvelTools(CQuorvelDlg& dlg) : m_pImpl(std::make_unique<Impl>(*this, dlg))
{
    Impl& d = *m_pImpl;
    d.pWindow = QarnWidgetOf(dlg);
    d.pList = qobject_cast<QTreeView*>(QarnWidgetOf(dlg.m_listMessages));
    d.pPath = qobject_cast<QLineEdit*>(QarnWidgetOf(dlg.m_editLogFile));
    if (!d.pWindow || !d.pList) {
        return;
    }
    QarnSetAccessibleName(dlg.m_editLogFile, "Log file path");
    QarnSetAccessibleName(dlg.m_listMessages, "Messages");
    QarnSetAccessibleName(dlg.m_staticLines, "Counts");
    QarnSetRowDescription(dlg.m_listMessages, [&d](int nRow) {
        RowRecord record;
        if (!d.ReadRow(nRow, record)) {
            return std::string();
        }
        return KindWord(record.nCategory) + ", " + record.stCells[0] + ", " + record.stCells[1];
    });

    d.AddAction(QStringLiteral("Copy"), {QKeySequence::Copy}, [this]() { CopyRows(false); });
    d.AddAction(QStringLiteral("Select all"), {QKeySequence::SelectAll}, [&d]() {
        if (d.pList) {
            d.pList->selectAll();
        }
    });
    d.AddAction(QStringLiteral("Find"), {QKeySequence::Find}, [this]() { ShowFindBar(); });
    d.AddAction(QStringLiteral("Find next"), {QKeySequence(Qt::Key_F3)},
                [this]() { FindNext(true); });
    d.AddAction(QStringLiteral("Find previous"), {QKeySequence(Qt::SHIFT | Qt::Key_F3)},
                [this]() { FindNext(false); });
    d.AddAction(QStringLiteral("Details"),
                {QKeySequence(Qt::ALT | Qt::Key_Return), QKeySequence(Qt::ALT | Qt::Key_Enter)},
                [this]() { ShowDetails(); });
    d.AddAction(QStringLiteral("Reload"), {QKeySequence(Qt::Key_F5)}, [this]() { Reload(); });
    d.pFollowAction = d.AddAction(QStringLiteral("Follow"), {QKeySequence(Qt::CTRL | Qt::Key_T)},
                                  [this]() { SetFollowing(!IsFollowing()); });
    d.pFollowAction->setCheckable(false);
    d.AddAction(QStringLiteral("Open"), {QKeySequence::Open}, [this]() { ChooseFile(); });

    d.pList->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(d.pList, &QWidget::customContextMenuRequested, &d.context,
                     [&d](const QPoint& pos) { d.ContextMenu(pos); });
    QObject::connect(d.pList, &QAbstractItemView::doubleClicked, &d.context,
                     [this](const QModelIndex&) { ShowDetails(); });
    QObject::connect(d.pList->selectionModel(), &QItemSelectionModel::currentChanged, &d.context,
                     [&d]() { d.UpdateDetails(); });
    // The find bar floats over the bottom right of the list, wherever the list goes.
    d.pList->installEventFilter(new EventHook(&d.context, [&d](QObject*, QEvent* pEvent) {
        if (pEvent->type() == QEvent::Resize || pEvent->type() == QEvent::Move) {
            d.PlaceFindBar();
        }
        return false;
    }));

    d.pWatcher = new QFileSystemWatcher(&d.context);
    QObject::connect(d.pWatcher, &QFileSystemWatcher::fileChanged, &d.context,
                     [&d]() { d.FileChanged(); });
    QObject::connect(d.pWatcher, &QFileSystemWatcher::directoryChanged, &d.context,
                     [&d]() { d.FileChanged(); });
    d.pFollowTimer = new QTimer(&d.context);
    d.pFollowTimer->setSingleShot(true);
    QObject::connect(d.pFollowTimer, &QTimer::timeout, &d.context, [&d]() { d.FollowReload(); });
}

CQuorvelTools::~CQuorvelTools()
{
    // The windows are the dialog's children; those still alive go with the tools.
    delete m_pImpl->pFindBar.data();
    delete m_pImpl->pDetails.data();
}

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
            if (nCategory >= QARN_CATEGORY_INFO_0 && nCategory <= QARN_CATEGORY_INFO_0 + 5) {
                return "info level " + std::to_string(nCategory - QARN_CATEGORY_INFO_0);
            }
            return "unknown";
    }
}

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
           "\nThread id: " + Format("%ld", static_cast<long>(record.lThreadId)) +
           "\nMessage:\n" + record.stCells[1] + "\n";
}

void CQuorvelTools::CopyRows(bool bMessagesOnly)
{
    Impl& d = *m_pImpl;
    if (!d.pList) {
        return;
    }
    std::string stText;
    for (const int nRow : SelectedRows(*d.pList)) {
        stText += CopyLine(nRow, bMessagesOnly);
    }
    if (!stText.empty()) {
        QGuiApplication::clipboard()->setText(QString::fromLocal8Bit(stText));
    }
}

// Find ---------------------------------------------------------------------------------------

void CQuorvelTools::Impl::MakeFindBar()
{
    pFindBar = new QFrame(pWindow);
    pFindBar->setObjectName(QStringLiteral("QuorvelFindBar"));
    pFindBar->setAccessibleName(QStringLiteral("Find bar"));
    pFindBar->setFrameShape(QFrame::StyledPanel);
    pFindBar->setAutoFillBackground(true);
    auto* pLayout = new QHBoxLayout(pFindBar);
    pLayout->setContentsMargins(6, 3, 3, 3);
    pLayout->setSpacing(6);
    auto* pLabel = new QLabel(QStringLiteral("Find:"), pFindBar);
    pFindEdit = new FindEdit(
        pFindBar, [this](bool bForward) { self.FindNext(bForward); },
        [this]() {
            pFindBar->hide();
            if (pList) {
                pList->setFocus(Qt::OtherFocusReason);
            }
        });
    pFindEdit->setObjectName(QStringLiteral("QuorvelFindText"));
    pFindEdit->setAccessibleName(QStringLiteral("Text to find"));
    pFindEdit->setMinimumWidth(200);
    pLabel->setBuddy(pFindEdit);
    pMatchCase = new QCheckBox(QStringLiteral("Match case"), pFindBar);
    pMatchCase->setObjectName(QStringLiteral("QuorvelFindMatchCase"));
    pScope = new QComboBox(pFindBar);
    pScope->setObjectName(QStringLiteral("QuorvelFindScope"));
    pScope->setAccessibleName(QStringLiteral("Where to find"));
    pScope->addItem(QStringLiteral("Whole row"));
    pScope->addItem(QStringLiteral("Message only"));
    auto* pPrevious = new QToolButton(pFindBar);
    pPrevious->setArrowType(Qt::UpArrow);
    pPrevious->setToolTip(QStringLiteral("Previous match (Shift+F3)"));
    pPrevious->setAccessibleName(QStringLiteral("Previous match"));
    auto* pNext = new QToolButton(pFindBar);
    pNext->setArrowType(Qt::DownArrow);
    pNext->setToolTip(QStringLiteral("Next match (F3)"));
    pNext->setAccessibleName(QStringLiteral("Next match"));
    pCount = new QLabel(pFindBar);
    pCount->setObjectName(QStringLiteral("QuorvelFindCount"));
    pCount->setMinimumWidth(pCount->fontMetrics().horizontalAdvance(QStringLiteral("0000000 of 0000000")));
    auto* pClose = new QToolButton(pFindBar);
    pClose->setText(QStringLiteral("\u00D7"));
    pClose->setToolTip(QStringLiteral("Close (Escape)"));
    pClose->setAccessibleName(QStringLiteral("Close the find bar"));
    for (QWidget* pWidget : std::initializer_list<QWidget*>{pLabel, pFindEdit, pMatchCase, pScope,
                                                            pPrevious, pNext, pCount, pClose}) {
        pLayout->addWidget(pWidget);
    }
    // The dialog's "Load" stays the default button: the bar's buttons never take Enter.
    for (QToolButton* pButton : {pPrevious, pNext, pClose}) {
        pButton->setFocusPolicy(Qt::TabFocus);
    }
    QObject::connect(pFindEdit, &QLineEdit::textChanged, &context, [this]() {
        CountMatches();
        // As the text grows, the view goes to the first match from the current row on.
        if (!stMatches.empty()) {
            const QModelIndex current = pList ? pList->currentIndex() : QModelIndex();
            const int nFrom = current.isValid() ? current.row() : 0;
            const auto it = std::lower_bound(stMatches.begin(), stMatches.end(), nFrom);
            SelectRow(it != stMatches.end() ? *it : stMatches.front(),
                      QAbstractItemView::PositionAtCenter);
        }
        ShowCount(pList && pList->currentIndex().isValid() ? pList->currentIndex().row() : -1);
    });
    QObject::connect(pMatchCase, &QCheckBox::toggled, &context, [this]() {
        CountMatches();
        ShowCount(pList && pList->currentIndex().isValid() ? pList->currentIndex().row() : -1);
    });
    QObject::connect(pScope, &QComboBox::currentIndexChanged, &context, [this]() {
        CountMatches();
        ShowCount(pList && pList->currentIndex().isValid() ? pList->currentIndex().row() : -1);
    });
    QObject::connect(pPrevious, &QToolButton::clicked, &context, [this]() { self.FindNext(false); });
    QObject::connect(pNext, &QToolButton::clicked, &context, [this]() { self.FindNext(true); });
    QObject::connect(pClose, &QToolButton::clicked, &context, [this]() {
        pFindBar->hide();
        if (pList) {
            pList->setFocus(Qt::OtherFocusReason);
        }
    });
    pFindBar->adjustSize();
}

void CQuorvelTools::Impl::PlaceFindBar()
{
    if (!pFindBar || !pList) {
        return;
    }
    const QRect rList = pList->geometry();
    const QSize size = pFindBar->sizeHint();
    const int nWidth = std::min(size.width(), std::max(0, rList.width() - 4));
    pFindBar->setGeometry(std::max(rList.left() + 2, rList.right() - 2 - nWidth + 1),
                          rList.bottom() - 2 - size.height() + 1 -
                              (pList->horizontalScrollBar()->isVisible()
                                   ? pList->horizontalScrollBar()->height()
                                   : 0),
                          nWidth, size.height());
    pFindBar->raise();
}

void CQuorvelTools::ShowFindBar()
{
    Impl& d = *m_pImpl;
    if (!d.pWindow) {
        return;
    }
    if (!d.pFindBar) {
        d.MakeFindBar();
    }
    d.PlaceFindBar();
    d.pFindBar->show();
    d.pFindBar->raise();
    d.pFindEdit->setFocus(Qt::ShortcutFocusReason);
    d.pFindEdit->selectAll();
}

bool CQuorvelTools::Impl::RowMatches(const Needle& needle, bool bMessageOnly,
                                     const std::array<bool, 9>& abKinds, int nRow) const
{
    const char* pcBytes = nullptr;
    std::size_t nBytes = 0;
    if (!QarnListRowBytes(dlg.m_listMessages, nRow, pcBytes, nBytes) || nBytes == 0) {
        return false;
    }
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
    const int nCategory = dlg.m_listMessages.GetItemImage(nRow);
    return nCategory >= 0 && nCategory < static_cast<int>(abKinds.size()) &&
           abKinds[static_cast<std::size_t>(nCategory)];
}

void CQuorvelTools::Impl::CountMatches()
{
    stMatches.clear();
    if (!pFindBar || pFindEdit->text().isEmpty()) {
        return;
    }
    const Needle needle(pFindEdit->text(), pMatchCase->isChecked());
    const bool bMessageOnly = pScope->currentIndex() == 1;
    // A whole row also holds its kind in words, as a copy of it does.
    std::array<bool, 9> abKinds{};
    for (std::size_t i = 0; i < abKinds.size(); ++i) {
        const std::string stWord = CQuorvelTools::KindWord(static_cast<int>(i));
        abKinds[i] = !bMessageOnly && needle.In(stWord.data(), stWord.size());
    }
    const int nRows = dlg.m_listMessages.GetItemCount();
    for (int nRow = 0; nRow < nRows; ++nRow) {
        if (RowMatches(needle, bMessageOnly, abKinds, nRow)) {
            stMatches.push_back(nRow);
        }
    }
}

void CQuorvelTools::Impl::ShowCount(int nRow)
{
    if (!pFindBar) {
        return;
    }
    if (pFindEdit->text().isEmpty()) {
        pCount->clear();
        return;
    }
    if (stMatches.empty()) {
        pCount->setText(QStringLiteral("No matches"));
        return;
    }
    const auto it = std::lower_bound(stMatches.begin(), stMatches.end(), nRow);
    const auto nTotal = static_cast<qsizetype>(stMatches.size());
    if (it != stMatches.end() && *it == nRow) {
        pCount->setText(QStringLiteral("%1 of %2").arg(it - stMatches.begin() + 1).arg(nTotal));
    } else {
        pCount->setText(nTotal == 1 ? QStringLiteral("1 match")
                                    : QStringLiteral("%1 matches").arg(nTotal));
    }
}

void CQuorvelTools::Impl::SelectRow(int nRow, QAbstractItemView::ScrollHint eHint)
{
    if (!pList || nRow < 0 || nRow >= pList->model()->rowCount()) {
        return;
    }
    const QModelIndex index = pList->model()->index(nRow, 0);
    pList->selectionModel()->setCurrentIndex(
        index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    pList->scrollTo(index, eHint);
}

int CQuorvelTools::FindNext(bool bForward)
{
    Impl& d = *m_pImpl;
    if (!d.pFindBar || d.pFindEdit->text().isEmpty()) {
        ShowFindBar();
        return -1;
    }
    if (!d.pFindBar->isVisible()) {
        ShowFindBar();
    }
    if (d.stMatches.empty()) {
        d.ShowCount(-1);
        return -1;
    }
    const QModelIndex current = d.pList->currentIndex();
    int nRow = -1;
    if (bForward) {
        const int nFrom = current.isValid() ? current.row() : -1;
        const auto it = std::upper_bound(d.stMatches.begin(), d.stMatches.end(), nFrom);
        nRow = it != d.stMatches.end() ? *it : d.stMatches.front();  // wraps to the first
    } else {
        const int nFrom = current.isValid() ? current.row() : d.pList->model()->rowCount();
        const auto it = std::lower_bound(d.stMatches.begin(), d.stMatches.end(), nFrom);
        nRow = it != d.stMatches.begin() ? *(it - 1) : d.stMatches.back();  // wraps to the last
    }
    d.SelectRow(nRow, QAbstractItemView::PositionAtCenter);
    d.ShowCount(nRow);
    return nRow;
}

// Details ------------------------------------------------------------------------------------

void CQuorvelTools::Impl::MakeDetails()
{
    pDetails = new QWidget(pWindow, Qt::Tool);
    pDetails->setObjectName(QStringLiteral("QuorvelDetails"));
    pDetails->setWindowTitle(QStringLiteral("Record details"));
    pDetails->setAccessibleName(QStringLiteral("Record details"));
    auto* pLayout = new QVBoxLayout(pDetails);
    pDetailsText = new QPlainTextEdit(pDetails);
    pDetailsText->setObjectName(QStringLiteral("QuorvelDetailsText"));
    pDetailsText->setAccessibleName(QStringLiteral("Record"));
    pDetailsText->setReadOnly(true);
    pDetailsText->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    pLayout->addWidget(pDetailsText);
    auto* pEscape = new QShortcut(QKeySequence(Qt::Key_Escape), pDetails);
    QObject::connect(pEscape, &QShortcut::activated, pDetails, &QWidget::close);
    pDetails->resize(520, 320);
    if (pWindow) {
        // Beside the list's top right corner, where it hides the fewest rows.
        const QPoint corner = pWindow->mapToGlobal(QPoint(pWindow->width() - 540, 90));
        pDetails->move(corner);
    }
}

void CQuorvelTools::Impl::UpdateDetails()
{
    if (!pDetails || !pList) {
        return;
    }
    const QModelIndex current = pList->currentIndex();
    const std::string stText =
        current.isValid() ? self.DetailsText(current.row()) : std::string("No record selected.\n");
    pDetailsText->setPlainText(QString::fromLocal8Bit(stText));
}

void CQuorvelTools::ShowDetails()
{
    Impl& d = *m_pImpl;
    if (!d.pWindow) {
        return;
    }
    if (!d.pDetails) {
        d.MakeDetails();
    }
    d.UpdateDetails();
    d.pDetails->show();
    d.pDetails->raise();
}

// Context menu, file chooser -----------------------------------------------------------------

void CQuorvelTools::Impl::ContextMenu(const QPoint& pos)
{
    if (!pList) {
        return;
    }
    const QModelIndex index = pList->indexAt(pos);
    if (index.isValid() && !pList->selectionModel()->isRowSelected(index.row(), QModelIndex())) {
        SelectRow(index.row(), QAbstractItemView::EnsureVisible);
    }
    const bool bRows = pList->selectionModel()->hasSelection();
    QMenu menu(pList);
    menu.setObjectName(QStringLiteral("QuorvelListMenu"));
    QAction* pCopy = menu.addAction(QStringLiteral("&Copy"), [this]() { self.CopyRows(false); });
    pCopy->setShortcut(QKeySequence::Copy);
    pCopy->setEnabled(bRows);
    menu.addAction(QStringLiteral("Copy &message"), [this]() { self.CopyRows(true); })
        ->setEnabled(bRows);
    QAction* pDetailsAction =
        menu.addAction(QStringLiteral("&Details\u2026"), [this]() { self.ShowDetails(); });
    pDetailsAction->setShortcut(QKeySequence(Qt::ALT | Qt::Key_Return));
    pDetailsAction->setEnabled(pList->currentIndex().isValid());
    menu.addSeparator();
    menu.addAction(QStringLiteral("&Find\u2026"), [this]() { self.ShowFindBar(); })
        ->setShortcut(QKeySequence::Find);
    menu.addAction(QStringLiteral("&Reload"), [this]() { self.Reload(); })
        ->setShortcut(QKeySequence(Qt::Key_F5));
    QAction* pFollow =
        menu.addAction(QStringLiteral("F&ollow"), [this]() { self.SetFollowing(!bFollowing); });
    pFollow->setCheckable(true);
    pFollow->setChecked(bFollowing);
    pFollow->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_T));
    menu.exec(pList->viewport()->mapToGlobal(pos));
}

void CQuorvelTools::ChooseFile()
{
    Impl& d = *m_pImpl;
    if (!d.pWindow || !d.pPath) {
        return;
    }
    const QFileInfo current(d.PathText());
    QString stDir = d.PathText().isEmpty() ? QString() : current.absolutePath();
    if (current.isDir()) {
        stDir = current.absoluteFilePath();
    }
    QFileDialog chooser(d.pWindow, QStringLiteral("Open log file"), stDir,
                        QStringLiteral("Day files (*.xml);;All files (*)"));
    chooser.setObjectName(QStringLiteral("QuorvelFileChooser"));
    chooser.setFileMode(QFileDialog::ExistingFile);
    chooser.setAcceptMode(QFileDialog::AcceptOpen);
    if (chooser.exec() == QDialog::Accepted && !chooser.selectedFiles().isEmpty() && d.pPath) {
        // As a dropped file: the path goes into the field and "Load" reads it.
        d.dlg.m_editLogFile.SetWindowText(chooser.selectedFiles().front().toLocal8Bit().constData());
    }
}

// Reload and follow --------------------------------------------------------------------------

std::string CQuorvelTools::Impl::RowKey(int nRow) const
{
    const char* pcBytes = nullptr;
    std::size_t nBytes = 0;
    if (!QarnListRowBytes(dlg.m_listMessages, nRow, pcBytes, nBytes)) {
        return std::string();
    }
    std::string stKey(pcBytes, nBytes);
    const DWORD_PTR dwData = dlg.m_listMessages.GetItemData(nRow);
    stKey.append(reinterpret_cast<const char*>(&dwData), sizeof dwData);
    return stKey;
}

int CQuorvelTools::Impl::FindKey(const std::string& stKey, int nNear) const
{
    if (stKey.empty()) {
        return -1;
    }
    const int nRows = dlg.m_listMessages.GetItemCount();
    // Outwards from where the row was: a grown file keeps its records near their places.
    const int nStart = std::clamp(nNear, 0, std::max(0, nRows - 1));
    for (int nStep = 0; nStep < nRows; ++nStep) {
        for (const int nRow : {nStart + nStep, nStart - nStep - 1}) {
            if (nRow >= 0 && nRow < nRows && RowKey(nRow) == stKey) {
                return nRow;
            }
        }
        if (nStart + nStep >= nRows && nStart - nStep - 1 < 0) {
            break;
        }
    }
    return -1;
}

void CQuorvelTools::Reload()
{
    Impl& d = *m_pImpl;
    if (!d.pList || d.dlg.IsLoading()) {
        return;
    }
    const QModelIndex current = d.pList->currentIndex();
    const int nCurrent = current.isValid() ? current.row() : -1;
    const std::string stCurrent = nCurrent >= 0 ? d.RowKey(nCurrent) : std::string();
    const QModelIndex top = d.pList->indexAt(QPoint(1, 1));
    const int nTop = top.isValid() ? top.row() : -1;
    const std::string stTop = nTop >= 0 ? d.RowKey(nTop) : std::string();
    const int nHorizontal = d.pList->horizontalScrollBar()->value();

    d.dlg.OnLoad();

    if (!d.pList) {
        return;
    }
    const int nNewCurrent = d.FindKey(stCurrent, nCurrent);
    if (nNewCurrent >= 0) {
        d.SelectRow(nNewCurrent, QAbstractItemView::EnsureVisible);
    }
    const int nNewTop = d.FindKey(stTop, nTop);
    if (nNewTop >= 0) {
        d.pList->scrollTo(d.pList->model()->index(nNewTop, 0), QAbstractItemView::PositionAtTop);
    }
    d.pList->horizontalScrollBar()->setValue(nHorizontal);
}

bool CQuorvelTools::IsFollowing() const { return m_pImpl->bFollowing; }

void CQuorvelTools::Impl::WatchFile()
{
    if (!pWatcher) {
        return;
    }
    const QString stPath = PathText();
    if (stPath.isEmpty()) {
        return;
    }
    const QFileInfo info(stPath);
    // The directory too: a day file that does not exist yet or is made again is seen.
    const QString stDir = info.absolutePath();
    if (!pWatcher->directories().contains(stDir)) {
        pWatcher->addPath(stDir);
    }
    if (info.exists() && !pWatcher->files().contains(info.absoluteFilePath())) {
        pWatcher->addPath(info.absoluteFilePath());
    }
}

void CQuorvelTools::SetFollowing(bool bFollow)
{
    Impl& d = *m_pImpl;
    if (!d.pWatcher || (bFollow && d.PathText().isEmpty())) {
        return;  // nothing named to follow
    }
    d.bFollowing = bFollow;
    d.nFollowRetries = 0;
    if (!d.pWatcher->files().isEmpty()) {
        d.pWatcher->removePaths(d.pWatcher->files());
    }
    if (!d.pWatcher->directories().isEmpty()) {
        d.pWatcher->removePaths(d.pWatcher->directories());
    }
    if (!bFollow) {
        d.pFollowTimer->stop();
        d.bFollowPending = false;
        d.dlg.SetWindowText(CAPTION);
        return;
    }
    const std::string stCaption =
        std::string(FOLLOWING_CAPTION) + QFileInfo(d.PathText()).fileName().toLocal8Bit().toStdString();
    d.dlg.SetWindowText(stCaption.c_str());
    d.WatchFile();
    // Following starts from what the file holds now.
    d.FileChanged();
}

void CQuorvelTools::Impl::FileChanged()
{
    if (!bFollowing) {
        return;
    }
    if (dlg.IsLoading()) {
        bFollowPending = true;  // the load's end starts the next one
        return;
    }
    pFollowTimer->start(FOLLOW_SETTLE_MS);
}

void CQuorvelTools::Impl::FollowReload()
{
    if (!bFollowing || !pList) {
        return;
    }
    if (dlg.IsLoading()) {
        bFollowPending = true;
        return;
    }
    const QModelIndex current = pList->currentIndex();
    const int nCurrent = current.isValid() ? current.row() : -1;
    const std::string stCurrent = nCurrent >= 0 ? RowKey(nCurrent) : std::string();
    if (!dlg.ReloadQuietly()) {
        // Caught while the writer was inserting, or gone for a moment: read it again soon.
        if (++nFollowRetries <= FOLLOW_RETRIES) {
            pFollowTimer->start(FOLLOW_RETRY_MS);
        }
        WatchFile();
        return;
    }
    nFollowRetries = 0;
    WatchFile();
    if (!pList) {
        return;
    }
    const int nNewCurrent = FindKey(stCurrent, nCurrent);
    if (nNewCurrent >= 0) {
        pList->selectionModel()->setCurrentIndex(
            pList->model()->index(nNewCurrent, 0),
            QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
    // The newest record is at the top, or at the bottom with "Start with older date/time".
    if (dlg.m_checkOlderFirst.GetCheck() == 1) {
        pList->scrollToBottom();
    } else {
        pList->scrollToTop();
    }
}

void CQuorvelTools::RowsChanged()
{
    Impl& d = *m_pImpl;
    if (d.pFindBar) {
        d.CountMatches();
        d.ShowCount(d.pList && d.pList->currentIndex().isValid() ? d.pList->currentIndex().row()
                                                                 : -1);
    }
    d.UpdateDetails();
    if (d.bFollowing && d.bFollowPending) {
        d.bFollowPending = false;
        d.pFollowTimer->start(FOLLOW_SETTLE_MS);
    }
}
