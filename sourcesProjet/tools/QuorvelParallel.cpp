// Running one piece of work on several threads at once.
#include "QuorvelParallel.h"

#include <algorithm>
#include <atomic>
#include <new>
#include <thread>
#include <vector>

namespace {

void RunShare(const std::function<void(int)>& work, int nWorker) noexcept
{
    try {
        work(nWorker);
    } catch (...) {
        // The work's own fault: its share ends here, the others go on.
    }
}

}  // namespace

int QuorvelWorkers()
{
    const unsigned nCores = std::thread::hardware_concurrency();
    return std::clamp(static_cast<int>(nCores), 1, QUORVEL_MAX_WORKERS);
}

void QuorvelRunWorkers(int nWorkers, const std::function<void(int nWorker)>& work)
{
    if (nWorkers <= 0 || !work) {
        return;
    }
    std::vector<std::thread> stThreads;
    std::vector<int> stLeft;  // shares whose thread could not be started
    try {
        stThreads.reserve(static_cast<std::size_t>(nWorkers - 1));
        stLeft.reserve(static_cast<std::size_t>(nWorkers - 1));
    } catch (...) {
        // No memory even for the lists: every share on this thread.
        for (int n = 0; n < nWorkers; ++n) {
            RunShare(work, n);
        }
        return;
    }
    for (int n = 1; n < nWorkers; ++n) {
        try {
            stThreads.emplace_back([&work, n]() { RunShare(work, n); });
        } catch (...) {
            stLeft.push_back(n);  // reserved above: no allocation
        }
    }
    RunShare(work, 0);
    for (const int n : stLeft) {
        RunShare(work, n);
    }
    for (std::thread& thread : stThreads) {
        thread.join();
    }
}

bool QuorvelPlaceRows(const std::vector<std::int32_t>& stRows, int nRows, int nWorkers,
                      QuorvelPlaces& stPlace, bool& bIdentity)
{
    stPlace.clear();
    bIdentity = false;
    if (nRows < 0 || stRows.size() > static_cast<std::size_t>(nRows)) {
        return false;
    }
    try {
        stPlace.resize(static_cast<std::size_t>(nRows));
    } catch (const std::bad_alloc&) {
        return false;
    }
    const auto nList = static_cast<std::size_t>(nRows);
    const auto nShares = static_cast<std::size_t>(std::clamp(nWorkers, 1, std::max(nRows, 1)));
    const std::size_t nCount = stRows.size();
    std::atomic<bool> bBad{false};
    std::atomic<bool> bMoved{nCount != nList};
    std::int32_t* pPlace = stPlace.data();
    QuorvelRunWorkers(static_cast<int>(nShares), [&](int nWorker) {
        const auto nShare = static_cast<std::size_t>(nWorker);
        // This share's stretch of the list rows: it writes their places alone.
        const std::size_t nFrom = nList * nShare / nShares;
        const std::size_t nTo = nList * (nShare + 1) / nShares;
        std::fill(pPlace + nFrom, pPlace + nTo, -1);
        for (std::size_t n = 0; n < nCount; ++n) {
            const std::int32_t nRow = stRows[n];
            if (nRow < 0 || static_cast<std::size_t>(nRow) >= nList) {
                bBad = true;  // every share sees it; any of them says so
                return;
            }
            const auto nAt = static_cast<std::size_t>(nRow);
            if (nAt < nFrom || nAt >= nTo) {
                continue;
            }
            if (pPlace[nAt] >= 0) {
                bBad = true;  // twice
                return;
            }
            pPlace[nAt] = static_cast<std::int32_t>(n);
        }
        // Every row: in order when each of this share's stretch is where it stands.
        if (!bMoved.load(std::memory_order_relaxed)) {
            for (std::size_t nAt = nFrom; nAt < nTo; ++nAt) {
                if (pPlace[nAt] != static_cast<std::int32_t>(nAt)) {
                    bMoved = true;
                    break;
                }
            }
        }
    });
    if (bBad.load()) {
        QuorvelPlaces().swap(stPlace);
        return false;
    }
    bIdentity = !bMoved.load();
    return true;
}
