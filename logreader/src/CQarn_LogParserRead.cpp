// CQarn_LogParser: walking the records of the open document, filtering and decoding them.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <xercesc/util/XMLException.hpp>

#include "CQarn_LogParserImpl.h"
#include "QarnMessageType.h"

using namespace xercesc;

namespace {
constexpr const char* METHOD = "GetLogElement";
// A record's bytes before its text (the attributes' fields) and from its category on.
constexpr std::size_t HEAD_BYTES = offsetof(LogElement, pcText);
constexpr std::size_t TAIL_OFFSET = offsetof(LogElement, nCategory);
static_assert(TAIL_OFFSET == HEAD_BYTES + QARN_TEXT_SIZE, "the text lies between head and tail");

// The six attributes' names for the log, in the order in which they are looked up. Each value
// is cut to its field if it is longer (the element is still returned): timestamp 24
// characters, class and method 259, the numeric texts 19, always at a character boundary.
constexpr const char* ATTRIBUTE_NAMES[QARN_ATTRIBUTE_COUNT] = {"timestamp", "class", "method",
                                                               "threadid",  "type",  "id"};
// The most bytes that one character takes in the texts a record is converted to (UTF-8).
constexpr std::size_t MAX_CHARACTER_BYTES = 4;
// A record that the parse decoded: attributes and numbers, strings all narrow (for a UTF-8
// target written straight, ASCII as it is); and all six attributes there.
constexpr std::uint8_t DECODED_FLAGS = QARN_RECORD_HAS_ATTRIBUTES | QARN_RECORD_NUMBERS;
constexpr std::uint8_t WIDE_FLAGS = QARN_RECORD_ATTRIBUTES_WIDE | QARN_RECORD_TEXT_WIDE;
constexpr std::uint8_t ALL_ATTRIBUTES = (1u << QARN_ATTRIBUTE_COUNT) - 1;

// The library's copy, called and not expanded in place, for the values over 32 bytes.
__attribute__((noinline)) void CopyBytes(char* pcTo, const unsigned char* pcFrom, std::size_t n)
{
    std::memcpy(pcTo, pcFrom, n);
}

// n bytes, for the short values (a timestamp, most names): up to 32 bytes in two fixed-size
// copies that may overlap, each within the n bytes, so no call; longer ones call the library.
inline void CopyValue(char* pcTo, const unsigned char* pcFrom, std::size_t n)
{
    if (n > 32) {
        CopyBytes(pcTo, pcFrom, n);
    } else if (n >= 16) {
        std::memcpy(pcTo, pcFrom, 16);
        std::memcpy(pcTo + n - 16, pcFrom + n - 16, 16);
    } else if (n >= 8) {
        std::memcpy(pcTo, pcFrom, 8);
        std::memcpy(pcTo + n - 8, pcFrom + n - 8, 8);
    } else if (n >= 4) {
        std::memcpy(pcTo, pcFrom, 4);
        std::memcpy(pcTo + n - 4, pcFrom + n - 4, 4);
    } else {
        for (std::size_t i = 0; i < n; ++i) {
            pcTo[i] = static_cast<char>(pcFrom[i]);
        }
    }
}

// Whether a whole text that ConvertInto(pcInto, nInto) converts, nWritten bytes of it into a
// field of nSize bytes, was cut there. One that ends within a character of the field's end is
// converted again with room to spare: it was cut when more of it comes out.
template <class Convert>
bool CutAtField(std::size_t nWritten, std::size_t nSize, const Convert& ConvertInto)
{
    if (nWritten + MAX_CHARACTER_BYTES < nSize - 1) {
        return false;
    }
    char pcRoom[QARN_TEXT_SIZE + 2 * MAX_CHARACTER_BYTES];
    return nSize + MAX_CHARACTER_BYTES <= sizeof pcRoom &&
           ConvertInto(pcRoom, nSize + MAX_CHARACTER_BYTES) > nWritten;
}
}  // namespace

