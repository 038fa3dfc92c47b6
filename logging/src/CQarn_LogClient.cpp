// CQarn_LogClient: record formatting and the hand-over to the writer.
#include "CQarn_LogClient.h"

#include <cstdio>
#include <cstring>

#include "CQarn_Clock.h"
#include "CQarn_LogWriter.h"
#include "QarnFormatMessage.h"
#include "QarnThread.h"
#include "QarnXmlEscape.h"

namespace {
constexpr std::size_t TAIL_LENGTH = 8;  // "\n</msg>\n"
// Class and method names are capped so that the header always leaves room for text.
constexpr std::size_t NAME_BUFFER_SIZE = 1024;
constexpr const char* NO_ERROR_TEXT = "no text for this error number";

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
    char pcMsg[QARN_MSG_SIZE];
    std::memset(pcMsg, 0, sizeof pcMsg);
    std::lock_guard<std::recursive_mutex> guard(*m_pLock);
    va_list args;
    va_start(args, nMsgId);
    FormatRecord(pcMsg, pcClassName, pcMethodName, lType, nMsgId, args);
    va_end(args);
    // The id is the result whatever became of the record: a caller reports its own failure.
    (void)theLogWriter.Write(lType, pcMsg);
    return nMsgId;
}

int CQarn_LogClient::FormatRecord(char* pcMsg, const char* pcClassName, const char* pcMethodName,
                                  int lType, int nMsgId, va_list args)
{
    char pcMsgTemplate[QARN_MSG_SIZE];
    pcMsgTemplate[0] = '\0';
    GetMessageTemplate(nMsgId, pcMsgTemplate);
    pcMsgTemplate[QARN_MSG_SIZE - 1] = '\0';  // an override that fills the whole buffer

    SYSTEMTIME stNow;
    GetSystemTime(&stNow);
    char pcTimeStamp[QARN_TIMESTAMP_BUFFER_SIZE];
    const int nStamp = std::snprintf(pcTimeStamp, sizeof pcTimeStamp, QARN_TIMESTAMP_FORMAT,
                                     stNow.wDay, stNow.wMonth, stNow.wYear, stNow.wHour,
                                     stNow.wMinute, stNow.wSecond, stNow.wMilliseconds);
    if (nStamp < 0 || static_cast<std::size_t>(nStamp) >= sizeof pcTimeStamp) {
        pcTimeStamp[0] = '\0';  // cannot happen: 23 characters of bounded numbers
    }

    char pcClass[NAME_BUFFER_SIZE];
    char pcMethod[NAME_BUFFER_SIZE];
    QarnXmlAppend(pcClass, sizeof pcClass, 0, pcClassName ? pcClassName : "",
                  QarnXmlContext::ATTRIBUTE);
    QarnXmlAppend(pcMethod, sizeof pcMethod, 0, pcMethodName ? pcMethodName : "",
                  QarnXmlContext::ATTRIBUTE);

    std::memset(pcMsg, 0, QARN_MSG_SIZE);
    // Header at most 23 + 2 * 1023 + 100 characters: it always fits with the tail.
    const int nHeader = std::snprintf(pcMsg, QARN_MSG_SIZE, QARN_RECORD_HEADER_FORMAT, pcTimeStamp,
                                      pcClass, pcMethod, static_cast<int>(GetCurrentThreadId()),
                                      static_cast<long>(lType), nMsgId);
    std::size_t nLength = nHeader > 0 ? static_cast<std::size_t>(nHeader) : 0;

    char pcText[QARN_MSG_SIZE];
    int nText;
    if (pcMsgTemplate[0] != '\0') {
        nText = std::vsnprintf(pcText, sizeof pcText, pcMsgTemplate, args);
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
    return 0;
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
