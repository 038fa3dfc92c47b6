// String helpers of the Windows C library.
#include "QarnString.h"

#include <strings.h>

#include <climits>

int _stricmp(const char* pcLeft, const char* pcRight) { return strcasecmp(pcLeft, pcRight); }

char* _ltoa(long lValue, char* pcBuffer, int nRadix)
{
    if (nRadix < 2 || nRadix > 36) {
        pcBuffer[0] = '\0';
        return pcBuffer;
    }
    // Work on the magnitude as unsigned, so LONG_MIN has no overflow.
    const bool bNegative = nRadix == 10 && lValue < 0;
    unsigned long ulValue =
        bNegative ? 0UL - static_cast<unsigned long>(lValue) : static_cast<unsigned long>(lValue);
    char pcDigits[sizeof(long) * CHAR_BIT];  // radix 2 needs the most: one digit per bit
    int nCount = 0;
    if (nRadix == 10) {
        // The common radix as a constant: a multiplication per digit, not a division.
        do {
            pcDigits[nCount++] = static_cast<char>('0' + ulValue % 10);
            ulValue /= 10;
        } while (ulValue != 0);
    }
    while (nCount == 0 || ulValue != 0) {
        const unsigned long ulDigit = ulValue % static_cast<unsigned long>(nRadix);
        pcDigits[nCount++] = static_cast<char>(ulDigit < 10 ? '0' + ulDigit : 'a' + ulDigit - 10);
        ulValue /= static_cast<unsigned long>(nRadix);
    }
    char* pc = pcBuffer;
    if (bNegative) {
        *pc++ = '-';
    }
    while (nCount > 0) {
        *pc++ = pcDigits[--nCount];
    }
    *pc = '\0';
    return pcBuffer;
}