bool CQarn_LogParser::Impl::CopyDecoded(const QarnCompactRecord& rRecord, const char* pcDateFilter,
                                        int lTypeFilter, LogElement& st)
{
    const unsigned char* pcString = m_document.First(rRecord);
    const std::uint16_t* pnLength = rRecord.pnLength;
    // ASCII is copied as it is; other narrow units go to UTF-8 as the walk's conversion
    // writes them, which for a UTF-8 target never fails.
    const bool bAscii = (rRecord.nFlags & QARN_RECORD_ASCII) != 0;
    // Each writes a value into a field that is all zeros and gives the bytes written.
    const auto Copy = [this, bAscii](char* pcField, std::size_t nSize, const unsigned char* pcFrom,
                                     std::size_t nLength) {
        if (bAscii) {
            const std::size_t nCopy = nLength < nSize ? nLength : nSize - 1;
            CopyValue(pcField, pcFrom, nCopy);
            return nCopy;
        }
        return m_converter.ConvertNarrow(pcFrom, nLength, pcField, nSize);
    };
    if (pcDateFilter[0] != '\0') {
        char pcTimeStamp[QARN_TIMESTAMP_SIZE] = {};
        Copy(pcTimeStamp, sizeof pcTimeStamp, pcString, pnLength[QARN_STRING_TIMESTAMP]);
        if (std::strstr(pcTimeStamp, pcDateFilter) == nullptr) {
            return false;
        }
    }
    if (!QarnTypeFilterPasses(lTypeFilter, rRecord.plNumbers[QARN_NUMBER_TYPE])) {
        return false;
    }
    // The whole record is zeroed in one fill of a size known here, which the compiler expands
    // in place as one string store, then each value is written over its field's zeros. Faster
    // than a fill per gap between the values (a call each, the long one from wherever the text
    // ended) and than a call of the C library's fill for the whole record.
    std::memset(&st, 0, sizeof st);
    char* const ppcFields[] = {st.pcTimeStamp, st.pcClass, st.pcMethod};
    const std::size_t pnSizes[] = {sizeof st.pcTimeStamp, sizeof st.pcClass, sizeof st.pcMethod};
    for (int n = QARN_STRING_TIMESTAMP; n <= QARN_STRING_METHOD; ++n) {
        Copy(ppcFields[n], pnSizes[n], pcString, pnLength[n]);
        pcString += pnLength[n];
    }
    for (int n = QARN_STRING_METHOD + 1; n < QARN_STRING_TEXT; ++n) {
        pcString += pnLength[n];
    }
    st.lThreadId = rRecord.plNumbers[QARN_NUMBER_THREADID];
    st.lType = rRecord.plNumbers[QARN_NUMBER_TYPE];
    st.lId = rRecord.plNumbers[QARN_NUMBER_ID];
    std::size_t nStart = 0;
    std::size_t nEnd = 0;
    const bool bWhole = TextSpan(rRecord, pcString, false, nStart, nEnd);
    const unsigned char* const pcText = pcString + nStart;
    const std::size_t nText = nEnd - nStart;
    const std::size_t nWritten = Copy(st.pcText, sizeof st.pcText, pcText, nText);
    st.nCategory = rRecord.nCategory;
    // Cut as ReadText says it: a text not whole was longer than the field; an ASCII one was
    // cut when bytes of it were left out; another is converted again with room to spare.
    if (!bWhole) {
        m_bTextCut = true;
    } else if (bAscii) {
        m_bTextCut = nWritten < nText;
    } else {
        m_bTextCut = CutAtField(nWritten, sizeof st.pcText, [&](char* pcInto, std::size_t nInto) {
            return m_converter.ConvertNarrow(pcText, nText, pcInto, nInto);
        });
    }
    return true;
}

bool CQarn_LogParser::Impl::TextSpan(const QarnCompactRecord& rRecord, const unsigned char* pcText,
                                     bool bWide, std::size_t& nStart, std::size_t& nEnd)
{
    const auto Unit = [&](std::size_t i) {
        char16_t wUnit = pcText[i];
        if (bWide) {
            std::memcpy(&wUnit, pcText + i * sizeof wUnit, sizeof wUnit);
        }
        return wUnit;
    };
    std::size_t nLength = rRecord.pnLength[QARN_STRING_TEXT];
    const bool bCut = (rRecord.nFlags & QARN_RECORD_TEXT_CUT) != 0;
    // A text of one node is read whole; one joined from several is cut to the joining buffer,
    // and behind such a cut there is no end to trim.
    bool bComplete = !bCut;
    if ((rRecord.nFlags & QARN_RECORD_ONE_TEXT_NODE) == 0 && nLength > QARN_JOINED_UNITS) {
        nLength = QARN_JOINED_UNITS;
        bComplete = false;
    }
    // One line feed at the start and one at the end are the record layout's, not the text's.
    // A message text over 4095 characters is cut to fit.
    nStart = nLength > 0 && Unit(0) == u'\n' ? 1 : 0;
    nEnd = nLength;
    if (bComplete && nEnd > nStart && Unit(nEnd - 1) == u'\n') {
        --nEnd;
    }
    return bComplete;
}

