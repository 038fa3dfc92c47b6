// CQarn_LogClient: record formatting and the hand-over to the writer.
#include "CQarn_LogClient.h"

#include <cstdio>
#include <cstring>

#include "CQarn_Clock.h"
#include "CQarn_LogWriter.h"
#include "QarnFormatMessage.h"
#include "QarnRecordText.h"
#include "QarnThread.h"
#include "QarnUtcTime.h"
#include "QarnXmlEscape.h"

namespace {
constexpr std::size_t TAIL_LENGTH = 8;  // "\n</msg>\n"
// Class and method names are capped so that the header always leaves room for text.
constexpr std::size_t NAME_BUFFER_SIZE = 1024;
constexpr const char* NO_ERROR_TEXT = "no text for this error number";

// Appends a literal of the header at pcMsg[*pnLength]; the header's bound leaves room for it.
template <std::size_t N>
void PutLiteral(char* pcMsg, std::size_t* pnLength, const char (&pcLiteral)[N])
{
    std::memcpy(pcMsg + *pnLength, pcLiteral, N - 1);
    *pnLength += N - 1;
}

// "<code> : <text>" into pcField, with a fallback text where the system has none.
void FormatErrorText(char* pcField, DWORD dwError, DWORD dwFlags, const void* lpSource)
{
    LPSTR lpMsgBuf = nullptr;
    const DWORD dwLength = FormatMessageA(
        dwFlags | FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_IGNORE_INSERTS, lpSource, dwError,
        QARN_LANG_USER_DEFAULT, reinterpret_cast<LPSTR>(&lpMsgBuf), 0, nullptr);
    std::memset(pcField, 0, QARN_MSG_SIZE);
    // The code printed is the one looked up: reading it again would give FormatMessage's own.
    // A text longer than the field is cut there, NUL-terminated: that is all the field holds.
    if (std::snprintf(pcField, QARN_MSG_SIZE, "%ld : %s", static_cast<long>(dwError),
                      dwLength != 0 && lpMsgBuf != nullptr ? lpMsgBuf : NO_ERROR_TEXT) < 0) {
        pcField[0] = '\0';
    }
    LocalFree(lpMsgBuf);
}
}  // namespace

CQarn_LogClient::CQarn_LogClient()
    : m_pLock(std::make_unique<std::recursive_mutex>()), m_pcInternetErrorText{}, m_pcErrorText{}
{
}

CQarn_LogClient::~CQarn_LogClient() = default;

int CQarn_LogClient::GetMessageTemplate(int nMsgId, char* pcMsgTemplate)
{
    if (std::snprintf(pcMsgTemplate, QARN_MSG_SIZE, "%s",
                      nMsgId == 1000 ? "Failed to open file %s" : "") < 0) {
        pcMsgTemplate[0] = '\0';
    }
    return 0;
}

int CQarn_LogClient::Log(const char* pcClassName, const char* pcMethodName, int lType, int nMsgId,
                         ...)
{
    // Not cleared first: the record is read up to its NUL, and BuildRecord writes all of it.
    char pcMsg[QARN_MSG_SIZE];
    std::lock_guard<std::recursive_mutex> guard(*m_pLock);
    va_list args;
    va_start(args, nMsgId);
    BuildRecord(pcMsg, pcClassName, pcMethodName, lType, nMsgId, args);
    va_end(args);
    // The id is the result whatever became of the record: a caller reports its own failure.
    (void)theLogWriter.Write(lType, pcMsg);
    return nMsgId;
}

int CQarn_LogClient::FormatRecord(char* pcMsg, const char* pcClassName, const char* pcMethodName,
                                  int lType, int nMsgId, va_list args)
{
    std::memset(pcMsg, 0, QARN_MSG_SIZE);
    BuildRecord(pcMsg, pcClassName, pcMethodName, lType, nMsgId, args);
    return 0;
}

void CQarn_LogClient::BuildRecord(char* pcMsg, const char* pcClassName, const char* pcMethodName,
                                  int lType, int nMsgId, va_list args)
{
    char pcMsgTemplate[QARN_MSG_SIZE];
    pcMsgTemplate[0] = '\0';
    GetMessageTemplate(nMsgId, pcMsgTemplate);
    pcMsgTemplate[QARN_MSG_SIZE - 1] = '\0';  // an override that fills the whole buffer

    // The header, piece by piece as QARN_RECORD_HEADER_FORMAT lays it out: at most
    // 16 + 39 + 2 * 1023 + 100 characters, so it always fits with the tail.
    std::size_t nLength = 0;
    PutLiteral(pcMsg, &nLength, "<msg timestamp=\"");
    nLength += QarnFormatTimestamp(CQarn_Clock::NowMilliseconds(), pcMsg + nLength,
                                   QARN_TIMESTAMP_BUFFER_SIZE);
    PutLiteral(pcMsg, &nLength, "\" class=\"");
    // Class and method are each capped at NAME_BUFFER_SIZE - 1 characters as written.
    nLength = QarnXmlAppend(pcMsg, nLength + NAME_BUFFER_SIZE, nLength,
                            pcClassName ? pcClassName : "", QarnXmlContext::ATTRIBUTE);
    PutLiteral(pcMsg, &nLength, "\" method=\"");
    nLength = QarnXmlAppend(pcMsg, nLength + NAME_BUFFER_SIZE, nLength,
                            pcMethodName ? pcMethodName : "", QarnXmlContext::ATTRIBUTE);
    PutLiteral(pcMsg, &nLength, "\" threadid=\"");
    nLength += QarnPutDecimal(pcMsg + nLength, static_cast<int>(GetCurrentThreadId()));
    PutLiteral(pcMsg, &nLength, "\" type=\"");
    nLength += QarnPutDecimal(pcMsg + nLength, static_cast<long>(lType));
    PutLiteral(pcMsg, &nLength, "\" id=\"");
    nLength += QarnPutDecimal(pcMsg + nLength, nMsgId);
    PutLiteral(pcMsg, &nLength, "\">\n");

    char pcText[QARN_MSG_SIZE];
    int nText;
    if (pcMsgTemplate[0] != '\0') {
        nText = QarnFormatText(pcText, sizeof pcText, pcMsgTemplate, args);
    } else {
        nText = std::snprintf(pcText, sizeof pcText, QARN_NO_MESSAGE_FORMAT, nMsgId);
    }
    if (nText < 0) {
        pcText[0] = '\0';
    } else if (static_cast<std::size_t>(nText) >= sizeof pcText) {
        // Cut by the buffer: drop a multi-byte letter that lost its tail.
        pcText[QarnUtf8CompleteLength(pcText, sizeof pcText - 1)] = '\0';
    }
    nLength =
        QarnXmlAppend(pcMsg, QARN_MSG_SIZE - TAIL_LENGTH, nLength, pcText, QarnXmlContext::TEXT);
    std::memcpy(pcMsg + nLength, QARN_RECORD_TAIL, TAIL_LENGTH + 1);
}

char* CQarn_LogClient::GetLastErrorText()
{
    const DWORD dwError = GetLastError();
    FormatErrorText(m_pcErrorText, dwError, FORMAT_MESSAGE_FROM_SYSTEM, nullptr);
    return m_pcErrorText;
}

char* CQarn_LogClient::GetLastInternetErrorText()
{
    const DWORD dwError = GetLastError();  // before the module lookup can change it
    HMODULE hInternet = GetModuleHandleA("wininet.dll");
    FormatErrorText(m_pcInternetErrorText, dwError, FORMAT_MESSAGE_FROM_HMODULE, hInternet);
    return m_pcInternetErrorText;
}
