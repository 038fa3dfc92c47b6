// A replacement of the global operator new that counts the calling thread's allocations.
#include "CountingNew.h"

#include <cstdlib>
#include <new>

namespace {
thread_local bool t_bCounting = false;
thread_local int t_nAllocations = 0;
}  // namespace

void* operator new(std::size_t nSize)
{
    if (t_bCounting) {
        ++t_nAllocations;
    }
    if (void* p = std::malloc(nSize == 0 ? 1 : nSize)) {
        return p;
    }
    throw std::bad_alloc();
}

void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

int CountAllocations(const std::function<void()>& fnRun)
{
    t_nAllocations = 0;
    t_bCounting = true;
    fnRun();
    t_bCounting = false;
    return t_nAllocations;
}
