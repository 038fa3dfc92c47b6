// CQarn_PageBlock: a growable block of memory of its own pages, straight from the system.
#pragma once

#include <cstddef>

// Memory that the document keeps for as long as a file is open: its strings and its records.
// The block is mapped for itself, so it goes back to the system whole the moment it is freed,
// whichever thread made it (memory that a worker thread took from the allocator would stay with
// that thread's arena), and it grows where it lies or by moving its pages, never by copying
// its bytes. Large blocks ask for large pages. In a build with AddressSanitizer or
// ThreadSanitizer the block comes from the allocator instead, at its exact size, which they
// watch: every byte beyond it is caught, and a block freed by one thread and made again by
// another is not taken for a race.
// Not copyable; movable.
class CQarn_PageBlock
{
public:
    CQarn_PageBlock() = default;
    ~CQarn_PageBlock() { Release(); }
    CQarn_PageBlock(const CQarn_PageBlock&) = delete;
    CQarn_PageBlock& operator=(const CQarn_PageBlock&) = delete;
    CQarn_PageBlock(CQarn_PageBlock&& r) noexcept;
    CQarn_PageBlock& operator=(CQarn_PageBlock&& r) noexcept;

    // Room for at least nBytes, the bytes held kept. Throws std::bad_alloc.
    void Reserve(std::size_t nBytes);
    // Gives the memory back.
    void Release() noexcept;

    unsigned char* Data() { return m_pBytes; }
    const unsigned char* Data() const { return m_pBytes; }
    std::size_t Capacity() const { return m_nCapacity; }

private:
    unsigned char* m_pBytes = nullptr;
    std::size_t m_nCapacity = 0;
};
