// UTC texts and dates of "now", broken down once a second or once a day by each thread.
#include "QarnUtcTime.h"

#include <cstdio>
#include <cstring>

#include "CQarn_Clock.h"
#include "QarnWinTypes.h"

namespace {
constexpr std::int64_t SECONDS_PER_DAY = 86400;
// "DD/MM/YYYY hh:mm:ss." and the three digits of the milliseconds after it.
constexpr const char* STAMP_PREFIX_FORMAT = "%02d/%02d/%04d %02d:%02d:%02d.";
constexpr std::size_t MILLISECOND_DIGITS = 3;
// Room for the prefix of any fields GetSystemTime can give (five digits each at most).
constexpr std::size_t PREFIX_SIZE = 48;

// The text of one second, for the thread that wrote it last. bZero: that second cannot be
// broken down, so its milliseconds are written as zero too, as GetSystemTime gives them.
struct CStampCache
{
    bool bValid;
    bool bZero;
    std::int64_t llSecond;
    std::size_t nPrefix;
    char pcPrefix[PREFIX_SIZE];
};
thread_local CStampCache t_stStamp{};

// The day and month of one day since 1970, for the thread that broke it down last.
struct CDayCache
{
    bool bValid;
    std::int64_t llDay;
    int nDay;
    int nMonth;
};
thread_local CDayCache t_stDay{};

// Rounds towards the past, as the breakdown of an instant before 1970 does.
std::int64_t FloorDivide(std::int64_t llValue, std::int64_t llDivisor)
{
    const std::int64_t llQuotient = llValue / llDivisor;
    return llValue % llDivisor < 0 ? llQuotient - 1 : llQuotient;
}

// The prefix of one second into the cache, from the fields GetSystemTime would give.
void BreakDownSecond(std::int64_t llSecond, CStampCache* pCache)
{
    std::tm st{};
    SYSTEMTIME stTime{};
    pCache->bZero = !QarnGmTime(static_cast<std::time_t>(llSecond), &st);
    if (!pCache->bZero) {
        stTime.wYear = static_cast<WORD>(st.tm_year + 1900);
        stTime.wMonth = static_cast<WORD>(st.tm_mon + 1);
        stTime.wDay = static_cast<WORD>(st.tm_mday);
        stTime.wHour = static_cast<WORD>(st.tm_hour);
        stTime.wMinute = static_cast<WORD>(st.tm_min);
        stTime.wSecond = static_cast<WORD>(st.tm_sec);
    }
    const int nPrefix =
        std::snprintf(pCache->pcPrefix, sizeof pCache->pcPrefix, STAMP_PREFIX_FORMAT, stTime.wDay,
                      stTime.wMonth, stTime.wYear, stTime.wHour, stTime.wMinute, stTime.wSecond);
    // Bounded fields always fit; a prefix that did not would stay invalid and be made again.
    pCache->bValid = nPrefix > 0 && static_cast<std::size_t>(nPrefix) < sizeof pCache->pcPrefix;
    pCache->nPrefix = pCache->bValid ? static_cast<std::size_t>(nPrefix) : 0;
    pCache->llSecond = llSecond;
}
}  // namespace

std::size_t QarnFormatTimestamp(std::int64_t llMilliseconds, char* pcStamp, std::size_t nSize)
{
    const std::int64_t llSecond = FloorDivide(llMilliseconds, 1000);
    CStampCache& cache = t_stStamp;
    if (!cache.bValid || cache.llSecond != llSecond) {
        BreakDownSecond(llSecond, &cache);
    }
    const std::size_t nLength = cache.nPrefix + MILLISECOND_DIGITS;
    if (!cache.bValid || nLength >= nSize) {
        if (nSize > 0) {
            pcStamp[0] = '\0';
        }
        return 0;
    }
    const auto nMilli =
        cache.bZero ? 0 : static_cast<unsigned>(llMilliseconds - llSecond * 1000);  // 0 to 999
    std::memcpy(pcStamp, cache.pcPrefix, cache.nPrefix);
    char* pc = pcStamp + cache.nPrefix;
    pc[0] = static_cast<char>('0' + nMilli / 100);
    pc[1] = static_cast<char>('0' + nMilli / 10 % 10);
    pc[2] = static_cast<char>('0' + nMilli % 10);
    pc[3] = '\0';
    return nLength;
}

bool QarnUtcDayAndMonth(std::time_t tTime, int* pnDay, int* pnMonth)
{
    // The date of an instant depends on its day alone: UTC calendar time has no leap seconds.
    const std::int64_t llDay = FloorDivide(static_cast<std::int64_t>(tTime), SECONDS_PER_DAY);
    CDayCache& cache = t_stDay;
    if (!cache.bValid || cache.llDay != llDay) {
        std::tm st{};
        if (!QarnGmTime(tTime, &st)) {
            return false;
        }
        cache = CDayCache{true, llDay, st.tm_mday, st.tm_mon};
    }
    *pnDay = cache.nDay;
    *pnMonth = cache.nMonth;
    return true;
}
