// The toolkit's clock: the system clock, or a fixed instant for tests.
#include "CQarn_Clock.h"

#include <atomic>
#include <chrono>

namespace {
// INT64_MIN means "not fixed": no real instant is that far back.
constexpr std::int64_t NOT_FIXED = INT64_MIN;
// One atomic holds both the switch and the instant, so a thread cannot see a fixed clock without
// its value.
std::atomic<std::int64_t> g_llFixedMs{NOT_FIXED};
}  // namespace

std::int64_t CQarn_Clock::NowMilliseconds()
{
    // Loaded once: a second load for the return could yield NOT_FIXED if Release ran in between.
    // Relaxed order is enough, as no other data is published through this value.
    const std::int64_t llFixed = g_llFixedMs.load(std::memory_order_relaxed);
    if (llFixed != NOT_FIXED) {
        return llFixed;
    }
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

void CQarn_Clock::SetFixed(std::int64_t llMillisecondsSinceEpoch)
{
    g_llFixedMs.store(llMillisecondsSinceEpoch, std::memory_order_relaxed);
}

void CQarn_Clock::SetFixedUtc(int nYear, int nMonth, int nDay, int nHour, int nMinute, int nSecond,
                              int nMillisecond)
{
    const std::int64_t llSeconds = UtcToTime(nYear, nMonth, nDay, nHour, nMinute, nSecond);
    // 2024-01-01 12:00:00 with 250 ms gives 1704110400 * 1000 + 250 = 1704110400250.
    SetFixed(llSeconds * 1000 + nMillisecond);
}

void CQarn_Clock::Release() { g_llFixedMs.store(NOT_FIXED, std::memory_order_relaxed); }

std::time_t CQarn_Clock::UtcToTime(int nYear, int nMonth, int nDay, int nHour, int nMinute,
                                   int nSecond)
{
    std::tm st{};
    // A tm counts years from 1900 and months from 0, so March 2024 is stored as 124 and 2.
    st.tm_year = nYear - 1900;
    st.tm_mon = nMonth - 1;
    st.tm_mday = nDay;
    st.tm_hour = nHour;
    st.tm_min = nMinute;
    st.tm_sec = nSecond;
    // Reads the fields as UTC, where mktime would apply the local zone. Days out of range carry
    // over: 30 February 2024 becomes 1 March.
    return timegm(&st);
}

void GetSystemTime(SYSTEMTIME* lpSystemTime)
{
    const std::int64_t llNowMs = CQarn_Clock::NowMilliseconds();
    // Division truncates towards zero: -1 ms gives second 0 and remainder -1, which the branch
    // below turns into second -1 and 999 ms.
    std::int64_t llSeconds = llNowMs / 1000;
    std::int64_t llMs = llNowMs % 1000;
    if (llMs < 0) {  // instants before 1970 round towards the past
        llMs += 1000;
        --llSeconds;
    }
    std::tm st{};
    if (!QarnGmTime(static_cast<std::time_t>(llSeconds), &st)) {
        *lpSystemTime = SYSTEMTIME{};
        return;
    }
    lpSystemTime->wYear = static_cast<WORD>(st.tm_year + 1900);
    lpSystemTime->wMonth = static_cast<WORD>(st.tm_mon + 1);
    lpSystemTime->wDayOfWeek = static_cast<WORD>(st.tm_wday);
    lpSystemTime->wDay = static_cast<WORD>(st.tm_mday);
    lpSystemTime->wHour = static_cast<WORD>(st.tm_hour);
    lpSystemTime->wMinute = static_cast<WORD>(st.tm_min);
    lpSystemTime->wSecond = static_cast<WORD>(st.tm_sec);
    lpSystemTime->wMilliseconds = static_cast<WORD>(llMs);
}

std::time_t QarnTime(std::time_t* ptNow)
{
    std::int64_t llMs = CQarn_Clock::NowMilliseconds();
    // Rounds down as GetSystemTime does, so both name the same second: -1500 ms gives -1 - 1 = -2.
    std::int64_t llSeconds = llMs / 1000 - (llMs % 1000 < 0 ? 1 : 0);
    const auto tNow = static_cast<std::time_t>(llSeconds);
    if (ptNow != nullptr) {
        *ptNow = tNow;
    }
    return tNow;
}

bool QarnGmTime(std::time_t tTime, std::tm* pstTime)
{
    return gmtime_r(&tTime, pstTime) != nullptr;
}
