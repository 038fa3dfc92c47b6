// The check of a day file's type and readability before the parser opens it, and the words for
// a file that the parser refused.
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

namespace {
constexpr const char* PARSE_FAILED_START = "Error parsing log file ";
constexpr const char* TOO_LARGE_START = "too large to read: ";
constexpr const char* SYSTEM_OPEN_START = "unable to open primary document entity ";

bool StartsWith(const std::string& s, const char* pcStart)
{
    return s.compare(0, std::strlen(pcStart), pcStart) == 0;
}

// Whether the parser's reason says that the bytes could not be had, rather than what they are.
bool IsReadFailure(const std::string& sReason)
{
    if (sReason == "locked by another process" || sReason == "out of memory" ||
        sReason == "not a regular file" || StartsWith(sReason, SYSTEM_OPEN_START)) {
        return true;
    }
    // A failed open, fstat or read: the system's own words for its error number. The reader
    // is single-threaded here, so strerror's shared buffer is safe.
    for (int nError = 1; nError < 256; ++nError) {
        if (sReason == std::strerror(nError)) {
            return true;
        }
    }
    return false;
}
}  // namespace

std::string QarnOpenFailureLine(const std::string& sPath, const char* pcWhy)
{
    const std::string sWhy = pcWhy != nullptr ? pcWhy : "";
    if (sWhy.empty()) {
        return "qarnlog: " + sPath + " is not a day file: it is not a well-formed XML document\n";
    }
    // The reason follows the file's name as the parser was given it; the template ends in ".".
    const std::string sStart = std::string(PARSE_FAILED_START) + sPath + " : ";
    if (StartsWith(sWhy, sStart.c_str()) && sWhy.size() > sStart.size() + 1 && sWhy.back() == '.') {
        const std::string sReason = sWhy.substr(sStart.size(), sWhy.size() - sStart.size() - 1);
        if (StartsWith(sReason, TOO_LARGE_START)) {
            return "qarnlog: " + sPath + " is " + sReason + "\n";
        }
        if (IsReadFailure(sReason)) {
            return "qarnlog: " + sPath + " cannot be read: " + sReason + "\n";
        }
    }
    return "qarnlog: " + sPath + " is not a day file: " + sWhy + "\n";
}
