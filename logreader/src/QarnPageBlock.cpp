// CQarn_PageBlock: mmap, mremap and munmap, or the allocator under AddressSanitizer.
#include "QarnPageBlock.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <new>
#include <utility>

// The sanitizers watch the allocator's blocks: AddressSanitizer catches a byte beyond one,
// and ThreadSanitizer, which does not follow mremap, forgets a freed one's past accesses.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define QARN_BLOCKS_FROM_ALLOCATOR 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define QARN_BLOCKS_FROM_ALLOCATOR 1
#endif
#endif

namespace {
// Smaller blocks gain too little from large pages to be worth the call.
constexpr std::size_t LARGE_PAGE_MINIMUM = std::size_t{8} * 1024 * 1024;

// Asks the system to back the whole pages of a block of a few megabytes or more with large
// pages: filling hundreds of megabytes then faults in hundreds of pages instead of tens of
// thousands. Only a hint: without large pages nothing changes.
void AdviseLargePages(void* pBlock, std::size_t nSize) noexcept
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
        static_cast<void>(
            ::madvise(static_cast<char*>(pBlock) + (nFrom - nBase), nTo - nFrom, MADV_HUGEPAGE));
    }
}

#if !defined(QARN_BLOCKS_FROM_ALLOCATOR)
std::size_t WholePages(std::size_t nBytes)
{
    const auto nPage = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    if (nBytes > static_cast<std::size_t>(-1) - nPage) {
        throw std::bad_alloc();
    }
    return (nBytes + nPage - 1) / nPage * nPage;
}
#endif
}  // namespace

CQarn_PageBlock::CQarn_PageBlock(CQarn_PageBlock&& r) noexcept
    : m_pBytes(std::exchange(r.m_pBytes, nullptr)), m_nCapacity(std::exchange(r.m_nCapacity, 0))
{
}

CQarn_PageBlock& CQarn_PageBlock::operator=(CQarn_PageBlock&& r) noexcept
{
    if (this != &r) {
        Release();
        m_pBytes = std::exchange(r.m_pBytes, nullptr);
        m_nCapacity = std::exchange(r.m_nCapacity, 0);
    }
    return *this;
}

void CQarn_PageBlock::Reserve(std::size_t nBytes)
{
    if (nBytes <= m_nCapacity) {
        return;
    }
#if defined(QARN_BLOCKS_FROM_ALLOCATOR)
    void* pGrown = std::realloc(m_pBytes, nBytes);
    if (pGrown == nullptr) {
        throw std::bad_alloc();
    }
    const std::size_t nCapacity = nBytes;
#else
    const std::size_t nCapacity = WholePages(nBytes);
    void* pGrown = m_pBytes == nullptr ? ::mmap(nullptr, nCapacity, PROT_READ | PROT_WRITE,
                                                MAP_PRIVATE | MAP_ANONYMOUS, -1, 0)
                                       : ::mremap(m_pBytes, m_nCapacity, nCapacity, MREMAP_MAYMOVE);
    if (pGrown == MAP_FAILED) {
        throw std::bad_alloc();
    }
#endif
    m_pBytes = static_cast<unsigned char*>(pGrown);
    m_nCapacity = nCapacity;
    AdviseLargePages(m_pBytes, m_nCapacity);
}

void CQarn_PageBlock::Release() noexcept
{
    if (m_pBytes == nullptr) {
        return;
    }
#if defined(QARN_BLOCKS_FROM_ALLOCATOR)
    std::free(m_pBytes);
#else
    // Fails only for a range that is not mapped, which this one is.
    static_cast<void>(::munmap(m_pBytes, m_nCapacity));
#endif
    m_pBytes = nullptr;
    m_nCapacity = 0;
}
