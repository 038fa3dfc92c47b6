// CQarn_LogClient: the base class of every object that writes log records by message id.
#pragma once

#include <cstdarg>
#include <memory>
#include <mutex>

#include "QarnDayFile.h"

// A derived class supplies its catalogue by overriding GetMessageTemplate and logs with Log,
// which returns the message id it was given, so a method reports a failure and produces its
// error code in one step:  return Log("CQarn_LogParser", "Open", 0xC000, 1000);
//
// Locking: Log holds this object's recursive lock while it formats the record (calling
// GetMessageTemplate under it) and while theLogWriter.Write runs. The order is always the
// client lock, then the writer's lock; the writer never calls back into a client.
// The error-text operations take no lock: one object's error text serves one thread at a time.
class CQarn_LogClient
{
public:
    CQarn_LogClient();
    virtual ~CQarn_LogClient();
    CQarn_LogClient(const CQarn_LogClient&) = delete;
    CQarn_LogClient& operator=(const CQarn_LogClient&) = delete;

    // Writes the NUL-terminated printf template of nMsgId into pcMsgTemplate, a buffer of
    // QARN_MSG_SIZE bytes, or an empty string when there is none. Called with the lock held.
    // The base catalogue knows 1000 "Failed to open file %s". Returns 0.
    virtual int GetMessageTemplate(int nMsgId, char* pcMsgTemplate);

    // Formats one record from the template of nMsgId and the further arguments and hands it
    // to theLogWriter. lType is the message type word. Returns nMsgId in every case.
    int Log(const char* pcClassName, const char* pcMethodName, int lType, int nMsgId, ...);

    // "<last error> : <its text>" for the thread's last system error, kept in this object.
    char* GetLastErrorText();
    // The same from the internet library's message table, kept in this object.
    char* GetLastInternetErrorText();

protected:
    // Builds the record text into pcMsg (QARN_MSG_SIZE bytes): header, message text, tail.
    // Class, method and text are written as XML character data; an over-long text is
    // shortened so that the header and the tail stay whole. Returns 0.
    int FormatRecord(char* pcMsg, const char* pcClassName, const char* pcMethodName, int lType,
                     int nMsgId, va_list args);

private:
    // FormatRecord without clearing pcMsg first: Log's record is read only up to its NUL.
    void BuildRecord(char* pcMsg, const char* pcClassName, const char* pcMethodName, int lType,
                     int nMsgId, va_list args);

    std::unique_ptr<std::recursive_mutex> m_pLock;
    char m_pcInternetErrorText[QARN_MSG_SIZE];
    char m_pcErrorText[QARN_MSG_SIZE];
};
