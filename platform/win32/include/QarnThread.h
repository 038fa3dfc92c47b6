// Thread identity and the thread's last error number, Windows-style, on Linux.
#pragma once

#include <cstddef>

#include "QarnWinTypes.h"

// The kernel's id of the calling thread: the one ps and top show.
DWORD GetCurrentThreadId();

// The calling thread's last error number; on Linux this is errno.
DWORD GetLastError();
void SetLastError(DWORD dwErrCode);
