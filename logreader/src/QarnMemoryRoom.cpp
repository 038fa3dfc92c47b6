// QarnMemoryRoom: /proc/meminfo, the control group's limits, and RLIMIT_AS against the size of
// the address space.
#include "QarnMemoryRoom.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "CQarn_FileDescriptor.h"

namespace {
constexpr std::uint64_t UNKNOWN = UINT64_MAX;
constexpr std::size_t TEXT_SIZE = 4096;  // /proc/meminfo and /proc/self/cgroup fit it
constexpr std::size_t PATH_SIZE = 4096;

// The start of a small file as a NUL-terminated text; false when it cannot be read.
bool ReadText(const char* pcPath, char* pcText, std::size_t nSize) noexcept
{
    CQarn_FileDescriptor file(::open(pcPath, O_RDONLY | O_CLOEXEC | O_NOCTTY));
    if (file.Get() < 0) {
        return false;
    }
    std::size_t nDone = 0;
    while (nDone + 1 < nSize) {
        const ssize_t n = ::read(file.Get(), pcText + nDone, nSize - 1 - nDone);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            return false;
        }
        if (n == 0) {
            break;
        }
        nDone += static_cast<std::size_t>(n);
    }
    pcText[nDone] = '\0';
    return true;
}

// A file that holds one number ("max" for none, as cgroup v2 writes it): the number, or
// UNKNOWN.
std::uint64_t ReadNumber(const char* pcPath) noexcept
{
    char pcText[64];
    if (!ReadText(pcPath, pcText, sizeof pcText) || pcText[0] < '0' || pcText[0] > '9') {
        return UNKNOWN;
    }
    errno = 0;
    const unsigned long long llValue = std::strtoull(pcText, nullptr, 10);
    return errno == 0 ? static_cast<std::uint64_t>(llValue) : UNKNOWN;
}

// The room under the limits of the group at pcBase + pcGroup and of every group above it,
// read from the two files that hold a group's limit and its use.
std::uint64_t GroupRoom(const char* pcBase, const char* pcGroup, std::size_t nGroupLength,
                        const char* pcLimitFile, const char* pcUsageFile) noexcept
{
    std::uint64_t nRoom = UNKNOWN;
    for (std::size_t nLength = nGroupLength;;) {
        char pcLimit[PATH_SIZE];
        char pcUsage[PATH_SIZE];
        const int n1 = std::snprintf(pcLimit, sizeof pcLimit, "%s%.*s/%s", pcBase,
                                     static_cast<int>(nLength), pcGroup, pcLimitFile);
        const int n2 = std::snprintf(pcUsage, sizeof pcUsage, "%s%.*s/%s", pcBase,
                                     static_cast<int>(nLength), pcGroup, pcUsageFile);
        if (n1 > 0 && n2 > 0 && static_cast<std::size_t>(n1) < sizeof pcLimit &&
            static_cast<std::size_t>(n2) < sizeof pcUsage) {
            const std::uint64_t nLimit = ReadNumber(pcLimit);
            const std::uint64_t nUsage = ReadNumber(pcUsage);
            // Version 1 writes "no limit" as a huge number: it is then no bound at all.
            if (nLimit != UNKNOWN && nUsage != UNKNOWN) {
                nRoom = std::min(nRoom, nLimit > nUsage ? nLimit - nUsage : 0);
            }
        }
        if (nLength == 0) {
            return nRoom;
        }
        // The group above: the path without its last component.
        while (nLength > 0 && pcGroup[nLength - 1] != '/') {
            --nLength;
        }
        if (nLength > 0) {
            --nLength;
        }
    }
}

