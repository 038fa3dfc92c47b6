// CQuorvelFollower: reload and follow.
#include "QuorvelFollower.h"

#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <algorithm>

#include "QarnMfcWidgets.h"

namespace {

constexpr int FOLLOW_SETTLE_MS = 40;  // changes closer together than this are one reload
constexpr int FOLLOW_RETRY_MS = 200;  // a file caught half written is read again after this
constexpr int FOLLOW_RETRIES = 25;
constexpr const char* CAPTION = "Quorvel";
constexpr const char* FOLLOWING_CAPTION = "Quorvel \xE2\x80\x94 following ";  // em dash
// Room between the button of new rows, the note and the status line, in pixels.
constexpr int NEW_BUTTON_GAP = 8;

}  // namespace

CQuorvelFollower::CQuorvelFollower(CQuorvelToolContext& rContext) : m_rContext(rContext)
{
    if (!m_rContext.IsReady()) {
        return;
    }
    QObject* pReceiver = m_rContext.Receiver();
    m_pWatcher = new QFileSystemWatcher(pReceiver);
    QObject::connect(m_pWatcher, &QFileSystemWatcher::fileChanged, pReceiver,
                     [this]() { FileChanged(); });
    QObject::connect(m_pWatcher, &QFileSystemWatcher::directoryChanged, pReceiver,
                     [this]() { FileChanged(); });
    m_pTimer = new QTimer(pReceiver);
    m_pTimer->setSingleShot(true);
    QObject::connect(m_pTimer, &QTimer::timeout, pReceiver, [this]() { FollowReload(); });

    m_pNewButton = new QToolButton(m_rContext.Window());
    m_pNewButton->setObjectName(QStringLiteral("QuorvelNewRows"));
    m_pNewButton->setAutoRaise(true);
    m_pNewButton->setFocusPolicy(Qt::NoFocus);  // the keys stay with the list
    m_pNewButton->setToolTip(QStringLiteral("Go to the newest rows"));
    m_pNewButton->setStyleSheet(QStringLiteral("QToolButton { font-weight: bold; }"));
    m_pNewButton->hide();
    QObject::connect(m_pNewButton, &QToolButton::clicked, pReceiver, [this]() { GoToNewest(); });
    m_pNote = new QLabel(m_rContext.Window());
    m_pNote->setObjectName(QStringLiteral("QuorvelFollowNote"));
    m_pNote->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_pNote->hide();
    QTableView* pList = m_rContext.List();
    // Back at the newest end, by the wheel, the bar or a key, the new rows have been seen.
    QObject::connect(pList->verticalScrollBar(), &QScrollBar::valueChanged, pReceiver, [this](int) {
        if (m_nNew > 0 && !m_bReadingAdded && IsAtNewest()) {
            CountNew(0);
        }
    });
    pList->installEventFilter(new CQuorvelEventHook(pReceiver, [this](QObject*, QEvent* pEvent) {
        if (pEvent->type() == QEvent::KeyPress && m_nNew > 0) {
            const int nKey = static_cast<QKeyEvent*>(pEvent)->key();
            if (nKey == (m_rContext.Host().IsNewestLast() ? Qt::Key_End : Qt::Key_Home)) {
                CountNew(0);  // the list goes there itself
            }
        }
        return false;
    }));
}

bool CQuorvelFollower::IsAtNewest() const
{
    const QTableView* pList = m_rContext.List();
    if (pList == nullptr) {
        return true;
    }
    const QScrollBar* pBar = pList->verticalScrollBar();
    return m_rContext.Host().IsNewestLast() ? pBar->value() == pBar->maximum()
                                            : pBar->value() == pBar->minimum();
}

void CQuorvelFollower::CountNew(int nAdded)
{
    m_nNew = nAdded == 0 ? 0 : m_nNew + nAdded;
    if (!m_pNewButton) {
        return;
    }
    if (m_nNew == 0) {
        m_pNewButton->hide();
        return;
    }
    m_pNewButton->setText(QStringLiteral("%1 new").arg(m_nNew));
    m_pNewButton->setAccessibleName(QStringLiteral("%1 new rows, go to the newest").arg(m_nNew));
    PlaceNewButton();
    m_pNewButton->show();
    m_pNewButton->raise();
}