int CQarn_LogParser::GetLogElement(LogElement& st)
{
    if (m_pImpl == nullptr || !m_pImpl->m_bOpen) {
        return LogFailure(METHOD, QARN_FAILURE_TYPE, QARN_PARSER_NOT_OPEN);
    }
    Impl& r = *m_pImpl;
    r.m_bTextCut = false;
    try {
        r.m_nPosition = r.m_bStarted ? r.m_nPosition + 1 : 0;
        r.m_bStarted = true;
        const bool bAsciiAsIs = r.m_converter.WritesAsciiAsIs();
        const std::size_t nCount = r.m_document.Count();
        for (; r.m_nPosition < nCount; ++r.m_nPosition) {
            const QarnCompactRecord& rRecord = r.m_document.Record(r.m_nPosition);
            if (bAsciiAsIs && (rRecord.nFlags & (DECODED_FLAGS | WIDE_FLAGS)) == DECODED_FLAGS &&
                rRecord.nPresent == ALL_ATTRIBUTES) {
                // Decoded while parsing: only the filters and the copy are left.
                if (r.CopyDecoded(rRecord, m_pcDateFilter, m_lTypeFilter, st)) {
                    return QARN_PARSER_OK;
                }
                continue;
            }
            // Only the fields before the text are decoded before the filters have passed.
            LogElement stCandidate;
            std::memset(&stCandidate, 0, HEAD_BYTES);
            if (r.ReadAttributes(rRecord, stCandidate) == 0 &&
                (m_pcDateFilter[0] == '\0' ||
                 std::strstr(stCandidate.pcTimeStamp, m_pcDateFilter) != nullptr) &&
                QarnTypeFilterPasses(m_lTypeFilter, stCandidate.lType)) {
                // The caller has the record's values at once; if reading the text fails, its
                // text stays empty and its category 0.
                std::memcpy(&st, &stCandidate, HEAD_BYTES);
                std::memset(reinterpret_cast<char*>(&st) + TAIL_OFFSET, 0, sizeof st - TAIL_OFFSET);
                r.m_bTextCut = r.ReadText(rRecord, st.pcText, sizeof st.pcText);
                st.nCategory = QarnDisplayCategory(st.lType);
                return QARN_PARSER_OK;
            }
        }
    } catch (...) {
        char pcMessage[QARN_MSG_SIZE];
        r.DescribeException(pcMessage, sizeof pcMessage);
        return LogFailure(METHOD, QARN_FAILURE_TYPE, QARN_PARSER_WALK_FAILED, pcMessage);
    }
    ReleaseDocument();
    return QARN_PARSER_END;
}

bool CQarn_LogParser::WasTextCut() const { return m_pImpl != nullptr && m_pImpl->m_bTextCut; }