// The room under the control groups' memory limits.
std::uint64_t ControlGroupRoom() noexcept
{
    char pcText[TEXT_SIZE];
    if (!ReadText("/proc/self/cgroup", pcText, sizeof pcText)) {
        return UNKNOWN;
    }
    std::uint64_t nRoom = UNKNOWN;
    // Lines "hierarchy:controllers:path": "0::/path" for version 2, "N:memory:/path" for 1.
    for (char* pcLine = pcText; *pcLine != '\0';) {
        char* pcEnd = std::strchr(pcLine, '\n');
        const std::size_t nLine =
            pcEnd != nullptr ? static_cast<std::size_t>(pcEnd - pcLine) : std::strlen(pcLine);
        const std::string_view line(pcLine, nLine);
        const std::size_t nFirst = line.find(':');
        const std::size_t nSecond =
            nFirst != std::string_view::npos ? line.find(':', nFirst + 1) : std::string_view::npos;
        const char* pcFirst = nFirst != std::string_view::npos ? pcLine + nFirst : nullptr;
        const char* pcSecond = nSecond != std::string_view::npos ? pcLine + nSecond : nullptr;
        if (pcSecond != nullptr) {
            const std::size_t nControllers = static_cast<std::size_t>(pcSecond - pcFirst - 1);
            const char* pcGroup = pcSecond + 1;
            std::size_t nGroup = static_cast<std::size_t>(pcLine + nLine - pcGroup);
            while (nGroup > 0 && pcGroup[nGroup - 1] == '/') {
                --nGroup;  // "/" is the root: no component
            }
            if (nControllers == 0) {
                nRoom = std::min(nRoom, GroupRoom("/sys/fs/cgroup", pcGroup, nGroup, "memory.max",
                                                  "memory.current"));
            } else if (std::string_view(pcFirst + 1, nControllers) == "memory") {
                nRoom =
                    std::min(nRoom, GroupRoom("/sys/fs/cgroup/memory", pcGroup, nGroup,
                                              "memory.limit_in_bytes", "memory.usage_in_bytes"));
            }
        }
        if (pcEnd == nullptr) {
            break;
        }
        pcLine = pcEnd + 1;
    }
    return nRoom;
}

// MemAvailable of /proc/meminfo, in bytes.
std::uint64_t AvailableMemory() noexcept
{
    char pcText[TEXT_SIZE];
    if (!ReadText("/proc/meminfo", pcText, sizeof pcText)) {
        return UNKNOWN;
    }
    const char* pcField = std::strstr(pcText, "MemAvailable:");
    if (pcField == nullptr) {
        return UNKNOWN;
    }
    errno = 0;
    const unsigned long long llKilobytes =
        std::strtoull(pcField + std::strlen("MemAvailable:"), nullptr, 10);
    return errno == 0 && llKilobytes < UNKNOWN / 1024 ? llKilobytes * 1024 : UNKNOWN;
}

// The room under RLIMIT_AS: its soft limit less the address space mapped now.
std::uint64_t AddressSpaceRoom() noexcept
{
    struct rlimit stLimit = {};
    if (::getrlimit(RLIMIT_AS, &stLimit) != 0 || stLimit.rlim_cur == RLIM_INFINITY) {
        return UNKNOWN;
    }
    char pcText[256];
    const long lPage = ::sysconf(_SC_PAGESIZE);
    if (!ReadText("/proc/self/statm", pcText, sizeof pcText) || lPage <= 0) {
        return UNKNOWN;
    }
    errno = 0;
    const unsigned long long llPages = std::strtoull(pcText, nullptr, 10);  // the total size
    if (errno != 0) {
        return UNKNOWN;
    }
    const std::uint64_t nMapped =
        static_cast<std::uint64_t>(llPages) * static_cast<std::uint64_t>(lPage);
    const auto nLimit = static_cast<std::uint64_t>(stLimit.rlim_cur);
    return nLimit > nMapped ? nLimit - nMapped : 0;
}
}  // namespace

std::uint64_t QarnMemoryRoom() noexcept
{
    return std::min({AvailableMemory(), ControlGroupRoom(), AddressSpaceRoom()});
}
