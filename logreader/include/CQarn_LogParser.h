// CQarn_LogParser: reads one day file with the XML library's SAX2 parser into a compact
// document and hands out its records one by one, filtered by kind and date; also finds the day
// file of a day.
#pragma once

#include <memory>

#include "CQarn_LogClient.h"
#include "LogElement.h"

// Result codes (each is a message id of the parser's catalogue, logged before it is returned):
//   Open:          0, 1000 empty name, 1001 no document, 1002 the library failed
//   GetLogElement: 0 record, -1 end (document released), 1003 no document, 1004 library failure
//   Find:          0, -1000 no file of the current month for the day, 1010 status unreadable
// The parser has no lock of its own: one parser serves one thread at a time. The XML library
// is initialised by the constructor and terminated by the destructor; several parsers may live
// at once.
class CQarn_LogParser : public CQarn_LogClient
{
public:
    CQarn_LogParser();
    ~CQarn_LogParser() override;

    // The parser's catalogue: ids 1000 to 1010 and -1000; others "invalid message template %ld".
    int GetMessageTemplate(int nMsgId, char* pcMsgTemplate) override;

    // Reads the day file pcFileName whole under a shared lock on it (a writer waits only for the
    // read), then parses that copy into a document; 0 or a result code above. A file with any
    // fatal error, or with a document type declaration, is refused as a whole. Nothing is read
    // from the file after Open returns.
    int Open(const char* pcFileName);
    // Frees the document and gives its memory back to the system; 0.
    int ReleaseDocument();

    // Key "date" (a text the timestamp must contain) or "type" (a filter word), compared
    // without regard to case; other keys change nothing. 0.
    int SetFilter(const char* pcKey, const char* pcValue);
    int SetFilter(const char* pcKey, long lValue);

    // The next record that passes both filters, into st; 0, -1, 1003 or 1004.
    int GetLogElement(LogElement& st);

    // The day file of day nDay in pcDirectory with base name pcName (bDebug 1: the debug file)
    // if it belongs to the current month; its path goes into pcPath (QARN_PATH_SIZE bytes),
    // which is all zero on failure. 0, -1000 or 1010.
    int Find(const char* pcDirectory, const char* pcName, short nDay, char* pcPath,
             unsigned char bDebug);

private:
    struct Impl;  // the XML library's objects and the document; kept out of this header
    std::unique_ptr<Impl> m_pImpl;
    char m_pcDateFilter[16];
    int m_lTypeFilter;
};