void CQuorvelFollower::PlaceNewButton()
{
    const QWidget* pStatus = QarnWidgetOf(m_rContext.Host().StatusLine());
    if (pStatus == nullptr) {
        return;
    }
    // Just left of the status line, in the row of the check boxes.
    const QRect rStatus = pStatus->geometry();
    const QSize size = m_pNewButton->sizeHint();
    const int nHeight = std::max(rStatus.height(), size.height());
    m_pNewButton->setGeometry(std::max(0, rStatus.left() - NEW_BUTTON_GAP - size.width()),
                              rStatus.top() + (rStatus.height() - nHeight) / 2, size.width(),
                              nHeight);
}

void CQuorvelFollower::SetNote(const QString& stNote)
{
    if (!m_pNote) {
        return;
    }
    m_pNote->setToolTip(stNote);
    m_pNote->setAccessibleName(stNote);
    if (stNote.isEmpty()) {
        m_pNote->hide();
        return;
    }
    const QWidget* pStatus = QarnWidgetOf(m_rContext.Host().StatusLine());
    const QWidget* pLevel = QarnWidgetOf(m_rContext.Host().LevelList());
    if (pStatus == nullptr) {
        return;
    }
    // Between the level list and the status line, left of the button of new rows.
    const QRect rStatus = pStatus->geometry();
    const int nRight = (m_pNewButton && !m_pNewButton->isHidden() ? m_pNewButton->geometry().left()
                                                                  : rStatus.left()) -
                       NEW_BUTTON_GAP;
    const int nLeft = pLevel != nullptr ? pLevel->geometry().right() + 1 + NEW_BUTTON_GAP : 0;
    const int nWidth = std::max(0, nRight - nLeft);
    const int nHeight = std::max(rStatus.height(), QFontMetrics(m_pNote->font()).height());
    m_pNote->setGeometry(nLeft, rStatus.top() + (rStatus.height() - nHeight) / 2, nWidth, nHeight);
    m_pNote->setText(QFontMetrics(m_pNote->font()).elidedText(stNote, Qt::ElideRight, nWidth));
    m_pNote->show();
}

QDateTime CQuorvelFollower::LastWritten() const
{
    QStringList stFollowed;
    if (m_stMerged.empty()) {
        stFollowed.push_back(m_stFollowed);
    }
    for (const std::string& stFile : m_stMerged) {
        stFollowed.push_back(QString::fromLocal8Bit(stFile.c_str()));
    }
    QDateTime latest;
    for (const QString& stFile : stFollowed) {
        const QFileInfo file(stFile);
        if (file.exists() && (!latest.isValid() || file.lastModified() > latest)) {
            latest = file.lastModified();
        }
    }
    return latest;
}

void CQuorvelFollower::FindNextDays()
{
    m_stNextDays.clear();
    CQuorvelRows& rHost = m_rContext.Host();
    if (m_stFollowed.isEmpty() || (rHost.IsMergedView() && !rHost.IsDayView())) {
        return;
    }
    // What the path field names goes on to the same kind of file; in a day view the next day
    // starts with either of its files.
    const std::vector<std::string> stLoads =
        rHost.NextDayFiles(m_stFollowed.toLocal8Bit().toStdString());
    std::vector<std::string> stFollowed = m_stMerged;
    if (stFollowed.empty()) {
        stFollowed.push_back(m_stFollowed.toLocal8Bit().toStdString());
    }
    const QDateTime written = LastWritten();
    for (const std::string& stFile : stFollowed) {
        const std::vector<std::string> stStarts = rHost.NextDayFiles(stFile);
        for (std::size_t n = 0; n < stStarts.size() && n < stLoads.size(); ++n) {
            const QFileInfo next(QString::fromLocal8Bit(stStarts[n].c_str()));
            // Written since the followed files were: that day runs already and was chosen away
            // from.
            if (next.exists() && written.isValid() && next.lastModified() >= written) {
                continue;
            }
            m_stNextDays.push_back(
                {next.absoluteFilePath(),
                 QFileInfo(QString::fromLocal8Bit(stLoads[n].c_str())).absoluteFilePath()});
            // A file of last month is written again in place: its own watch sees that.
            if (next.exists() && !m_pWatcher->files().contains(next.absoluteFilePath())) {
                m_pWatcher->addPath(next.absoluteFilePath());
            }
        }
    }
}

