// Conversion of the library's texts into the local code set, and atol on 32 bits.
#include "QarnXmlText.h"

#include <langinfo.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <initializer_list>
#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/XMLString.hpp>

#include "LogElement.h"
#include "QarnString.h"

using xercesc::XMLPlatformUtils;
using xercesc::XMLTranscoder;
using xercesc::XMLTransService;

namespace {
// Block size the library asks for; it only sizes the decoding side of a transcoder.
constexpr XMLSize_t TRANSCODER_BLOCK_SIZE = 4096;
// Room per UTF-16 unit in the scratch buffer: more than any code set needs for one unit,
// shift sequences of stateful code sets included.
constexpr std::size_t MAX_BYTES_PER_UNIT = 8;

bool IsHighSurrogate(XMLCh wUnit) { return wUnit >= 0xD800 && wUnit <= 0xDBFF; }

// The code sets that are written as UTF-8: UTF-8 itself, and the plain ASCII of a process that
// never chose a locale (glibc calls it ANSI_X3.4-1968).
bool WritesUtf8(const char* pcCodeSet)
{
    for (const char* pcName : {"UTF-8", "UTF8", "ANSI_X3.4-1968", "ASCII", "US-ASCII"}) {
        if (_stricmp(pcCodeSet, pcName) == 0) {
            return true;
        }
    }
    return false;
}

// ASCII as it is, '?' for every other character (a surrogate pair is one character).
std::size_t ConvertAscii(const XMLCh* pwText, std::size_t nLength, char* pcDest,
                         std::size_t nSize) noexcept
{
    std::size_t nOut = 0;
    for (std::size_t i = 0; i < nLength && nOut + 1 < nSize; ++i) {
        const XMLCh wUnit = pwText[i];
        if (wUnit < 0x80) {
            pcDest[nOut++] = static_cast<char>(wUnit);
            continue;
        }
        pcDest[nOut++] = '?';
        if (IsHighSurrogate(wUnit) && i + 1 < nLength) {
            ++i;
        }
    }
    pcDest[nOut] = '\0';
    return nOut;
}
}  // namespace

CQarn_TextConverter::CQarn_TextConverter() : m_bUtf8(true) {}

CQarn_TextConverter::~CQarn_TextConverter() = default;

void CQarn_TextConverter::Reset()
{
    const char* pcCodeSet = nl_langinfo(CODESET);
    const bool bUtf8 = pcCodeSet == nullptr || *pcCodeSet == '\0' || WritesUtf8(pcCodeSet);
    XMLTransService::Codes eCode = XMLTransService::Ok;
    std::unique_ptr<XMLTranscoder> pTranscoder;
    if (!bUtf8) {
        pTranscoder.reset(XMLPlatformUtils::fgTransService->makeNewTranscoderFor(
            pcCodeSet, eCode, TRANSCODER_BLOCK_SIZE, XMLPlatformUtils::fgMemoryManager));
    }
    // A code set the library does not know is written as UTF-8 rather than not at all.
    m_bUtf8 = pTranscoder == nullptr;
    if (m_bUtf8) {
        pTranscoder.reset(XMLPlatformUtils::fgTransService->makeNewTranscoderFor(
            "UTF-8", eCode, TRANSCODER_BLOCK_SIZE, XMLPlatformUtils::fgMemoryManager));
    }
    if (pTranscoder != nullptr) {
        m_pTranscoder = std::move(pTranscoder);
    }
}

std::size_t CQarn_TextConverter::Convert(const XMLCh* pwText, std::size_t nLength, char* pcDest,
                                         std::size_t nSize)
{
    if (pcDest == nullptr || nSize == 0) {
        return 0;
    }
    if (pwText == nullptr || nLength == 0) {
        pcDest[0] = '\0';
        return 0;
    }
    if (m_pTranscoder == nullptr) {
        return ConvertAscii(pwText, nLength, pcDest, nSize);
    }
    if (!m_bUtf8) {
        return ConvertOther(pwText, nLength, pcDest, nSize);
    }
    // The UTF-8 transcoder stops before the first character that would not fit whole.
    XMLSize_t nEaten = 0;
    const XMLSize_t nBytes =
        m_pTranscoder->transcodeTo(pwText, nLength, reinterpret_cast<XMLByte*>(pcDest), nSize - 1,
                                   nEaten, XMLTranscoder::UnRep_RepChar);
    pcDest[nBytes] = '\0';
    return nBytes;
}

std::size_t CQarn_TextConverter::ConvertNarrow(const unsigned char* pcUnits, std::size_t nLength,
                                               char* pcDest, std::size_t nSize)
{
    if (pcDest == nullptr || nSize == 0) {
        return 0;
    }
    if (m_pTranscoder == nullptr || !m_bUtf8) {
        m_wide.assign(pcUnits, pcUnits + nLength);
        return Convert(m_wide.data(), nLength, pcDest, nSize);
    }
    return QarnNarrowToUtf8(pcUnits, nLength, pcDest, nSize, nullptr);
}

