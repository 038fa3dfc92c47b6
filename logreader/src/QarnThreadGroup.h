// CQarn_ThreadGroup: the worker threads of one read or parse, with one owner that joins them.
#pragma once

#include <pthread.h>

#include <cstddef>
#include <functional>
#include <memory>
#include <new>
#include <utility>
#include <vector>

// Starts threads on small stacks of its own and joins every one of them, in JoinAll or in its
// destructor, whatever happened meanwhile. A thread that cannot be started (no memory for its
// stack or its record, the system's limit of threads) makes Start return false and starts
// nothing: its work is then the caller's, done on the caller's thread or given up. Once the
// group is joined the stacks are unmapped, so a group leaves no memory behind it.
// The work must not throw; one that does is ended where it threw. Not copyable.
class CQarn_ThreadGroup
{
public:
    // Enough for a SAX2 parse of any piece, with a margin (see the source for the measure).
    static const std::size_t STACK_BYTES;

    CQarn_ThreadGroup() = default;
    ~CQarn_ThreadGroup() { JoinAll(); }
    CQarn_ThreadGroup(const CQarn_ThreadGroup&) = delete;
    CQarn_ThreadGroup& operator=(const CQarn_ThreadGroup&) = delete;

    // Runs work() on a thread of its own; false when no thread was started. Never throws.
    template <class F>
    bool Start(F&& work) noexcept
    {
        try {
            return Launch(std::function<void()>(std::forward<F>(work)));
        } catch (...) {
            return false;  // the work's copy: no memory
        }
    }
    // Waits for every thread started so far and frees their stacks; the group can start again.
    void JoinAll() noexcept;
    // Threads started and not yet joined.
    std::size_t Started() const { return m_workers.size(); }

    // For tests: how the chosen start fails.
    enum class StartFailure
    {
        BAD_ALLOC,  // as when memory for the thread runs out (std::bad_alloc)
        NO_THREADS  // as when the system refuses another thread (EAGAIN)
    };
    // Makes the nNth start from now (1: the next), in any group of the process, fail as eHow
    // says; 0 makes none fail.
    static void FailStartForTest(unsigned nNth, StartFailure eHow) noexcept;

private:
    struct Worker
    {
        std::function<void()> work;
        void* pMapping = nullptr;  // the stack and its guard page; null: the system's stack
        std::size_t nMapping = 0;
        pthread_t thread{};
    };

    bool Launch(std::function<void()> work);
    static void* Run(void* pWorker) noexcept;

    std::vector<std::unique_ptr<Worker>> m_workers;
};
