// The check of a day file's type and readability before the parser opens it.
#include "QarnReadableFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

std::string QarnUnreadableReason(const std::string& sPath)
{
    if (sPath.empty()) {
        return "";
    }
    // Non-blocking, so that a FIFO without a writer does not hold the open.
    const int fd = ::open(sPath.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        return std::strerror(errno);
    }
    struct stat st = {};
    std::string sReason;
    if (::fstat(fd, &st) != 0) {
        sReason = std::strerror(errno);
    } else if (S_ISDIR(st.st_mode)) {
        sReason = std::strerror(EISDIR);
    } else if (!S_ISREG(st.st_mode)) {
        sReason = "not a regular file";
    }
    static_cast<void>(::close(fd));  // opened for reading only
    return sReason;
}