bool CQuorvelFollower::MoveToNextDay()
{
    CQuorvelRows& rHost = m_rContext.Host();
    if (rHost.IsMergedView() && !rHost.IsDayView()) {
        return false;
    }
    const QDateTime written = LastWritten();
    // A copy: the watch of the new day finds its next days anew.
    const std::vector<NextDay> stNextDays = m_stNextDays;
    for (const NextDay& stNext : stNextDays) {
        const QFileInfo next(stNext.stStarts);
        if (!next.isFile() || next.isSymLink() ||
            (written.isValid() && next.lastModified() < written)) {
            continue;
        }
        const QByteArray stLoads = stNext.stLoads.toLocal8Bit();
        m_bFollowLoad = true;
        bool bLoaded = false;
        if (rHost.IsDayView()) {
            bLoaded = rHost.LoadDayQuietly(stLoads.toStdString());
        } else {
            rHost.PathField().SetWindowText(stLoads.constData());
            bLoaded = rHost.LoadRowsQuietly();
        }
        m_bFollowLoad = false;
        // The new day's file is the one followed now, its next day the one waited for.
        WatchFile();
        SetNote(QStringLiteral("Following moved to %1 (a new day)")
                    .arg(QFileInfo(stNext.stLoads).fileName()));
        if (!bLoaded) {
            // Just made, not yet a whole document: read again soon.
            m_nRetries = 1;
            m_pTimer->start(FOLLOW_RETRY_MS);
        } else if (QTableView* pList = m_rContext.List()) {
            if (rHost.IsNewestLast()) {
                pList->scrollToBottom();
            } else {
                pList->scrollToTop();
            }
        }
        return true;
    }
    return false;
}

void CQuorvelFollower::GoToNewest()
{
    QTableView* pList = m_rContext.List();
    const int nRows = m_rContext.RowCount();
    if (pList != nullptr && nRows > 0) {
        const bool bNewestLast = m_rContext.Host().IsNewestLast();
        m_rContext.SelectRow(bNewestLast ? nRows - 1 : 0, QAbstractItemView::EnsureVisible);
        if (bNewestLast) {
            pList->scrollToBottom();
        } else {
            pList->scrollToTop();
        }
    }
    CountNew(0);
}

int CQuorvelFollower::FindRecord(const CQuorvelRow& key, int nNear) const
{
    if (key.stCells.empty()) {
        return -1;
    }
    const int nRows = m_rContext.RowCount();
    CQuorvelRow row;
    const auto isKey = [&](int nRow) {
        return m_rContext.ReadRow(nRow, row) && QuorvelSameRecord(row, key);
    };
    // Outwards from where the row was: a grown file keeps its records near their places.
    const int nStart = std::clamp(nNear, 0, std::max(0, nRows - 1));
    for (int nStep = 0; nStart + nStep < nRows || nStart - nStep - 1 >= 0; ++nStep) {
        if (nStart + nStep < nRows && isKey(nStart + nStep)) {
            return nStart + nStep;
        }
        if (nStart - nStep - 1 >= 0 && isKey(nStart - nStep - 1)) {
            return nStart - nStep - 1;
        }
    }
    return -1;
}

