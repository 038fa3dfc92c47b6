// Running one piece of work on several threads at once, for scans and sorts over many rows,
// without Qt. The caller's thread takes part, and every thread started is joined before the
// call returns, whatever happened meanwhile.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

// The threads a scan over the rows uses: the processor's, at most QUORVEL_MAX_WORKERS, at
// least 1.
constexpr int QUORVEL_MAX_WORKERS = 8;
int QuorvelWorkers();

// Runs work(n) for each n from 0 to nWorkers - 1, work(0) on the caller's thread and the others
// on threads of their own, and returns when every one has ended. A thread that cannot be
// started leaves its share to the caller's thread, which runs it after work(0); so every n runs
// exactly once. work must not throw (one that does ends its own share there). Never throws.
void QuorvelRunWorkers(int nWorkers, const std::function<void(int nWorker)>& work);

// An allocator whose elements made without a value are left without one (a resize writes
// nothing), so that the threads that then fill a large vector are the first to touch its
// memory, each its own part, rather than the thread that sized it.
template <typename T>
class CQuorvelNoInit : public std::allocator<T>
{
public:
    template <typename U>
    struct rebind
    {
        using other = CQuorvelNoInit<U>;
    };
    CQuorvelNoInit() = default;
    template <typename U>
    CQuorvelNoInit(const CQuorvelNoInit<U>&) noexcept
    {
    }
    template <typename U>
    void construct(U* p) noexcept(std::is_nothrow_default_constructible<U>::value)
    {
        ::new (static_cast<void*>(p)) U;
    }
    template <typename U, typename... Args>
    void construct(U* p, Args&&... args)
    {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
};

// For each list row, its row in a view's map or -1.
using QuorvelPlaces = std::vector<std::int32_t, CQuorvelNoInit<std::int32_t>>;

// The place of each of nRows list rows among stRows (stPlace[stRows[n]] is n, -1 for a row not
// among them), and whether stRows is every row in order (bIdentity). False when a row of stRows
// is not one of the nRows or comes twice, or memory ran short; stPlace is then left empty. On
// nWorkers threads, each writing the places of a stretch of the list rows only, so no two write
// the same place. Never throws.
bool QuorvelPlaceRows(const std::vector<std::int32_t>& stRows, int nRows, int nWorkers,
                      QuorvelPlaces& stPlace, bool& bIdentity);
