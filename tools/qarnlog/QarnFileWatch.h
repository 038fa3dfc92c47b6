// Waiting for a day file to change: inotify on the file and its directory, and the end signals.
#pragma once

#include <signal.h>

#include <string>

// The writer inserts a record by rewriting the end of the file in place under an exclusive
// flock, and replaces a day file of an earlier month by deleting it and creating it anew. So
// the file is watched for changes of its content, and its directory for the file's name coming
// back; after a deletion or a move the path is watched again.
//
// CatchStopSignals blocks SIGINT and SIGTERM for the process and receives them through a
// descriptor, so that Wait returns STOPPED for them instead of the process ending; the
// destructor restores the signal mask. Until then the signals end the process as usual (a long
// first reading stays interruptible). One object per process at a time, used from one thread.
class CQarn_FileWatch
{
public:
    enum Event
    {
        CHANGED,  // the file's content or its presence at the path changed
        STOPPED,  // SIGINT or SIGTERM came
        FAILED    // waiting is not possible (Error gives errno)
    };

    CQarn_FileWatch();
    ~CQarn_FileWatch();
    CQarn_FileWatch(const CQarn_FileWatch&) = delete;
    CQarn_FileWatch& operator=(const CQarn_FileWatch&) = delete;

    // Watches the file at sPath, which must exist. 0, or errno.
    int Start(const std::string& sPath);
    // From now on SIGINT and SIGTERM make Wait return STOPPED. 0, or errno.
    int CatchStopSignals();
    // Blocks until the next change or signal; changes that come together give one CHANGED.
    Event Wait();
    int Error() const { return m_nError; }
    // Whether the file's name was created or moved into its directory since the last call.
    bool TakeRecreated();

private:
    // Reads every pending event; true when one of them concerns the file.
    bool DrainEvents();
    // Watches the path again (the file there may be a new one); false when it is absent.
    bool WatchFile();

    std::string m_sPath;
    std::string m_sDirectory;
    std::string m_sBaseName;
    int m_fdNotify;
    int m_fdSignal;
    int m_wdFile;
    int m_wdDirectory;
    int m_nError;
    bool m_bMaskChanged;
    bool m_bRecreated;
    sigset_t m_oldMask;
};
