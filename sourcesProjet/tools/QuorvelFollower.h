// CQuorvelFollower: reloading the file with the current settings, and following it (reloading
// whenever it changes on disk). Private to the tools.
#pragma once

#include <QDateTime>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <string>
#include <vector>

#include "QuorvelToolContext.h"

class QFileSystemWatcher;
class QLabel;
class QTimer;
class QToolButton;

// Watches the file and its directory while following (every file of a merged view, and their
// directories: a change to any loads the view again whole); the window's caption says which
// file is followed. A reload keeps the selected record (found again by its cells, type word and
// thread id near its old row) and, for F5, the scroll position.
//
// Rows added while the view is away from the newest end are counted on a button beside the
// status line ("12 new"); the button, or the key that goes to the newest end (End when the
// newest is last, Home when it is first), goes there. The count ends when the view comes back
// to the newest end by any way, and at every load of the whole file (F5, "Load", a replaced
// file).
//
// A day file followed alone moves on to the file of the next day (same directory, base name
// and kind) when the writer starts it at midnight: the next day's file is then loaded whole
// into the path field and followed, and a note beside the status line says so. The next day
// is the one after the day in the name (after the 28th to the 30th the 1st may be too); its
// file is taken only once it is written after the followed file was, so a file left from
// last month or a day followed on purpose while the next one runs does not take the view
// away. No clock is read. A day view followed (the customer and the debug file of one day)
// moves on the same way to the next day's view, once either file of the next day is written
// after both followed ones were; the path field then names the next day's file of the kind it
// named.
class CQuorvelFollower
{
public:
    explicit CQuorvelFollower(CQuorvelToolContext& rContext);
    CQuorvelFollower(const CQuorvelFollower&) = delete;
    CQuorvelFollower& operator=(const CQuorvelFollower&) = delete;

    // F5: a load as "Load" makes it, keeping the selected record and the scroll position;
    // nothing while a load runs. Escape during it cancels it and leaves the rows as they were.
    void Reload();
    // Starts (when a path is named) or stops following.
    void SetFollowing(bool bFollow);
    bool IsFollowing() const { return m_bFollowing; }
    // A load ended: a change seen meanwhile starts the next reload; after a load of the whole
    // file the count of new rows ends.
    void RowsChanged();
    // Selects the newest row, shows it and ends the count of new rows.
    void GoToNewest();

private:
    void FileChanged();
    void FollowReload();
    // Inserts only the rows of the records added since the last load, keeping the view where
    // it is (or at the newest end when it was there); false when the file must be loaded
    // whole.
    bool ReadAddedRows();
    void WatchFile();
    void Unwatch();
    // The row nearest nNear that shows the record key; -1 when none does.
    int FindRecord(const CQuorvelRow& key, int nNear) const;
    // Whether the view shows the newest end of the list (its first or last row).
    bool IsAtNewest() const;
    // Adds nAdded to the count of new rows (0 ends it) and shows it on the button.
    void CountNew(int nAdded);
    void PlaceNewButton();
    // The next day's files that may yet start (none when the followed file is no day file or
    // the view merges files other than one day's pair), watched with the followed files.
    void FindNextDays();
    // Loads the next day's file (or day view) in place of the followed one when it has
    // started; true then.
    bool MoveToNextDay();
    // When the followed files were last written: the latest of them; invalid when none exists.
    QDateTime LastWritten() const;
    // The note beside the status line (empty hides it).
    void SetNote(const QString& stNote);

    CQuorvelToolContext& m_rContext;
    QFileSystemWatcher* m_pWatcher = nullptr;  // children of the context's receiver
    QTimer* m_pTimer = nullptr;
    bool m_bFollowing = false;
    bool m_bPending = false;
    QString m_stFollowed;                 // the absolute path being followed
    std::vector<std::string> m_stMerged;  // the files of the merged view followed, if any
    int m_nRetries = 0;
    QPointer<QToolButton> m_pNewButton;  // "12 new", a child of the host's window
    int m_nNew = 0;
    bool m_bReadingAdded = false;  // while only the added rows are read
    // A file of the next day whose start moves the view on, and the path that it loads then
    // (the same file, or for a day view the next day's file of the kind in the path field);
    // absolute paths.
    struct NextDay
    {
        QString stStarts;
        QString stLoads;
    };
    std::vector<NextDay> m_stNextDays;
    QPointer<QLabel> m_pNote;    // "Following moved to ...", a child of the window
    bool m_bFollowLoad = false;  // while a load that following made runs
};
