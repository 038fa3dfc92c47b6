// FormatMessage stand-in on the C library's error texts.
#include "QarnFormatMessage.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {
// The C library's text of an error number; glibc's strerror_r returns a pointer that may or
// may not be the buffer.
const char* SystemText(DWORD dwCode, char* pcBuffer, std::size_t nSize)
{
    return strerror_r(static_cast<int>(dwCode), pcBuffer, nSize);
}
}  // namespace

DWORD FormatMessageA(DWORD dwFlags, const void* lpSource, DWORD dwMessageId, DWORD /*lang*/,
                     LPSTR lpBuffer, DWORD nSize, va_list* /*Arguments*/)
{
    char pcText[512];
    const char* lpText = nullptr;
    if (dwFlags & FORMAT_MESSAGE_FROM_SYSTEM) {
        lpText = SystemText(dwMessageId, pcText, sizeof pcText);
    } else if ((dwFlags & FORMAT_MESSAGE_FROM_HMODULE) && lpSource != nullptr) {
        lpText = nullptr;  // no module of this platform carries a message table
    }
    if (lpText == nullptr || lpBuffer == nullptr) {
        errno = ENOMSG;
        return 0;
    }
    const std::size_t nLength = std::strlen(lpText);
    if (dwFlags & FORMAT_MESSAGE_ALLOCATE_BUFFER) {
        auto* pcCopy = static_cast<char*>(std::malloc(nLength + 1));
        if (pcCopy == nullptr) {
            errno = ENOMEM;
            return 0;
        }
        std::memcpy(pcCopy, lpText, nLength + 1);
        *reinterpret_cast<LPSTR*>(lpBuffer) = pcCopy;
        return static_cast<DWORD>(nLength);
    }
    if (nSize == 0) {
        errno = ENOBUFS;
        return 0;
    }
    const int nWritten = std::snprintf(lpBuffer, nSize, "%s", lpText);
    if (nWritten < 0 || static_cast<DWORD>(nWritten) >= nSize) {
        errno = ENOBUFS;
        return 0;
    }
    return static_cast<DWORD>(nWritten);
}

HLOCAL LocalFree(HLOCAL hMem)
{
    std::free(hMem);
    return nullptr;
}

HMODULE GetModuleHandleA(LPCSTR /*lpModuleName*/)
{
    errno = ENOENT;
    return nullptr;
}
