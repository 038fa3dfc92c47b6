// QarnAdviseLargePages: madvise over the whole pages of a block.
#include "QarnLargePages.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

namespace {
// Smaller blocks gain too little from large pages to be worth the call.
constexpr std::size_t LARGE_PAGE_MINIMUM = std::size_t{8} * 1024 * 1024;
}  // namespace

void QarnAdviseLargePages(void* pBlock, std::size_t nSize) noexcept
{
    if (pBlock == nullptr || nSize < LARGE_PAGE_MINIMUM) {
        return;
    }
    const auto nPage = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    const auto nBase = reinterpret_cast<std::uintptr_t>(pBlock);
    // Only pages wholly inside the block: the allocator's own bytes around it are not ours.
    const std::uintptr_t nFrom = (nBase + nPage - 1) / nPage * nPage;
    const std::uintptr_t nTo = (nBase + nSize) / nPage * nPage;
    if (nTo > nFrom) {
        // Says only whether the hint was taken.
        static_cast<void>(::madvise(reinterpret_cast<void*>(nFrom), nTo - nFrom, MADV_HUGEPAGE));
    }
}