std::size_t CQarn_TextConverter::ConvertOther(const XMLCh* pwText, std::size_t nLength,
                                              char* pcDest, std::size_t nSize)
{
    // Every unit gives at least one byte, so nSize units are more than enough. A surrogate
    // pair is never split: its first half would stay behind in the converter's state.
    std::size_t nUnits = std::min(nLength, nSize);
    if (nUnits < nLength && IsHighSurrogate(pwText[nUnits - 1])) {
        --nUnits;
    }
    m_scratch.resize(std::max(m_scratch.size(), nUnits * MAX_BYTES_PER_UNIT + 16));
    XMLSize_t nEaten = 0;
    const XMLSize_t nBytes =
        m_pTranscoder->transcodeTo(pwText, nUnits, reinterpret_cast<XMLByte*>(m_scratch.data()),
                                   m_scratch.size(), nEaten, XMLTranscoder::UnRep_RepChar);
    // Keep the whole characters that fit, as the locale's multi-byte rules delimit them.
    std::mbstate_t stState{};
    std::size_t nKeep = 0;
    while (nKeep < nBytes) {
        std::size_t nChar = std::mbrlen(m_scratch.data() + nKeep, nBytes - nKeep, &stState);
        if (nChar == 0 || nChar == static_cast<std::size_t>(-1) ||
            nChar == static_cast<std::size_t>(-2)) {
            nChar = 1;
            stState = std::mbstate_t{};
        }
        if (nKeep + nChar > nSize - 1) {
            break;
        }
        nKeep += nChar;
    }
    std::memcpy(pcDest, m_scratch.data(), nKeep);
    pcDest[nKeep] = '\0';
    return nKeep;
}

std::size_t CQarn_TextConverter::ConvertNoThrow(const XMLCh* pwText, char* pcDest,
                                                std::size_t nSize) noexcept
{
    if (pcDest == nullptr || nSize == 0) {
        return 0;
    }
    const std::size_t nLength = pwText != nullptr ? xercesc::XMLString::stringLen(pwText) : 0;
    try {
        return Convert(pwText, nLength, pcDest, nSize);
    } catch (...) {
        return ConvertAscii(pwText, nLength, pcDest, nSize);
    }
}

std::size_t QarnNarrowToUtf8(const unsigned char* pcUnits, std::size_t nLength, char* pcDest,
                             std::size_t nSize, std::size_t* pnUsed)
{
    if (pcDest == nullptr || nSize == 0) {
        if (pnUsed != nullptr) {
            *pnUsed = 0;
        }
        return 0;
    }
    // What the UTF-8 transcoder writes for these units: ASCII as it is, U+0080 to U+00FF in
    // two bytes, and nothing of a character that would not fit whole.
    const std::size_t nRoom = nSize - 1;
    std::size_t nOut = 0;
    std::size_t i = 0;
    while (i < nLength) {
        // A run of ASCII goes eight bytes at a time.
        std::uint64_t ullEight = 0;
        if (i + 8 <= nLength && nOut + 8 <= nRoom) {
            std::memcpy(&ullEight, pcUnits + i, sizeof ullEight);
            if ((ullEight & 0x8080808080808080ULL) == 0) {
                std::memcpy(pcDest + nOut, &ullEight, sizeof ullEight);
                i += 8;
                nOut += 8;
                continue;
            }
        }
        const unsigned char c = pcUnits[i];
        if (c < 0x80) {
            if (nOut + 1 > nRoom) {
                break;
            }
            pcDest[nOut++] = static_cast<char>(c);
        } else {
            if (nOut + 2 > nRoom) {
                break;
            }
            pcDest[nOut++] = static_cast<char>(0xC0 | (c >> 6));
            pcDest[nOut++] = static_cast<char>(0x80 | (c & 0x3F));
        }
        ++i;
    }
    pcDest[nOut] = '\0';
    if (pnUsed != nullptr) {
        *pnUsed = i;
    }
    return nOut;
}

bool QarnCopyText(char* pcDest, std::size_t nSize, const char* pcText)
{
    if (pcDest == nullptr || nSize == 0) {
        return false;
    }
    const int nLength = std::snprintf(pcDest, nSize, "%s", pcText != nullptr ? pcText : "");
    if (nLength < 0) {
        pcDest[0] = '\0';
        return false;
    }
    return static_cast<std::size_t>(nLength) < nSize;
}

std::int32_t QarnAtol32(const char* pcText)
{
    if (pcText == nullptr) {
        return 0;
    }
    const char* pc = pcText;
    while (*pc == ' ' || (*pc >= '\t' && *pc <= '\r')) {
        ++pc;
    }
    const bool bNegative = *pc == '-';
    if (*pc == '-' || *pc == '+') {
        ++pc;
    }
    // Accumulate towards the limit of the sign, so that INT32_MIN is reachable.
    const long long llLimit = bNegative ? -static_cast<long long>(INT32_MIN) : INT32_MAX;
    long long llValue = 0;
    for (; *pc >= '0' && *pc <= '9'; ++pc) {
        llValue = std::min(llLimit, llValue * 10 + (*pc - '0'));
    }
    return static_cast<std::int32_t>(bNegative ? -llValue : llValue);
}

bool QarnAtol32Units(const char16_t* pwText, std::size_t nLength, std::int32_t* plValue)
{
    *plValue = 0;
    // The converted text keeps at most this many bytes, one for each ASCII unit.
    const std::size_t nEnd = std::min(nLength, static_cast<std::size_t>(QARN_NUMBER_TEXT_SIZE - 1));
    std::size_t i = 0;
    while (i < nEnd && (pwText[i] == u' ' || (pwText[i] >= u'\t' && pwText[i] <= u'\r'))) {
        ++i;
    }
    const bool bNegative = i < nEnd && pwText[i] == u'-';
    if (i < nEnd && (pwText[i] == u'-' || pwText[i] == u'+')) {
        ++i;
    }
    const long long llLimit = bNegative ? -static_cast<long long>(INT32_MIN) : INT32_MAX;
    long long llValue = 0;
    for (; i < nEnd && pwText[i] >= u'0' && pwText[i] <= u'9'; ++i) {
        llValue = std::min(llLimit, llValue * 10 + (pwText[i] - u'0'));
    }
    if (i < nEnd && pwText[i] >= 0x80) {
        return false;
    }
    *plValue = static_cast<std::int32_t>(bNegative ? -llValue : llValue);
    return true;
}