int CQarn_LogParser::Impl::ReadAttributes(const QarnCompactRecord& rRecord, LogElement& stCandidate)
{
    if ((rRecord.nFlags & QARN_RECORD_HAS_ATTRIBUTES) == 0) {
        return m_rOwner.LogFailure(METHOD, QARN_FAILURE_TYPE, QARN_PARSER_NO_ATTRIBUTES);
    }
    int nResult = ReadAttribute(rRecord, QARN_STRING_TIMESTAMP, stCandidate.pcTimeStamp,
                                sizeof stCandidate.pcTimeStamp);
    if (nResult == 0) {
        nResult = ReadAttribute(rRecord, QARN_STRING_CLASS, stCandidate.pcClass,
                                sizeof stCandidate.pcClass);
    }
    if (nResult == 0) {
        nResult = ReadAttribute(rRecord, QARN_STRING_METHOD, stCandidate.pcMethod,
                                sizeof stCandidate.pcMethod);
    }
    char pcValue[QARN_NUMBER_TEXT_SIZE];
    std::int32_t* const plNumbers[] = {&stCandidate.lThreadId, &stCandidate.lType,
                                       &stCandidate.lId};
    const int pnStrings[] = {QARN_STRING_THREADID, QARN_STRING_TYPE, QARN_STRING_ID};
    for (int i = 0; i < 3 && nResult == 0; ++i) {
        nResult = ReadAttribute(rRecord, pnStrings[i], pcValue, sizeof pcValue);
        if (nResult == 0) {
            *plNumbers[i] = QarnAtol32(pcValue);
        }
    }
    return nResult;
}

int CQarn_LogParser::Impl::ReadAttribute(const QarnCompactRecord& rRecord, int nString,
                                         char* pcDest, std::size_t nSize)
{
    if ((rRecord.nPresent & (1u << nString)) == 0) {
        return m_rOwner.LogFailure(METHOD, QARN_FAILURE_TYPE, QARN_PARSER_MISSING_ATTRIBUTE,
                                   ATTRIBUTE_NAMES[nString]);
    }
    try {
        const QarnStoredString stored = m_document.Stored(rRecord, nString);
        if (!stored.bWide) {
            m_converter.ConvertNarrow(stored.pcBytes, stored.nLength, pcDest, nSize);
            return 0;
        }
        char16_t pwUnits[QARN_NAME_SIZE + 1];
        static_assert(QARN_KEEP_UNITS[QARN_STRING_CLASS] <= QARN_NAME_SIZE + 1 &&
                          QARN_KEEP_UNITS[QARN_STRING_METHOD] <= QARN_NAME_SIZE + 1 &&
                          QARN_KEEP_UNITS[QARN_STRING_TIMESTAMP] <= QARN_NAME_SIZE + 1 &&
                          QARN_KEEP_UNITS[QARN_STRING_ID] <= QARN_NAME_SIZE + 1,
                      "an attribute's units fit the buffer");
        m_converter.Convert(m_document.String(rRecord, nString, pwUnits), stored.nLength, pcDest,
                            nSize);
        return 0;
    } catch (const XMLException& e) {
        char pcMessage[QARN_MSG_SIZE];
        m_converter.ConvertNoThrow(e.getMessage(), pcMessage, sizeof pcMessage);
        return m_rOwner.LogFailure(METHOD, QARN_FAILURE_TYPE, QARN_PARSER_ATTRIBUTE_FAILED,
                                   pcMessage);
    }
}

bool CQarn_LogParser::Impl::ReadText(const QarnCompactRecord& rRecord, char* pcDest,
                                     std::size_t nSize)
{
    const QarnStoredString stored = m_document.Stored(rRecord, QARN_STRING_TEXT);
    std::size_t nStart = 0;
    std::size_t nEnd = 0;
    const bool bWhole = TextSpan(rRecord, stored.pcBytes, stored.bWide, nStart, nEnd);
    try {
        char16_t pwUnits[QARN_MAX_KEEP_UNITS];
        const char16_t* pwText =
            stored.bWide ? m_document.String(rRecord, QARN_STRING_TEXT, pwUnits) : nullptr;
        const auto ConvertInto = [&](char* pcInto, std::size_t nInto) {
            return pwText == nullptr
                       ? m_converter.ConvertNarrow(stored.pcBytes + nStart, nEnd - nStart, pcInto,
                                                   nInto)
                       : m_converter.Convert(pwText + nStart, nEnd - nStart, pcInto, nInto);
        };
        const std::size_t nWritten = ConvertInto(pcDest, nSize);
        // The bytes after the text are zero, as in every field.
        if (nWritten + 1 < nSize) {
            std::memset(pcDest + nWritten + 1, 0, nSize - nWritten - 1);
        }
        // A text kept short, or one joined past its buffer, was longer than the field.
        return !bWhole || CutAtField(nWritten, nSize, ConvertInto);
    } catch (...) {
        std::memset(pcDest, 0, nSize);
        throw;
    }
}
