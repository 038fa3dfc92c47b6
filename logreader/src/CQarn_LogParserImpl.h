// The XML library's side of CQarn_LogParser: its objects, the catalogue's record words and
// the compact document that a parse leaves. Private to the library.
#pragma once

#include <cstddef>
#include <cstdio>
#include <xercesc/util/XercesDefs.hpp>

#include "CQarn_LogParser.h"
#include "QarnCompactDocument.h"
#include "QarnFileSnapshot.h"
#include "QarnFollowMark.h"
#include "QarnParseErrors.h"
#include "QarnXmlText.h"

constexpr const char* QARN_PARSER_CLASS = "CQarn_LogParser";
// Type words of the parser's records: customer + error for failures (0xC000), info level 0 +
// warning for a day without a file (0x3000).
constexpr int QARN_FAILURE_TYPE = 0xC000;
constexpr int QARN_NO_FILE_TYPE = 0x3000;

// Initialises the XML library for the life of the object and terminates it afterwards. The
// library's own count lets several parsers live at once; a process-wide mutex serialises the
// calls, which the library does not do itself.
class CQarn_XmlLibrary
{
public:
    CQarn_XmlLibrary() noexcept;
    ~CQarn_XmlLibrary();
    CQarn_XmlLibrary(const CQarn_XmlLibrary&) = delete;
    CQarn_XmlLibrary& operator=(const CQarn_XmlLibrary&) = delete;

    bool IsReady() const { return m_bReady; }
    // Why the initialisation failed; empty when it did not.
    const char* Failure() const { return m_pcFailure; }

private:
    bool m_bReady;
    char m_pcFailure[QARN_PATH_SIZE];
};

struct CQarn_LogParser::Impl
{
    explicit Impl(CQarn_LogParser& rOwner);
    Impl(const Impl&) = delete;
    Impl& operator=(const Impl&) = delete;

    // Forgets the document and the position and gives their memory back to the system.
    void ReleaseDocument();
    // Reads the file at the path pcFileName and parses the copy into the document, in pieces
    // when it is large enough and splits safely, else (or when a piece fails) sequentially;
    // false when the parse did not reach a document element. A fatal error is left in
    // m_errors. A file that cannot be read throws, with the reason as its text.
    bool Parse(const char* pcFileName);
    // The sequential parse of the snapshot.
    bool ParseSequentially();
    // Describes the exception being handled, into pcText (nSize bytes). Call only in a catch.
    void DescribeException(char* pcText, std::size_t nSize) noexcept;

    // The six attributes of a record into the candidate; 0 or the logged id.
    int ReadAttributes(const QarnCompactRecord& rRecord, LogElement& stCandidate);
    // One attribute's value into pcDest (nSize bytes); 0 or the logged id.
    int ReadAttribute(const QarnCompactRecord& rRecord, int nString, char* pcDest,
                      std::size_t nSize);
    // The record's text, less one leading and one trailing line feed, into pcDest (nSize
    // bytes, each of them written: the bytes after the text are zero); true when the text was
    // longer than that and was cut. On an exception pcDest is left all zero.
    bool ReadText(const QarnCompactRecord& rRecord, char* pcDest, std::size_t nSize);
    // Whether a packed record (QARN_WALK_PACKED) passes the filters.
    bool PackedPasses(const QarnCompactRecord& rRecord, const char* pcDateFilter,
                      int lTypeFilter) const;

    CQarn_LogParser& m_rOwner;
    // Declared first so that it is destroyed last: the library outlives everything below.
    CQarn_XmlLibrary m_library;
    CQarn_TextConverter m_converter;
    CQarn_ParseErrors m_errors;
    CQarn_FileSnapshot m_snapshot;  // only while a parse runs
    CQarn_CompactDocument m_document;
    int m_nWorkers;            // as SetWorkers gave it
    int m_nLockWaitMs;         // as SetLockWait gave it
    QarnParseReport m_report;  // how the last Open parsed
    bool m_bOpen;              // a document is held
    bool m_bStarted;           // GetLogElement has examined a record of it
    std::size_t m_nPosition;   // the record examined last, when started
    bool m_bTextCut = false;   // the text of the record returned last was cut
    // What ReadAdded reads on from: set by a successful Open, kept by ReleaseDocument and by
    // the end of the records, forgotten by the next Open. A file in which a zero byte after
    // the root's end tag ends the document gets none: the mark's cut lies at the file's last
    // end tag, and what a writer inserts there is no part of the document.
    CQarn_FollowMark m_mark;
    bool m_bFollowing;  // the mark belongs to the last Open, which succeeded
};

template <class... Args>
int CQarn_LogParser::LogFailure(const char* pcMethod, int lType, int nMsgId, Args... args)
{
    // The parser's own catalogue, called directly: a derived class that watches the calls of
    // GetMessageTemplate sees one per logged record, as before.
    char pcTemplate[QARN_MSG_SIZE];
    CQarn_LogParser::GetMessageTemplate(nMsgId, pcTemplate);
    int nLength = 0;
    if constexpr (sizeof...(Args) == 0) {
        nLength = std::snprintf(m_pcLastFailure, sizeof m_pcLastFailure, "%s", pcTemplate);
    } else {
        nLength = std::snprintf(m_pcLastFailure, sizeof m_pcLastFailure, pcTemplate, args...);
    }
    if (nLength < 0) {
        m_pcLastFailure[0] = '\0';
    }
    // A text cut by the buffer keeps its start, as the record does.
    return Log(QARN_PARSER_CLASS, pcMethod, lType, nMsgId, args...);
}
