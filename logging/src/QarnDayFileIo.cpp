// Reads and writes of a day file's bytes: whole, at an offset, with its line ends as stored.
#include "QarnDayFileIo.h"

#include <unistd.h>

#include <cerrno>

// Appends pcText to the buffer with each line feed stored as CR LF, as day files keep them; a
// line feed that a CR already precedes stays one line end. Returns false when it does not fit.
bool QarnAppendDiskText(char* pcBuffer, std::size_t nSize, std::size_t* pnLength,
                        const char* pcText)
{
    std::size_t n = *pnLength;
    for (const char* pc = pcText; *pc != '\0'; ++pc) {
        if (*pc == '\n' && (pc == pcText || pc[-1] != '\r')) {
            if (n + 2 > nSize) {
                return false;
            }
            pcBuffer[n++] = '\r';
        } else if (n + 1 > nSize) {
            return false;
        }
        pcBuffer[n++] = *pc;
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
