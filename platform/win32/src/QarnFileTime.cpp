// Creation time of day files: an extended attribute, or the file system's birth time.
#include "QarnFileTime.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

// Stores the decimal text without its NUL, so the reader has to add one. An attribute already
// present is replaced, since the flags are 0.
bool QarnSetFileCreationTime(int fd, std::time_t tCreated)
{
    char pcValue[32];
    const int nLength =
        std::snprintf(pcValue, sizeof pcValue, "%lld", static_cast<long long>(tCreated));
    if (nLength <= 0 || static_cast<std::size_t>(nLength) >= sizeof pcValue) {
        return false;
    }
    return fsetxattr(fd, QARN_CREATION_XATTR, pcValue, static_cast<std::size_t>(nLength), 0) == 0;
}

bool QarnGetRecordedCreationTime(int fd, std::time_t* ptCreated)
{
    char pcValue[32];
    // The spare byte is for the NUL added below. A value longer than 31 bytes makes the call fail
    // instead of being cut.
    const ssize_t nLength = fgetxattr(fd, QARN_CREATION_XATTR, pcValue, sizeof pcValue - 1);
    if (nLength > 0) {
        pcValue[nLength] = '\0';
        char* pcEnd = nullptr;
        errno = 0;
        const long long llValue = std::strtoll(pcValue, &pcEnd, 10);
        // The whole value must be one number in range: "1700000000x" counts as no record.
        if (errno == 0 && pcEnd != pcValue && *pcEnd == '\0') {
            *ptCreated = static_cast<std::time_t>(llValue);
            return true;
        }
    }
    return false;
}

bool QarnGetFileCreationTime(int fd, std::time_t* ptCreated)
{
    if (QarnGetRecordedCreationTime(fd, ptCreated)) {
        return true;
    }
    struct statx stx = {};
    // The empty path with AT_EMPTY_PATH queries fd itself. Success alone does not prove a birth
    // time, so the returned mask is tested too.
    if (statx(fd, "", AT_EMPTY_PATH, STATX_BTIME, &stx) == 0 && (stx.stx_mask & STATX_BTIME)) {
        *ptCreated = static_cast<std::time_t>(stx.stx_btime.tv_sec);
        return true;
    }
    return false;
}
