// libFuzzer target: arbitrary bytes as a day file, opened and read to the last record.
#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "CQarn_LogParser.h"
#include "LogElement.h"

namespace {
std::string g_sDirectory;
std::string g_sPath;

void RemoveWorkFiles()
{
    // Best effort at exit: a file left in /tmp harms nothing.
    static_cast<void>(std::remove(g_sPath.c_str()));
    static_cast<void>(::rmdir(g_sDirectory.c_str()));
}

bool WriteInput(const std::uint8_t* pData, std::size_t nSize)
{
    const int fd = ::open(g_sPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        return false;
    }
    std::size_t nDone = 0;
    while (nDone < nSize) {
        const ssize_t nWritten = ::write(fd, pData + nDone, nSize - nDone);
        if (nWritten <= 0) {
            ::close(fd);
            return false;
        }
        nDone += static_cast<std::size_t>(nWritten);
    }
    return ::close(fd) == 0;
}

// A text field must end within its buffer.
template <std::size_t N>
void CheckTerminated(const char (&pcField)[N])
{
    if (std::memchr(pcField, '\0', N) == nullptr) {
        __builtin_trap();
    }
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    char pcTemplate[] = "/tmp/qarn-fuzz-XXXXXX";
    if (mkdtemp(pcTemplate) == nullptr) {
        std::perror("mkdtemp");
        std::abort();
    }
    g_sDirectory = pcTemplate;
    g_sPath = g_sDirectory + "/day.xml";
    if (std::atexit(RemoveWorkFiles) != 0) {
        RemoveWorkFiles();
        std::abort();
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pData, std::size_t nSize)
{
    // One parser for the whole run, as the viewer keeps one for its life.
    static CQarn_LogParser s_parser;
    if (!WriteInput(pData, nSize)) {
        std::abort();
    }
    // Filters chosen by the input's length, so that each input always takes the same path.
    static const long TYPE_FILTERS[] = {0, 0x8000, 0x4000, 0x1000, 0x2000, 0x2003, 0xF005};
    static const char* const DATE_FILTERS[] = {"", "2004", "05/03/2004"};
    s_parser.SetFilter("type", TYPE_FILTERS[nSize % 7]);
    s_parser.SetFilter("date", DATE_FILTERS[nSize % 3]);

    const int nOpen = s_parser.Open(g_sPath.c_str());
    // A refusal keeps its text, whole within the parser's buffer.
    if (nOpen != 0 && (std::memchr(s_parser.GetLastFailureText(), '\0', 4096) == nullptr ||
                       s_parser.GetLastFailureText()[0] == '\0')) {
        __builtin_trap();
    }
    if (nOpen == 0) {
        LogElement st;
        int nResult;
        while ((nResult = s_parser.GetLogElement(st)) == 0) {
            CheckTerminated(st.pcTimeStamp);
            CheckTerminated(st.pcClass);
            CheckTerminated(st.pcMethod);
            CheckTerminated(st.pcText);
            if (st.nCategory < 0 || st.nCategory > 8) {
                __builtin_trap();
            }
        }
        // The walk ends at the end of the records or, at worst, with the library's failure.
        if (nResult != -1 && nResult != 1004) {
            __builtin_trap();
        }
    }
    s_parser.ReleaseDocument();
    return 0;
}
