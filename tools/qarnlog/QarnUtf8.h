// UTF-8 sequences and the C1 control characters, for the terminal rows and the JSON lines.
#pragma once

#include <cstddef>
#include <string_view>

// Length of the valid UTF-8 sequence at the start of s (not empty; 1 to 4), or 0 when it is
// not one: no overlong forms, no surrogates, nothing above U+10FFFF.
std::size_t QarnUtf8SequenceLength(std::string_view s);

// The code point of the valid UTF-8 sequence of nLength bytes at the start of s.
//   "\xC2\x9B" -> 0x9B
unsigned long QarnUtf8CodePoint(std::string_view s, std::size_t nLength);

// U+0080 to U+009F, such as the 8-bit CSI 0x9B that terminals obey.
constexpr bool QarnIsC1Control(unsigned long ulCode) { return ulCode >= 0x80 && ulCode <= 0x9F; }
