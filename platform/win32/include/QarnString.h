// Runtime string helpers of the Windows C library, on Linux.
#pragma once

#include <climits>
#include <cstddef>

// Compares two strings without regard to ASCII case, like strcasecmp.
// NOLINTNEXTLINE(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp): the runtime's name
int _stricmp(const char* pcLeft, const char* pcRight);

// Bytes that _ltoa may write for any long in any radix: on 64-bit Linux a long takes 64 digits
// in radix 2, then the NUL (65 bytes), and one more keeps room for a sign.
constexpr std::size_t QARN_LTOA_BUFFER_SIZE = sizeof(long) * CHAR_BIT + 2;

// Writes lValue in the given radix (2 to 36) into pcBuffer, which must hold
// QARN_LTOA_BUFFER_SIZE bytes for radix 2 (21 suffice for radix 10: "-9223372036854775808");
// returns pcBuffer. Negative values get a minus sign in radix 10; in other radixes the bits of
// the value are written as unsigned, as the Windows runtime does.
// NOLINTNEXTLINE(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp): the runtime's name
char* _ltoa(long lValue, char* pcBuffer, int nRadix);
