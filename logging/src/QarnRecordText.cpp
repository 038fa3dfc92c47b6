// Decimal numbers and message texts of a record, written directly where printf needs no help.
#include "QarnRecordText.h"

#include <climits>
#include <cstdio>
#include <cstring>

namespace {
// What has been written of a message text: the bytes that fit go into the buffer, and the
// length counts all of them, as vsnprintf's result does.
struct CTextOut
{
    char* pcOut;
    std::size_t nSize;
    std::size_t nLength;

    void Put(const char* pcText, std::size_t nText)
    {
        if (nLength + 1 < nSize) {
            const std::size_t nRoom = nSize - 1 - nLength;
            std::memcpy(pcOut + nLength, pcText, nText < nRoom ? nText : nRoom);
        }
        nLength += nText;
    }
};
}  // namespace

std::size_t QarnPutDecimal(char* pcOut, long long llValue)
{
    // The magnitude as unsigned, so that the smallest value has one too.
    unsigned long long ullValue = llValue < 0 ? 0ULL - static_cast<unsigned long long>(llValue)
                                              : static_cast<unsigned long long>(llValue);
    char pcDigits[20];
    std::size_t nDigits = 0;
    do {
        pcDigits[nDigits++] = static_cast<char>('0' + ullValue % 10);
        ullValue /= 10;
    } while (ullValue != 0);
    std::size_t nLength = 0;
    if (llValue < 0) {
        pcOut[nLength++] = '-';
    }
    while (nDigits > 0) {
        pcOut[nLength++] = pcDigits[--nDigits];
    }
    return nLength;
}

int QarnFormatText(char* pcOut, std::size_t nSize, const char* pcTemplate, va_list args)
{
    CTextOut out{pcOut, nSize, 0};
    const char* pc = pcTemplate;
    for (;;) {
        const char* lpPercent = std::strchr(pc, '%');
        out.Put(pc,
                lpPercent != nullptr ? static_cast<std::size_t>(lpPercent - pc) : std::strlen(pc));
        if (lpPercent == nullptr) {
            break;
        }
        const char cConversion = lpPercent[1];
        if (cConversion == '%') {
            out.Put("%", 1);
        } else if (cConversion == 's') {
            const char* lpText = va_arg(args, const char*);
            lpText = lpText != nullptr ? lpText : "(null)";  // what the C library prints
            out.Put(lpText, std::strlen(lpText));
        } else if (cConversion == 'd') {
            char pcNumber[24];
            out.Put(pcNumber, QarnPutDecimal(pcNumber, va_arg(args, int)));
        } else {
            // Flags, widths, other conversions: the library's own rules for the rest, on the
            // arguments not yet taken. A full buffer still needs the rest's length.
            const bool bRoom = out.nLength + 1 < nSize;
            if (!bRoom && nSize > 0) {
                pcOut[nSize - 1] = '\0';
            }
            const int nRest = std::vsnprintf(bRoom ? pcOut + out.nLength : nullptr,
                                             bRoom ? nSize - out.nLength : 0, lpPercent, args);
            if (nRest < 0) {
                return -1;
            }
            out.nLength += static_cast<std::size_t>(nRest);
            if (out.nLength > static_cast<std::size_t>(INT_MAX)) {
                return -1;  // as vsnprintf says of a text longer than its result can count
            }
            return static_cast<int>(out.nLength);
        }
        pc = lpPercent + 2;
        if (out.nLength > static_cast<std::size_t>(INT_MAX)) {
            return -1;
        }
    }
    if (nSize > 0) {
        pcOut[out.nLength < nSize ? out.nLength : nSize - 1] = '\0';
    }
    return out.nLength > static_cast<std::size_t>(INT_MAX) ? -1 : static_cast<int>(out.nLength);
}
