// Touches the pages of a memory block on a thread of its own, ahead of the thread that fills it.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <thread>

// One thread, started at the first Start and joined by the destructor, touches one block at a
// time: it writes a zero byte into each of its pages, so that the kernel finds and zeroes them
// there and the thread that fills the block later takes no page fault. The block stays the
// caller's: between Start and the Wait after it only the toucher writes into it.
//
// Locking: m_mutex guards the job (block, size, busy) and the stop flag; Start and Wait take it
// from the caller's thread, the toucher's loop takes it around each job, never while it touches.
// No operation throws; a thread that cannot be started makes Start return false.
class QarnPageToucher
{
public:
    QarnPageToucher() = default;
    // Waits for a block being touched, then stops and joins the thread.
    ~QarnPageToucher();
    QarnPageToucher(const QarnPageToucher&) = delete;
    QarnPageToucher& operator=(const QarnPageToucher&) = delete;

    // Hands nBytes at pcBlock to the thread. False, and nothing handed over, when the thread
    // cannot be started or the block handed over last has not been waited for.
    bool Start(char* pcBlock, std::size_t nBytes);
    // Returns once the block handed over last is touched (at once when there is none); the
    // block is then the caller's alone again.
    void Wait();

private:
    void Run();

    std::mutex m_mutex;
    std::condition_variable m_cvJob;   // a job or the stop came
    std::condition_variable m_cvDone;  // the job is done
    char* m_pcBlock = nullptr;
    std::size_t m_nBytes = 0;
    bool m_bBusy = false;  // a block was handed over and not yet touched
    bool m_bStop = false;
    std::thread m_thread;
};