void CQuorvelFollower::Reload()
{
    QTableView* pList = m_rContext.List();
    if (pList == nullptr || m_rContext.Host().IsLoading()) {
        return;
    }
    const int nCurrent = m_rContext.CurrentRow();
    CQuorvelRow current;
    if (nCurrent < 0 || !m_rContext.ReadRow(nCurrent, current)) {
        current.stCells.clear();
    }
    const int nTop = m_rContext.ListRow(pList->indexAt(QPoint(1, 1)));
    CQuorvelRow topRow;
    if (nTop < 0 || !m_rContext.ReadRow(nTop, topRow)) {
        topRow.stCells.clear();
    }
    const int nHorizontal = pList->horizontalScrollBar()->value();

    if (!m_rContext.Host().ReloadRows()) {
        return;  // cancelled: nothing changed
    }

    pList = m_rContext.List();
    if (pList == nullptr) {
        return;
    }
    const int nNewCurrent = FindRecord(current, nCurrent);
    if (nNewCurrent >= 0) {
        m_rContext.SelectRow(nNewCurrent, QAbstractItemView::EnsureVisible);
    }
    const int nNewTop = FindRecord(topRow, nTop);
    if (nNewTop >= 0) {
        pList->scrollTo(m_rContext.ViewIndex(nNewTop), QAbstractItemView::PositionAtTop);
    }
    pList->horizontalScrollBar()->setValue(nHorizontal);
}

void CQuorvelFollower::Unwatch()
{
    if (!m_pWatcher->files().isEmpty()) {
        m_pWatcher->removePaths(m_pWatcher->files());
    }
    if (!m_pWatcher->directories().isEmpty()) {
        m_pWatcher->removePaths(m_pWatcher->directories());
    }
}

void CQuorvelFollower::WatchFile()
{
    if (m_pWatcher == nullptr) {
        return;
    }
    const QString stPath = m_rContext.PathText();
    if (stPath.isEmpty()) {
        return;
    }
    const QFileInfo info(stPath);
    const std::vector<std::string> stMerged = m_rContext.Host().MergedFiles();
    if (info.absoluteFilePath() != m_stFollowed || stMerged != m_stMerged) {
        // Another file was named meanwhile: it is the one followed from now on.
        Unwatch();
        m_stFollowed = info.absoluteFilePath();
        m_stMerged = stMerged;
        const std::string stCaption =
            std::string(FOLLOWING_CAPTION) + info.fileName().toLocal8Bit().toStdString();
        m_rContext.Host().HostWindow().SetWindowText(stCaption.c_str());
        FindNextDays();
    }
    // The directory too: a day file that does not exist yet or is made again is seen.
    const QString stDir = info.absolutePath();
    if (!m_pWatcher->directories().contains(stDir)) {
        m_pWatcher->addPath(stDir);
    }
    if (info.exists() && !m_pWatcher->files().contains(info.absoluteFilePath())) {
        m_pWatcher->addPath(info.absoluteFilePath());
    }
    // A merged view is loaded again whole when any of its files changes.
    for (const std::string& stFile : m_stMerged) {
        const QFileInfo file(QString::fromLocal8Bit(stFile.c_str()));
        if (!m_pWatcher->directories().contains(file.absolutePath())) {
            m_pWatcher->addPath(file.absolutePath());
        }
        if (file.exists() && !m_pWatcher->files().contains(file.absoluteFilePath())) {
            m_pWatcher->addPath(file.absoluteFilePath());
        }
    }
}

void CQuorvelFollower::SetFollowing(bool bFollow)
{
    if (m_pWatcher == nullptr || (bFollow && m_rContext.PathText().isEmpty())) {
        return;  // nothing named to follow
    }
    m_bFollowing = bFollow;
    m_nRetries = 0;
    Unwatch();
    m_stFollowed.clear();
    if (!bFollow) {
        m_pTimer->stop();
        m_bPending = false;
        CountNew(0);
        SetNote(QString());
        m_stNextDays.clear();
        m_stMerged.clear();
        m_rContext.Host().HostWindow().SetWindowText(CAPTION);
        return;
    }
    WatchFile();
    // Following starts from what the file holds now.
    FileChanged();
}

void CQuorvelFollower::FileChanged()
{
    if (!m_bFollowing) {
        return;
    }
    if (m_rContext.Host().IsLoading()) {
        m_bPending = true;  // the load's end starts the next one
        return;
    }
    m_pTimer->start(FOLLOW_SETTLE_MS);
}

