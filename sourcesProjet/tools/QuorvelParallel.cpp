// Running one piece of work on several threads at once.
#include "QuorvelParallel.h"

#include <algorithm>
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
