// XML escaping of logged values.
#include "QarnXmlEscape.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

// Length of a valid UTF-8 sequence at pc (at most nLeft bytes), with its code point, or 0 when
// the bytes there are not one (overlong forms, surrogates and values past U+10FFFF included).
std::size_t DecodeUtf8(const unsigned char* pc, std::size_t nLeft, std::uint32_t* pCodePoint)
{
    const unsigned char c = pc[0];
    std::size_t nCount;
    std::uint32_t uMin;
    std::uint32_t u;
    if (c >= 0xC2 && c <= 0xDF) {
        nCount = 2, uMin = 0x80, u = c & 0x1Fu;
    } else if (c >= 0xE0 && c <= 0xEF) {
        nCount = 3, uMin = 0x800, u = c & 0x0Fu;
    } else if (c >= 0xF0 && c <= 0xF4) {
        nCount = 4, uMin = 0x10000, u = c & 0x07u;
    } else {
        return 0;
    }
    if (nLeft < nCount) {
        return 0;
    }
    for (std::size_t i = 1; i < nCount; ++i) {
        if ((pc[i] & 0xC0u) != 0x80u) {
            return 0;
        }
        u = (u << 6) | (pc[i] & 0x3Fu);
    }
    if (u < uMin || u > 0x10FFFF || (u >= 0xD800 && u <= 0xDFFF)) {
        return 0;
    }
    *pCodePoint = u;
    return nCount;
}

// Which bytes go out as they are, in element text [0] and in an attribute value [1]: printable
// ASCII but & < > (and " in an attribute), DEL, and TAB and LF in text.
struct CPlainBytes
{
    bool abPlain[2][256];
    constexpr CPlainBytes() : abPlain{}
    {
        for (int c = 0x20; c < 0x80; ++c) {
            const bool bReserved = c == '&' || c == '<' || c == '>';
            abPlain[0][c] = !bReserved;
            abPlain[1][c] = !bReserved && c != '"';
        }
        abPlain[0][0x09] = true;  // TAB
        abPlain[0][0x0A] = true;  // LF
    }
};
constexpr CPlainBytes PLAIN_BYTES;

bool IsXmlChar(std::uint32_t u)
{
    return u == 0x9 || u == 0xA || u == 0xD || (u >= 0x20 && u <= 0xD7FF) ||
           (u >= 0xE000 && u <= 0xFFFD) || (u >= 0x10000 && u <= 0x10FFFF);
}
}  // namespace

std::size_t QarnXmlAppend(char* pcDest, std::size_t nSize, std::size_t nLength,
                          const char* pcSource, QarnXmlContext eContext)
{
    if (nSize == 0 || nLength >= nSize) {
        return nLength;
    }
    const auto* pc = reinterpret_cast<const unsigned char*>(pcSource);
    std::size_t nLeft = std::strlen(pcSource);
    const bool bAttribute = eContext == QarnXmlContext::ATTRIBUTE;
    const bool* abPlain = PLAIN_BYTES.abPlain[bAttribute ? 1 : 0];
    while (nLeft > 0) {
        // A run of bytes that go out as they are, as far as they fit.
        std::size_t nRun = 0;
        while (nRun < nLeft && abPlain[pc[nRun]]) {
            ++nRun;
        }
        if (nRun > 0) {
            const std::size_t nRoom = nSize - 1 - nLength;
            std::memcpy(pcDest + nLength, pc, nRun < nRoom ? nRun : nRoom);
            if (nRun > nRoom) {
                nLength += nRoom;
                break;
            }
            nLength += nRun;
            pc += nRun;
            nLeft -= nRun;
            if (nLeft == 0) {
                break;
            }
        }
        std::uint32_t u = pc[0];
        std::size_t nUsed = 1;
        if (u >= 0x80) {
            nUsed = DecodeUtf8(pc, nLeft, &u);
            if (nUsed == 0) {  // not UTF-8: a Latin-1 letter written elsewhere
                u = pc[0];
                nUsed = 1;
            }
        }
        char pcRef[16];
        const char* lpOut = pcRef;
        std::size_t nOut = 1;
        if (!IsXmlChar(u)) {
            lpOut = "&#65533;", nOut = 8;
        } else if (u == '&') {
            lpOut = "&amp;", nOut = 5;
        } else if (u == '<') {
            lpOut = "&lt;", nOut = 4;
        } else if (u == '>') {
            lpOut = "&gt;", nOut = 4;
        } else if (u == '"' && bAttribute) {
            lpOut = "&quot;", nOut = 6;
        } else if (u == '\r' || u >= 0x80 || (bAttribute && (u == '\t' || u == '\n'))) {
            const int n = std::snprintf(pcRef, sizeof pcRef, "&#%u;", static_cast<unsigned>(u));
            nOut = n > 0 ? static_cast<std::size_t>(n) : 0;
        } else {
            pcRef[0] = static_cast<char>(u);
        }
        if (nLength + nOut >= nSize) {
            break;
        }
        std::memcpy(pcDest + nLength, lpOut, nOut);
        nLength += nOut;
        pc += nUsed;
        nLeft -= nUsed;
    }
    pcDest[nLength] = '\0';
    return nLength;
}

std::size_t QarnUtf8CompleteLength(const char* pcText, std::size_t nLength)
{
    const auto* pc = reinterpret_cast<const unsigned char*>(pcText);
    // Look back over at most three continuation bytes for the lead byte of the last sequence.
    std::size_t nBack = 0;
    while (nBack < 3 && nBack < nLength && (pc[nLength - 1 - nBack] & 0xC0u) == 0x80u) {
        ++nBack;
    }
    if (nBack == nLength) {
        return nLength;
    }
    const unsigned char cLead = pc[nLength - 1 - nBack];
    std::size_t nNeeded = 0;
    if (cLead >= 0xC2 && cLead <= 0xDF) {
        nNeeded = 2;
    } else if (cLead >= 0xE0 && cLead <= 0xEF) {
        nNeeded = 3;
    } else if (cLead >= 0xF0 && cLead <= 0xF4) {
        nNeeded = 4;
    }
    if (nNeeded != 0 && nBack + 1 < nNeeded) {
        return nLength - nBack - 1;  // the last sequence lost its tail
    }
    return nLength;
}
