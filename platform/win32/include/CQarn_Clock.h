// The one source of "now" for the toolkit: the system clock, or a fixed time set by tests.
#pragma once

#include <cstdint>
#include <ctime>

#include "QarnWinTypes.h"

// Every time the toolkit writes or compares (timestamps, the day of a file name, the month of
// the monthly reuse) comes from here. Thread-safe: the fixed time is an atomic value.
class CQarn_Clock
{
public:
    // Milliseconds since 1970-01-01 00:00:00 UTC.
    static std::int64_t NowMilliseconds();
    // Freezes "now" at the given UTC instant until Release is called.
    static void SetFixed(std::int64_t llMillisecondsSinceEpoch);
    // Freezes "now" at a UTC calendar date; month 1 to 12.
    static void SetFixedUtc(int nYear, int nMonth, int nDay, int nHour = 12, int nMinute = 0,
                            int nSecond = 0, int nMillisecond = 0);
    // Back to the system clock.
    static void Release();
    // Seconds since the epoch for a UTC calendar date; month 1 to 12.
    static std::time_t UtcToTime(int nYear, int nMonth, int nDay, int nHour = 0, int nMinute = 0,
                                 int nSecond = 0);
};

// The current time in UTC, with milliseconds.
void GetSystemTime(SYSTEMTIME* lpSystemTime);

// The current calendar time in seconds, like time(); also stored through ptNow when given.
std::time_t QarnTime(std::time_t* ptNow);

// Breaks a calendar time down as UTC into the caller's record; false if it cannot.
bool QarnGmTime(std::time_t tTime, std::tm* pstTime);
