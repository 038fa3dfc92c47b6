// Whole-file advisory locks with flock.
#include "CQarn_FileLock.h"

#include <sys/file.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <thread>

namespace {
// The sleep between tries grows from the first to the last: a lock held for an insertion is
// usually gone within a millisecond, one held by a stopped process never is.
constexpr std::chrono::microseconds FIRST_PAUSE{500};
constexpr std::chrono::microseconds LAST_PAUSE{20000};
}  // namespace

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

int CQarn_FileLock::Release(int fd)
{
    int nResult;
    do {
        nResult = flock(fd, LOCK_UN);
    } while (nResult != 0 && errno == EINTR);
    return nResult == 0 ? 0 : errno;
}

int CQarn_FileLock::AcquireWithin(int fd, Mode eMode, int nTimeoutMs)
{
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline =
        Clock::now() + std::chrono::milliseconds(nTimeoutMs > 0 ? nTimeoutMs : 0);
    std::chrono::microseconds pause = FIRST_PAUSE;
    for (;;) {
        const int nError = TryAcquire(fd, eMode);
        if (nError != EWOULDBLOCK) {
            return nError;
        }
        const Clock::time_point now = Clock::now();
        if (now >= deadline) {
            return ETIMEDOUT;
        }
        const auto left = std::chrono::duration_cast<std::chrono::microseconds>(deadline - now);
        std::this_thread::sleep_for(std::min(pause, left));
        pause = std::min(pause * 2, LAST_PAUSE);
    }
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
