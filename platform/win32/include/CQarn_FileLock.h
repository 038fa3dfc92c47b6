// An advisory lock on a whole open file, held for the life of the object.
#pragma once

// Uses flock: the lock belongs to the open file description, so it works between processes
// and between threads with their own descriptors, and closing an unrelated descriptor of the
// same file does not drop it (as classic fcntl record locks would).
class CQarn_FileLock
{
public:
    enum Mode
    {
        SHARED,
        EXCLUSIVE
    };
    // Blocks until the lock is held, retrying after signals. Check IsHeld (errno on failure).
    CQarn_FileLock(int fd, Mode eMode);
    ~CQarn_FileLock();
    CQarn_FileLock(const CQarn_FileLock&) = delete;
    CQarn_FileLock& operator=(const CQarn_FileLock&) = delete;

    // Takes the lock for a caller that releases it by closing the descriptor; 0 or errno.
    static int Acquire(int fd, Mode eMode);
    // The same without waiting: EWOULDBLOCK when another open file holds a conflicting lock.
    static int TryAcquire(int fd, Mode eMode);
    // The same, waiting at most nTimeoutMs (0: one try): ETIMEDOUT when the lock was not had
    // in that time. Any process that can read the file can hold its lock, so a wait on one
    // is bounded. It polls with a short growing sleep against a monotonic deadline.
    static int AcquireWithin(int fd, Mode eMode, int nTimeoutMs);
    // Lets go of a lock taken by one of the above while the descriptor stays open; 0 or errno.
    static int Release(int fd);

    bool IsHeld() const { return m_bHeld; }
    int Error() const { return m_nError; }

private:
    int m_fd;
    bool m_bHeld;
    int m_nError;
};
