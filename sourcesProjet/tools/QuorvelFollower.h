// CQuorvelFollower: reloading the file with the current settings, and following it (reloading
// whenever it changes on disk). Private to the tools.
#pragma once

#include <QString>

#include "QuorvelToolContext.h"

class QFileSystemWatcher;
class QTimer;

// Watches the file and its directory while following; the window's caption says which file is
// followed. A reload keeps the selected record (found again by its cells, type word and thread
// id near its old row) and, for F5, the scroll position.
class CQuorvelFollower
{
public:
    explicit CQuorvelFollower(CQuorvelToolContext& rContext);
    CQuorvelFollower(const CQuorvelFollower&) = delete;
    CQuorvelFollower& operator=(const CQuorvelFollower&) = delete;

    // A load as "Load" makes it, keeping the selected record and the scroll position; nothing
    // while a load runs.
    void Reload();
    // Starts (when a path is named) or stops following.
    void SetFollowing(bool bFollow);
    bool IsFollowing() const { return m_bFollowing; }
    // A load ended: a change seen meanwhile starts the next reload.
    void RowsChanged();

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

    CQuorvelToolContext& m_rContext;
    QFileSystemWatcher* m_pWatcher = nullptr;  // children of the context's receiver
    QTimer* m_pTimer = nullptr;
    bool m_bFollowing = false;
    bool m_bPending = false;
    QString m_stFollowed;  // the absolute path being followed
    int m_nRetries = 0;
};
