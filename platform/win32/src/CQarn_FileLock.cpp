// Whole-file advisory locks with flock.
#include "CQarn_FileLock.h"

#include <sys/file.h>

#include <cerrno>

int CQarn_FileLock::Acquire(int fd, Mode eMode)
{
    const int nOperation = eMode == EXCLUSIVE ? LOCK_EX : LOCK_SH;
    int nResult;
    do {
        nResult = flock(fd, nOperation);
    } while (nResult != 0 && errno == EINTR);
    return nResult == 0 ? 0 : errno;
}

int CQarn_FileLock::TryAcquire(int fd, Mode eMode)
{
    const int nOperation = (eMode == EXCLUSIVE ? LOCK_EX : LOCK_SH) | LOCK_NB;
    int nResult;
    do {
        nResult = flock(fd, nOperation);
    } while (nResult != 0 && errno == EINTR);
    return nResult == 0 ? 0 : errno;
}

CQarn_FileLock::CQarn_FileLock(int fd, Mode eMode)
    : m_fd(fd), m_bHeld(false), m_nError(Acquire(fd, eMode))
{
    m_bHeld = m_nError == 0;
}

CQarn_FileLock::~CQarn_FileLock()
{
    if (m_bHeld) {
        (void)flock(m_fd, LOCK_UN);  // closing the descriptor drops it as well
    }
}
