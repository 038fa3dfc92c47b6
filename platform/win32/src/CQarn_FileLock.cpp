// Whole-file advisory locks with flock.
#include "CQarn_FileLock.h"

#include <sys/file.h>

#include <cerrno>

CQarn_FileLock::CQarn_FileLock(int fd, Mode eMode) : m_fd(fd), m_bHeld(false), m_nError(0)
{
    const int nOperation = eMode == EXCLUSIVE ? LOCK_EX : LOCK_SH;
    int nResult;
    do {
        nResult = flock(m_fd, nOperation);
    } while (nResult != 0 && errno == EINTR);
    m_bHeld = nResult == 0;
    m_nError = m_bHeld ? 0 : errno;
}

CQarn_FileLock::~CQarn_FileLock()
{
    if (m_bHeld) {
        (void)flock(m_fd, LOCK_UN);  // closing the descriptor drops it as well
    }
}
