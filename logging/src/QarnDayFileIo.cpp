// Reads and writes of a day file's bytes: whole, at an offset, with its line ends as stored.
#include "QarnDayFileIo.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

// Appends pcText to the buffer with each line feed stored as CR LF, as day files keep them; a
// line feed that a CR already precedes stays one line end. Returns false when it does not fit.
bool QarnAppendDiskText(char* pcBuffer, std::size_t nSize, std::size_t* pnLength,
                        const char* pcText)
{
    std::size_t n = *pnLength;
    for (const char* pc = pcText;;) {
        // The bytes up to the next line feed go as they are.
        const char* lpFeed = std::strchr(pc, '\n');
        const std::size_t nRun =
            lpFeed != nullptr ? static_cast<std::size_t>(lpFeed - pc) : std::strlen(pc);
        if (n + nRun > nSize) {
            return false;
        }
        std::copy(pc, pc + nRun, pcBuffer + n);
        n += nRun;
        if (lpFeed == nullptr) {
            break;
        }
        const bool bCarried = lpFeed != pcText && lpFeed[-1] == '\r';
        if (n + (bCarried ? 1 : 2) > nSize) {
            return false;
        }
        if (!bCarried) {
            pcBuffer[n++] = '\r';
        }
        pcBuffer[n++] = '\n';
        pc = lpFeed + 1;
    }
    *pnLength = n;
    return true;
}

bool QarnWriteAll(int fd, const char* pcData, std::size_t nLength, off_t nOffset)
{
    while (nLength > 0) {
        const ssize_t nWritten = pwrite(fd, pcData, nLength, nOffset);
        if (nWritten < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        pcData += nWritten;
        nLength -= static_cast<std::size_t>(nWritten);
        nOffset += nWritten;
    }
    return true;
}

bool QarnReadAll(int fd, char* pcData, std::size_t nLength, off_t nOffset)
{
    while (nLength > 0) {
        const ssize_t nRead = pread(fd, pcData, nLength, nOffset);
        if (nRead < 0 && errno == EINTR) {
            continue;
        }
        if (nRead <= 0) {
            if (nRead == 0) {
                errno = EIO;
            }
            return false;
        }
        pcData += nRead;
        nLength -= static_cast<std::size_t>(nRead);
        nOffset += nRead;
    }
    return true;
}
