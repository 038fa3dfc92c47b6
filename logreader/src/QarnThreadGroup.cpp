// CQarn_ThreadGroup: pthreads on stacks mapped for them, joined and unmapped by their owner.
#include "QarnThreadGroup.h"

#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

// Under the sanitizers the system lays out the stacks itself (they watch its stacks), at a
// size that fits their larger frames; elsewhere the group maps them.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define QARN_SYSTEM_STACKS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define QARN_SYSTEM_STACKS 1
#endif
#endif

namespace {
// Measured (the pages of each stack in memory after its thread ended, over every reader test
// on 8 workers and a piece with a record of 20,000 attributes, 100,000 nested elements and a
// text of 1 MB): a piece's parse or a share's read touches at most 20 KB of its stack, the
// thread's own start included. 256 KB leaves a margin of twelve; the sanitizers' larger
// frames get four times as much.
#if defined(QARN_SYSTEM_STACKS)
constexpr std::size_t STACK_SIZE = std::size_t{1024} * 1024;
#else
constexpr std::size_t STACK_SIZE = std::size_t{256} * 1024;
#endif

// The test hook: the start counted s_nFailAt fails as s_nFailHow says.
std::atomic<unsigned> s_nStarts{0};
std::atomic<unsigned> s_nFailAt{0};
std::atomic<int> s_nFailHow{0};
}  // namespace

const std::size_t CQarn_ThreadGroup::STACK_BYTES = STACK_SIZE;

void CQarn_ThreadGroup::FailStartForTest(unsigned nNth, StartFailure eHow) noexcept
{
    s_nFailHow.store(static_cast<int>(eHow));
    s_nFailAt.store(nNth == 0 ? 0 : s_nStarts.load() + nNth);
}

bool CQarn_ThreadGroup::Launch(std::function<void()> work)
{
    // Room first: once the thread runs, keeping its record cannot fail.
    m_workers.reserve(m_workers.size() + 1);
    auto pWorker = std::make_unique<Worker>();
    pWorker->work = std::move(work);

    const unsigned nStart = s_nStarts.fetch_add(1) + 1;
    if (nStart == s_nFailAt.load()) {
        if (static_cast<StartFailure>(s_nFailHow.load()) == StartFailure::BAD_ALLOC) {
            throw std::bad_alloc();
        }
        return false;  // EAGAIN
    }

    pthread_attr_t attributes;
    if (::pthread_attr_init(&attributes) != 0) {
        return false;
    }
    bool bReady = true;
#if defined(QARN_SYSTEM_STACKS)
    bReady = ::pthread_attr_setstacksize(&attributes, STACK_SIZE) == 0;
#else
    // The stack, with one page below it that faults instead of letting it overrun.
    const auto nPage = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    void* pMapping = ::mmap(nullptr, STACK_SIZE + nPage, PROT_READ | PROT_WRITE,
                            MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
    if (pMapping == MAP_FAILED) {
        bReady = false;
    } else {
        pWorker->pMapping = pMapping;
        pWorker->nMapping = STACK_SIZE + nPage;
        bReady = ::mprotect(pMapping, nPage, PROT_NONE) == 0 &&
                 ::pthread_attr_setstack(&attributes, static_cast<char*>(pMapping) + nPage,
                                         STACK_SIZE) == 0;
    }
#endif
    const bool bStarted =
        bReady && ::pthread_create(&pWorker->thread, &attributes, &Run, pWorker.get()) == 0;
    static_cast<void>(::pthread_attr_destroy(&attributes));  // fails only on a bad object
    if (!bStarted) {
        if (pWorker->pMapping != nullptr) {
            // Never used by a thread; only whether the pages went back now.
            static_cast<void>(::munmap(pWorker->pMapping, pWorker->nMapping));
        }
        return false;
    }
    m_workers.push_back(std::move(pWorker));  // reserved above
    return true;
}

void* CQarn_ThreadGroup::Run(void* pWorker) noexcept
{
    try {
        static_cast<Worker*>(pWorker)->work();
    } catch (...) {
        // The work's own failure: it ends here, and the owner still joins the thread.
    }
    return nullptr;
}

void CQarn_ThreadGroup::JoinAll() noexcept
{
    for (const std::unique_ptr<Worker>& pWorker : m_workers) {
        // A thread of this group, joined once: pthread_join has no failure left to give.
        static_cast<void>(::pthread_join(pWorker->thread, nullptr));
        if (pWorker->pMapping != nullptr) {
            // The thread has ended: nothing uses its stack any more.
            static_cast<void>(::munmap(pWorker->pMapping, pWorker->nMapping));
        }
    }
    m_workers.clear();
}
