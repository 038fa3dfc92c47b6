// qarnlog's writes to its output streams, and the terminal's width.
#include "QarnToolPrint.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdlib>

namespace {
// Writes text through C streams and finds the row width, from the environment first and the
// terminal second. The lower bound applies to both sources, the upper one to COLUMNS alone.
constexpr long MIN_COLUMNS = 20;
constexpr long MAX_COLUMNS = 100000;
}  // namespace

void QarnPrint(std::FILE* pFile, const std::string& sText)
{
    static_cast<void>(std::fwrite(sText.data(), 1, sText.size(), pFile));
}

void QarnPrintF(std::FILE* pFile, const char* pcFormat, ...)
{
    va_list args;
    va_start(args, pcFormat);
    static_cast<void>(std::vfprintf(pFile, pcFormat, args));
    va_end(args);
}

void QarnFlush(std::FILE* pFile) { static_cast<void>(std::fflush(pFile)); }

std::size_t QarnOutputWidth(std::FILE* pFile)
{
    if (const char* pcColumns = std::getenv("COLUMNS")) {
        char* pcEnd = nullptr;
        const long lColumns = std::strtol(pcColumns, &pcEnd, 10);
        // The whole value must be a number in range: "80x" stops at the x and an empty value at
        // its start, so both fall through to the terminal.
        if (pcEnd != pcColumns && *pcEnd == '\0' && lColumns >= MIN_COLUMNS &&
            lColumns <= MAX_COLUMNS) {
            return static_cast<std::size_t>(lColumns);
        }
    }
    winsize stSize = {};
    const int fd = fileno(pFile);
    // A window reported as 0 columns also ends in 0, no limit.
    if (fd >= 0 && ::isatty(fd) && ::ioctl(fd, TIOCGWINSZ, &stSize) == 0 &&
        stSize.ws_col >= MIN_COLUMNS) {
        return stSize.ws_col;
    }
    return 0;
}
