// CQarn_PageBlock: mmap, mremap and munmap, or the allocator under AddressSanitizer.
#include "QarnPageBlock.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>
#include <new>
#include <utility>

#include "QarnLargePages.h"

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
    QarnAdviseLargePages(m_pBytes, m_nCapacity);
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
