// UTC texts and dates of "now" for records and day file names, without a breakdown per record.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>

// Writes the record timestamp of an instant (milliseconds since 1970, UTC) into pcStamp, a
// buffer of nSize bytes: "%02d/%02d/%04d %02d:%02d:%02d.%03d" of day, month, year, hour,
// minute, second and millisecond, as GetSystemTime breaks the instant down (all zero when it
// cannot). Returns its length, or 0 (and "") when it does not fit.
//   1078495629250 -> "05/03/2004 14:07:09.250"
// Each thread keeps the text of the last second it wrote: within that second only the
// milliseconds are written anew, and another second is broken down once.
std::size_t QarnFormatTimestamp(std::int64_t llMilliseconds, char* pcStamp, std::size_t nSize);

// The UTC day of the month (1 to 31) and month (0 to 11) of a calendar time, as gmtime gives
// them; false, with both left alone, when it cannot break the time down. Each thread keeps the
// last day it broke down.
bool QarnUtcDayAndMonth(std::time_t tTime, int* pnDay, int* pnMonth);
