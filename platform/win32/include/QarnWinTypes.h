// Basic Windows-style types and constants used by the toolkit, on fixed-width C++ types.
#pragma once

#include <cstdint>

using BOOL = int;
using BYTE = std::uint8_t;
using WORD = std::uint16_t;
using DWORD = std::uint32_t;
using LONG = std::int32_t;
using LPSTR = char*;
using LPCSTR = const char*;
using LPVOID = void*;
using HLOCAL = void*;
using HMODULE = void*;

constexpr BOOL TRUE = 1;
constexpr BOOL FALSE = 0;

// Buffer size of a path outside the writer (259 characters and the NUL).
constexpr int MAX_PATH = 260;

// Error numbers: on Linux the last error is errno; ENOENT and ERROR_FILE_NOT_FOUND are both 2.
constexpr DWORD ERROR_SUCCESS = 0;
constexpr DWORD ERROR_FILE_NOT_FOUND = 2;

// A calendar time broken down to the millisecond, as GetSystemTime delivers it (UTC).
struct SYSTEMTIME
{
    WORD wYear;
    WORD wMonth;  // 1 to 12
    WORD wDayOfWeek;
    WORD wDay;  // 1 to 31
    WORD wHour;
    WORD wMinute;
    WORD wSecond;
    WORD wMilliseconds;
};
