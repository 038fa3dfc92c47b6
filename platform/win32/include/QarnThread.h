// Thread identity and the thread's last error number, Windows-style, on Linux.
#pragma once

#include <cstddef>

#include "QarnWinTypes.h"

// The kernel's id of the calling thread: the one ps and top show.
DWORD GetCurrentThreadId();

// Tells the processor that the calling thread spins, waiting for another thread to let a lock
// go: a short pause that spares the core's resources; nothing on a processor without one.
void QarnSpinPause();

// The calling thread's last error number; on Linux this is errno.
DWORD GetLastError();
void SetLastError(DWORD dwErrCode);
