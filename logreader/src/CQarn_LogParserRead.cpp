// CQarn_LogParser: walking the records of the open document, filtering and decoding them.
#include <cstddef>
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
}  // namespace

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
        for (; r.m_nPosition < r.m_document.Count(); ++r.m_nPosition) {
            const QarnCompactRecord& rRecord = r.m_document.Record(r.m_nPosition);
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
    const auto Unit = [&](std::size_t i) {
        char16_t wUnit = stored.pcBytes[i];
        if (stored.bWide) {
            std::memcpy(&wUnit, stored.pcBytes + i * sizeof wUnit, sizeof wUnit);
        }
        return wUnit;
    };
    std::size_t nLength = stored.nLength;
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
    const std::size_t nStart = nLength > 0 && Unit(0) == u'\n' ? 1 : 0;
    std::size_t nEnd = nLength;
    if (bComplete && nEnd > nStart && Unit(nEnd - 1) == u'\n') {
        --nEnd;
    }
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
        // A text kept short, or one joined past its buffer, was longer than the field. One that
        // ends within a character of the field's end is converted again with room to spare:
        // it was cut when more of it comes out.
        if (bCut || !bComplete) {
            return true;
        }
        if (nWritten + MAX_CHARACTER_BYTES < nSize - 1) {
            return false;
        }
        char pcRoom[QARN_TEXT_SIZE + 2 * MAX_CHARACTER_BYTES];
        return nSize + MAX_CHARACTER_BYTES <= sizeof pcRoom &&
               ConvertInto(pcRoom, nSize + MAX_CHARACTER_BYTES) > nWritten;
    } catch (...) {
        std::memset(pcDest, 0, nSize);
        throw;
    }
}
