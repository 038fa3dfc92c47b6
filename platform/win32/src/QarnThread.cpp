// Thread id and last error on Linux.
#include "QarnThread.h"

#include <unistd.h>

#include <cerrno>

DWORD GetCurrentThreadId()
{
    // Cached per thread: the id never changes, and a system call per record is wasted work.
    thread_local const DWORD dwTid = static_cast<DWORD>(gettid());
    return dwTid;
}

DWORD GetLastError() { return static_cast<DWORD>(errno); }

void SetLastError(DWORD dwErrCode) { errno = static_cast<int>(dwErrCode); }
