// CQarn_DomReferenceParser: the day-file reader on the XML library's DOM tree, kept beside the
// library as the reference that the reader's tests and benchmark compare against.
#pragma once

#include <memory>

#include "CQarn_LogClient.h"
#include "LogElement.h"

// Same operations, results, logged records (class "CQarn_LogParser", same methods, type words,
// ids and arguments) and texts as CQarn_LogParser gives them, obtained the direct way: Open
// parses the whole file into a DOM document under a shared lock on it, GetLogElement walks the
// element children of the root and reads each one from the tree.
//
// The XML library is initialised by the constructor with DOM heap sizes whose largest
// sub-allocation fits the first block (the library takes the sizes of its first
// initialisation in the process only: construct a reference before any other user of the
// library when the sizes matter). No lock of its own: one object serves one thread at a time.
class CQarn_DomReferenceParser : public CQarn_LogClient
{
public:
    CQarn_DomReferenceParser();
    ~CQarn_DomReferenceParser() override;

    // The parser's catalogue: ids 1000 to 1010 and -1000; others "invalid message template %ld".
    int GetMessageTemplate(int nMsgId, char* pcMsgTemplate) override;

    // Parses the day file pcFileName into a document: 0, 1000, 1001 or 1002.
    int Open(const char* pcFileName);
    // Frees the parsed document; 0.
    int ReleaseDocument();

    // Key "date" or "type", compared without regard to case; others change nothing. 0.
    int SetFilter(const char* pcKey, const char* pcValue);
    int SetFilter(const char* pcKey, long lValue);

    // The next record that passes both filters, into st; 0, -1, 1003 or 1004.
    int GetLogElement(LogElement& st);

    // The day file of day nDay if it belongs to the current month; 0, -1000 or 1010.
    int Find(const char* pcDirectory, const char* pcName, short nDay, char* pcPath,
             unsigned char bDebug);

private:
    struct Impl;  // the XML library's objects
    std::unique_ptr<Impl> m_pImpl;
    char m_pcDateFilter[16];
    int m_lTypeFilter;
};
