// The pieces of a record's text that are written without the printf machinery.
#pragma once

#include <cstdarg>
#include <cstddef>

// Writes the decimal text of llValue at pcOut, as %d and %ld print it, without a NUL; returns
// its length (at most 20).  -1000 -> "-1000"
std::size_t QarnPutDecimal(char* pcOut, long long llValue);

// vsnprintf of a message template: the same bytes in pcOut (nSize bytes, cut and NUL-terminated
// as vsnprintf cuts) and the same result. Plain text, "%%", "%s" and "%d" are written here; at
// any other conversion the rest of the template and the arguments left go to vsnprintf.
//   ("%d items from %s", 42, "in.txt") -> "42 items from in.txt", 20
int QarnFormatText(char* pcOut, std::size_t nSize, const char* pcTemplate, va_list args);
