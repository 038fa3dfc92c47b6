// Runtime string helpers of the Windows C library, on Linux.
#pragma once

#include <cstddef>

// Compares two strings without regard to ASCII case, like strcasecmp.
int _stricmp(const char* pcLeft, const char* pcRight);

// Writes lValue in the given radix (2 to 36) into pcBuffer, which must hold at least 34 bytes
// for radix 2; returns pcBuffer. Negative values get a minus sign in radix 10.
char* _ltoa(long lValue, char* pcBuffer, int nRadix);
