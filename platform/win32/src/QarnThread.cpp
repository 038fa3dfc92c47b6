// Thread id and last error on Linux.
#include "QarnThread.h"

#include <pthread.h>
#include <unistd.h>

#include <cerrno>

namespace {
// Cached per thread: a system call per record is wasted work. A forked child's thread has an
// id of its own, so the child forgets the cache of the thread that forked it.
thread_local DWORD t_dwThreadId = 0;
[[maybe_unused]] const int g_nAtFork = pthread_atfork(nullptr, nullptr, [] { t_dwThreadId = 0; });
}  // namespace

DWORD GetCurrentThreadId()
{
    if (t_dwThreadId == 0) {
        t_dwThreadId = static_cast<DWORD>(gettid());
    }
    return t_dwThreadId;
}

void QarnSpinPause()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__)
    __asm__ __volatile__("yield");
#endif
}

DWORD GetLastError() { return static_cast<DWORD>(errno); }

void SetLastError(DWORD dwErrCode) { errno = static_cast<int>(dwErrCode); }
