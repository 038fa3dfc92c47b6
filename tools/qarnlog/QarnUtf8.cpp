// UTF-8 sequences: their length and their code point.
#include "QarnUtf8.h"

namespace {
// Measures and decodes UTF-8 in two steps. The length function checks the bytes; the decoder tests
// nothing itself, so it needs a nonzero length obtained from the same text.
bool IsContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }
}  // namespace

std::size_t QarnUtf8SequenceLength(std::string_view s)
{
    const auto c0 = static_cast<unsigned char>(s[0]);
    if (c0 < 0x80) {
        return 1;
    }
    std::size_t nLength = 0;
    unsigned char nLow = 0x80;  // bounds of the second byte
    unsigned char nHigh = 0xBF;
    if (c0 >= 0xC2 && c0 <= 0xDF) {
        nLength = 2;
    } else if (c0 >= 0xE0 && c0 <= 0xEF) {
        nLength = 3;
        // After E0, a second byte below A0 would be an overlong form; after ED, one above 9F a
        // surrogate, as ED A0 80 would give U+D800.
        nLow = c0 == 0xE0 ? 0xA0 : 0x80;
        nHigh = c0 == 0xED ? 0x9F : 0xBF;
    } else if (c0 >= 0xF0 && c0 <= 0xF4) {
        nLength = 4;
        nLow = c0 == 0xF0 ? 0x90 : 0x80;
        nHigh = c0 == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 0;
    }
    if (s.size() < nLength) {
        return 0;
    }
    const auto c1 = static_cast<unsigned char>(s[1]);
    if (c1 < nLow || c1 > nHigh) {
        return 0;
    }
    for (std::size_t i = 2; i < nLength; ++i) {
        if (!IsContinuation(static_cast<unsigned char>(s[i]))) {
            return 0;
        }
    }
    return nLength;
}

unsigned long QarnUtf8CodePoint(std::string_view s, std::size_t nLength)
{
    const auto c0 = static_cast<unsigned char>(s[0]);
    if (nLength == 1) {
        return c0;
    }
    // Masks off the lead byte's length bits: for C2 9B, 0xFF >> 3 is 0x1F and leaves 2, then (2 <<
    // 6) | 0x1B is 0x9B.
    unsigned long ulCode = c0 & (0xFFu >> (nLength + 1));
    for (std::size_t i = 1; i < nLength; ++i) {
        ulCode = (ulCode << 6) | (static_cast<unsigned char>(s[i]) & 0x3Fu);
    }
    return ulCode;
}
