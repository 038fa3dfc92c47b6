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

// n bytes into a field that is all zeros, without a call: values of up to 32 bytes (a
// timestamp, most names) in two fixed-size copies that may overlap, longer ones (most texts) 32
// bytes at a time and the last 32 again where they end. Every byte written lies within the n.
inline void CopyValue(char* pcTo, const unsigned char* pcFrom, std::size_t n)
{
    if (n > 32) {
        for (std::size_t i = 0; i + 32 < n; i += 32) {
            std::memcpy(pcTo + i, pcFrom + i, 32);
        }
        std::memcpy(pcTo + n - 32, pcFrom + n - 32, 32);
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

namespace {
// A packed record (QARN_WALK_PACKED) whose strings start at pcString, into st: every byte of it.
inline void CopyPacked(const QarnCompactRecord& rRecord, const unsigned char* pcString,
                       LogElement& st)
{
    const std::uint16_t* pnLength = rRecord.pnLength;
    // The whole record is zeroed in one fill of a size known here, which the compiler expands
    // in place as one string store, then each value is written over its field's zeros. Faster
    // than a fill per gap between the values (a call each, the long one from wherever the text
    // ended) and than a call of the C library's fill for the whole record.
    std::memset(&st, 0, sizeof st);
    CopyValue(st.pcTimeStamp, pcString, pnLength[QARN_STRING_TIMESTAMP]);
    pcString += pnLength[QARN_STRING_TIMESTAMP];
    CopyValue(st.pcClass, pcString, pnLength[QARN_STRING_CLASS]);
    pcString += pnLength[QARN_STRING_CLASS];
    CopyValue(st.pcMethod, pcString, pnLength[QARN_STRING_METHOD]);
    pcString += pnLength[QARN_STRING_METHOD];
    st.lThreadId = rRecord.plNumbers[QARN_NUMBER_THREADID];
    st.lType = rRecord.plNumbers[QARN_NUMBER_TYPE];
    st.lId = rRecord.plNumbers[QARN_NUMBER_ID];
    CopyValue(st.pcText, pcString, pnLength[QARN_STRING_TEXT]);
    st.nCategory = rRecord.nCategory;
}
}  // namespace

bool CQarn_LogParser::Impl::PackedPasses(const QarnCompactRecord& rRecord, const char* pcDateFilter,
                                         int lTypeFilter) const
{
    if (!QarnTypeFilterPasses(lTypeFilter, rRecord.plNumbers[QARN_NUMBER_TYPE])) {
        return false;
    }
    if (pcDateFilter[0] == '\0') {
        return true;
    }
    // The timestamp as its field holds it, NUL-terminated, for the same search as the others.
    char pcTimeStamp[QARN_TIMESTAMP_SIZE] = {};
    std::memcpy(pcTimeStamp, m_document.First(rRecord), rRecord.pnLength[QARN_STRING_TIMESTAMP]);
    return std::strstr(pcTimeStamp, pcDateFilter) != nullptr;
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
        const std::size_t nCount = r.m_document.Count();
        const bool bFiltered = m_lTypeFilter != 0 || m_pcDateFilter[0] != '\0';
        for (; r.m_nPosition < nCount; ++r.m_nPosition) {
            const QarnCompactRecord& rRecord = r.m_document.Record(r.m_nPosition);
            if ((rRecord.nWalk & QARN_WALK_PACKED) != 0) {
                // Decoded and converted while parsing: only the filters and the copy are left.
                if (bFiltered && !r.PackedPasses(rRecord, m_pcDateFilter, m_lTypeFilter)) {
                    continue;
                }
                CopyPacked(rRecord, r.m_document.First(rRecord), st);
                r.m_bTextCut = (rRecord.nWalk & QARN_WALK_TEXT_CUT) != 0;
                return QARN_PARSER_OK;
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
    const bool bWhole = QarnTextSpan(rRecord, stored.pcBytes, stored.bWide, nStart, nEnd);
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
