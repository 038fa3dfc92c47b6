// CQarn_LogParser: reading the records that lie before the damage of a file that is not
// well-formed.
#include <cstddef>
#include <cstring>
#include <string_view>

#include "CQarn_LogParserImpl.h"
#include "QarnPieceParse.h"
#include "QarnSplitPlan.h"

namespace {

// Record ends tried, from the last before the error backwards, before giving up: a "</msg>"
// inside a comment or a CDATA section ends no record, and its prefix does not parse.
constexpr int MAX_ATTEMPTS = 8;
// Bytes beyond the error's estimated offset where a record end is still looked for. A prefix
// that reaches past the error holds the same bytes up to it and fails there, so too late a
// cut costs an attempt, never a wrong result; this covers columns counted otherwise.
constexpr std::size_t SLACK_BYTES = 16;
constexpr std::string_view RECORD_END = "</msg>";

// The byte offset of line llLine, column llColumn (1-based, as the library counts: CR LF, CR
// and LF each end a line; a column is a character, counted here as UTF-8 lead bytes, which is
// never too early for a single-byte code set). The size when the position lies beyond.
std::size_t OffsetOf(const unsigned char* pcBytes, std::size_t nSize, unsigned long long llLine,
                     unsigned long long llColumn)
{
    unsigned long long llAtLine = 1;
    unsigned long long llAtColumn = 1;
    for (std::size_t i = 0; i < nSize; ++i) {
        if (llAtLine > llLine || (llAtLine == llLine && llAtColumn >= llColumn)) {
            return i;
        }
        const unsigned char c = pcBytes[i];
        if (c == '\n' || c == '\r') {
            if (c == '\r' && i + 1 < nSize && pcBytes[i + 1] == '\n') {
                ++i;
            }
            ++llAtLine;
            llAtColumn = 1;
        } else if ((c & 0xC0) != 0x80) {
            ++llAtColumn;
        }
    }
    return nSize;
}

// The end of the last record end that ends at or before nLimit and after nFrom; 0 for none.
std::size_t LastRecordEnd(const unsigned char* pcBytes, std::size_t nFrom, std::size_t nLimit)
{
    const std::string_view text(reinterpret_cast<const char*>(pcBytes), nLimit);
    if (nLimit < nFrom + RECORD_END.size()) {
        return 0;
    }
    const std::size_t nAt = text.rfind(RECORD_END, nLimit - RECORD_END.size());
    return nAt == std::string_view::npos || nAt < nFrom ? 0 : nAt + RECORD_END.size();
}

}  // namespace

// The last Open's fatal error stays in m_errors until the next Open; the prefix's parse has
// errors of its own.
unsigned long long CQarn_LogParser::GetDamageLine() const
{
    return m_pImpl != nullptr && m_pImpl->m_errors.HasFatalError() ? m_pImpl->m_errors.Line() : 0;
}

unsigned long long CQarn_LogParser::GetDamageColumn() const
{
    return m_pImpl != nullptr && m_pImpl->m_errors.HasFatalError() ? m_pImpl->m_errors.Column() : 0;
}

int CQarn_LogParser::OpenBeforeDamage(const char* pcFileName)
{
    const int nResult = Open(pcFileName);
    if (nResult != QARN_PARSER_PARSE_FAILED || m_pImpl == nullptr ||
        !m_pImpl->m_errors.HasFatalError() || m_pImpl->m_errors.Line() == 0) {
        return nResult;
    }
    Impl& r = *m_pImpl;
    const unsigned long long llLine = r.m_errors.Line();
    const unsigned long long llColumn = r.m_errors.Column();
    try {
        // The file is read again: it may have changed since, and the prefix is cut from what
        // is read now, whose own error decides.
        r.m_snapshot.Read(pcFileName, QarnReadersFor(r.m_nWorkers), r.m_nLockWaitMs);
        const unsigned char* pcBytes = r.m_snapshot.Bytes();
        const std::size_t nSize = r.m_snapshot.Size();
        const QarnSplitPlan plan = QarnPlanSplit(pcBytes, nSize, 2);
        if (plan.nHeaderEnd == 0 || plan.pcRootName == nullptr) {
            // Not a file whose header can be repeated before its records.
            r.ReleaseDocument();
            return nResult;
        }
        const std::size_t nError = OffsetOf(pcBytes, nSize, llLine, llColumn);
        std::size_t nLimit = std::min(nSize, nError + SLACK_BYTES);
        for (int nAttempt = 0; nAttempt < MAX_ATTEMPTS; ++nAttempt) {
            const std::size_t nEnd = LastRecordEnd(pcBytes, plan.nHeaderEnd, nLimit);
            if (nEnd == 0) {
                break;
            }
            if (QarnParsePrefix(pcBytes, plan, nEnd, r.m_document)) {
                r.m_snapshot.Release();
                r.m_bOpen = true;
                return QARN_PARSER_OK;
            }
            nLimit = nEnd - 1;
        }
    } catch (...) {
        // Memory, or a file that can no longer be read: Open's refusal stands.
    }
    r.ReleaseDocument();
    return nResult;
}