void CQuorvelFollower::FollowReload()
{
    if (!m_bFollowing || m_rContext.List() == nullptr) {
        return;
    }
    if (m_rContext.Host().IsLoading()) {
        m_bPending = true;
        return;
    }
    if (MoveToNextDay() || ReadAddedRows()) {
        return;
    }
    const int nCurrent = m_rContext.CurrentRow();
    CQuorvelRow current;
    if (nCurrent < 0 || !m_rContext.ReadRow(nCurrent, current)) {
        current.stCells.clear();
    }
    m_bFollowLoad = true;
    const bool bLoaded = m_rContext.Host().LoadRowsQuietly();
    m_bFollowLoad = false;
    if (!bLoaded) {
        // Caught while the writer was inserting, or gone for a moment: read it again soon.
        if (++m_nRetries <= FOLLOW_RETRIES) {
            m_pTimer->start(FOLLOW_RETRY_MS);
        }
        WatchFile();
        return;
    }
    m_nRetries = 0;
    WatchFile();
    QTableView* pList = m_rContext.List();
    if (pList == nullptr) {
        return;
    }
    const int nNewCurrent = FindRecord(current, nCurrent);
    if (nNewCurrent >= 0) {
        pList->selectionModel()->setCurrentIndex(
            m_rContext.ViewIndex(nNewCurrent),
            QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
    // The newest record is at the top, or at the bottom with "Start with older date/time".
    if (m_rContext.Host().IsNewestLast()) {
        pList->scrollToBottom();
    } else {
        pList->scrollToTop();
    }
}

bool CQuorvelFollower::ReadAddedRows()
{
    QTableView* pList = m_rContext.List();
    CQuorvelRows& rHost = m_rContext.Host();
    const bool bNewestLast = rHost.IsNewestLast();
    // At the newest end the view stays there; elsewhere it keeps the rows it shows.
    const QScrollBar* pBar = pList->verticalScrollBar();
    const bool bAtNewest =
        bNewestLast ? pBar->value() == pBar->maximum() : pBar->value() == pBar->minimum();
    const QModelIndex top = pList->indexAt(QPoint(1, 1));
    m_bReadingAdded = true;
    const int nAdded = rHost.LoadAddedRows();
    m_bReadingAdded = false;
    if (nAdded == CQuorvelRows::ADDED_RELOAD) {
        return false;
    }
    if (nAdded == CQuorvelRows::ADDED_LATER) {
        // Locked by the writer or another reader: read again soon.
        if (++m_nRetries <= FOLLOW_RETRIES) {
            m_pTimer->start(FOLLOW_RETRY_MS);
        }
        return true;
    }
    m_nRetries = 0;
    WatchFile();
    pList = m_rContext.List();
    if (pList == nullptr || nAdded == 0) {
        return true;
    }
    // Asking the model for its rows gives the view the rows inserted so far.
    const int nRows = pList->model()->rowCount();
    if (bAtNewest) {
        pList->scrollTo(
            pList->model()->index(bNewestLast ? nRows - 1 : 0, 0),
            bNewestLast ? QAbstractItemView::PositionAtBottom : QAbstractItemView::PositionAtTop);
    } else if (!bNewestLast && top.isValid()) {
        // The rows came above the ones shown: the view moves down with them.
        m_bReadingAdded = true;
        pList->scrollTo(pList->model()->index(top.row() + nAdded, 0),
                        QAbstractItemView::PositionAtTop);
        m_bReadingAdded = false;
    }
    if (bAtNewest) {
        CountNew(0);
    } else {
        CountNew(nAdded);
    }
    return true;
}

void CQuorvelFollower::RowsChanged()
{
    if (!m_bReadingAdded) {
        CountNew(0);  // a load of the whole file
        if (!m_bFollowLoad) {
            SetNote(QString());  // a load that the user asked for
        }
    }
    if (m_bFollowing) {
        WatchFile();  // what the load shows is what is watched
    }
    if (m_bFollowing && m_bPending) {
        m_bPending = false;
        m_pTimer->start(FOLLOW_SETTLE_MS);
    }
}
