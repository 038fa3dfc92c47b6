// The fuzzers' day file in a directory of its own under /tmp.
#include "FuzzInputFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace {
// Both stay empty until QarnFuzzMakeInputFile runs, so it must come before the first write.
std::string g_sDirectory;
std::string g_sPath;

void RemoveWorkFiles()
{
    // Best effort at exit: a file left in /tmp harms nothing.
    static_cast<void>(std::remove(g_sPath.c_str()));
    // rmdir takes only an empty directory, so the file goes first.
    static_cast<void>(::rmdir(g_sDirectory.c_str()));
}
}  // namespace

void QarnFuzzMakeInputFile()
{
    // mkdtemp replaces the X's in place, so this must be a writable array.
    char pcTemplate[] = "/tmp/qarn-fuzz-XXXXXX";
    if (mkdtemp(pcTemplate) == nullptr) {
        std::perror("mkdtemp");
        std::abort();
    }
    g_sDirectory = pcTemplate;
    g_sPath = g_sDirectory + "/day.xml";
    if (std::atexit(RemoveWorkFiles) != 0) {
        // abort runs no exit handlers, hence the direct call.
        RemoveWorkFiles();
        std::abort();
    }
}

void QarnFuzzWriteInput(const std::uint8_t* pData, std::size_t nSize)
{
    // O_TRUNC keeps a longer earlier input from leaving its tail behind a shorter one.
    const int fd = ::open(g_sPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        std::abort();
    }
    std::size_t nDone = 0;
    while (nDone < nSize) {
        // A write may be partial: if 4 of 10 bytes go, the next starts at pData + 4 with 6 left.
        const ssize_t nWritten = ::write(fd, pData + nDone, nSize - nDone);
        if (nWritten <= 0) {
            std::abort();
        }
        nDone += static_cast<std::size_t>(nWritten);
    }
    if (::close(fd) != 0) {
        std::abort();
    }
}

const std::string& QarnFuzzInputPath() { return g_sPath; }
