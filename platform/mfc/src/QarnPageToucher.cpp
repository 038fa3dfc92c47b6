// The page toucher: one thread that writes into each page of the blocks it is handed.
#include "detail/QarnPageToucher.h"

#include <unistd.h>

#include <system_error>

namespace {
// A page size below the real one touches some pages twice, which costs little.
constexpr std::size_t FALLBACK_PAGE_BYTES = 4096;

std::size_t PageBytes()
{
    const long lPage = sysconf(_SC_PAGESIZE);
    return lPage > 0 ? static_cast<std::size_t>(lPage) : FALLBACK_PAGE_BYTES;
}
}  // namespace

QarnPageToucher::~QarnPageToucher()
{
    if (!m_thread.joinable()) {
        return;
    }
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_bStop = true;
    }
    m_cvJob.notify_one();
    m_thread.join();
}

bool QarnPageToucher::Start(char* pcBlock, std::size_t nBytes)
{
    if (!m_thread.joinable()) {
        try {
            m_thread = std::thread([this]() { Run(); });
        } catch (const std::system_error&) {
            return false;
        }
    }
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_bBusy) {
            return false;
        }
        m_pcBlock = pcBlock;
        m_nBytes = nBytes;
        m_bBusy = true;
    }
    m_cvJob.notify_one();
    return true;
}

void QarnPageToucher::Wait()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_cvDone.wait(lock, [this]() { return !m_bBusy; });
}

void QarnPageToucher::Run()
{
    const std::size_t nPage = PageBytes();
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        // A job handed over before the stop is still done: its owner may be waiting for it.
        m_cvJob.wait(lock, [this]() { return m_bBusy || m_bStop; });
        if (!m_bBusy) {
            return;
        }
        char* pcBlock = m_pcBlock;
        const std::size_t nBytes = m_nBytes;
        lock.unlock();
        for (std::size_t i = 0; i < nBytes; i += nPage) {
            static_cast<volatile char*>(pcBlock)[i] = 0;
        }
        lock.lock();
        m_bBusy = false;
        m_pcBlock = nullptr;
        m_cvDone.notify_all();
    }
}
