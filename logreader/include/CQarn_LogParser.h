// CQarn_LogParser: reads one day file with the XML library's SAX2 parser into a compact
// document and hands out its records one by one, filtered by kind and date; also finds the day
// file of a day.
#pragma once

#include <memory>

#include "CQarn_LogClient.h"
#include "LogElement.h"

// Results of the parser's operations. Every result other than 0 and -1 is also the id of the
// message that the parser logged just before it returned it (class "CQarn_LogParser", the
// operation's name as method, type word 0xC000 unless said otherwise); its text is kept, see
// GetLastFailureText.
constexpr int QARN_PARSER_OK = 0;               // success
constexpr int QARN_PARSER_END = -1;             // GetLogElement: no further record; the
                                                // document has been released
constexpr int QARN_PARSER_EMPTY_NAME = 1000;    // Open: the file name is empty
constexpr int QARN_PARSER_NO_DOCUMENT = 1001;   // Open: the parse gave no document
constexpr int QARN_PARSER_PARSE_FAILED = 1002;  // Open: the file cannot be opened or read,
                                                // is no regular file, stays locked by
                                                // another process, is too large for this
                                                // process's memory, is not well-formed or
                                                // has a document type declaration
constexpr int QARN_PARSER_NOT_OPEN = 1003;      // GetLogElement: no document is held
constexpr int QARN_PARSER_WALK_FAILED = 1004;   // GetLogElement: the XML library failed
// Logged by GetLogElement for one element, which is then passed over; never returned by it.
constexpr int QARN_PARSER_ATTRIBUTES_FAILED = 1005;  // the library failed on its attributes
constexpr int QARN_PARSER_NO_ATTRIBUTE_MAP = 1006;   // it has attributes but no map of them
constexpr int QARN_PARSER_ATTRIBUTE_FAILED = 1007;   // the library failed on one value
constexpr int QARN_PARSER_MISSING_ATTRIBUTE = 1008;  // one of the six attributes is missing
constexpr int QARN_PARSER_NO_ATTRIBUTES = 1009;      // it has no attributes at all
constexpr int QARN_PARSER_NO_TIMESTAMP = 1010;  // Find: the day file's creation time is unknown
constexpr int QARN_PARSER_NO_DAY_FILE = -1000;  // Find: no day file of the current month for
                                                // the day (type word 0x3000)
constexpr int QARN_PARSER_FILE_CHANGED = 1020;  // ReadAdded: the file is no longer the one
                                                // read; Open it again (type word 0x2000)

// Open's default wait for the shared lock on a file, in milliseconds (see SetLockWait).
constexpr int QARN_PARSER_DEFAULT_LOCK_WAIT_MS = 5000;

// How the last Open parsed its file.
struct QarnParseReport
{
    int nPieces;      // the pieces the file was split into and parsed at once; 0 when it was
                      // not split (one worker, too small, or a file that does not allow it,
                      // such as one whose header before the first record is over 64 KB)
    bool bSplitUsed;  // the document holds the pieces' records; false: a sequential parse
                      // gave the result (always so when nPieces is 0)
};

// The parser has no lock of its own: one parser serves one thread at a time. The XML library
// is initialised by the constructor and terminated by the destructor; several parsers may live
// at once.
class CQarn_LogParser : public CQarn_LogClient
{
public:
    CQarn_LogParser();
    ~CQarn_LogParser() override;

    // The parser's catalogue: the ids above; others "invalid message template %ld".
    int GetMessageTemplate(int nMsgId, char* pcMsgTemplate) override;

    // The text of the message that the parser logged last (as its own catalogue words it),
    // whether or not the writer stored it anywhere; empty before the first. Valid until the
    // parser's next operation.
    const char* GetLastFailureText() const { return m_pcLastFailure; }

    // Reads the day file at the path pcFileName whole under a shared lock on it (a writer waits
    // only for the read), then parses that copy into a document; 0 or a result code above.
    // The name is a path and nothing else: one that looks like a URI ("file:///...",
    // "http://...") is opened as a file of that name, and the XML library is only ever given
    // the bytes read, so no name and no content makes it open a file or a connection. Exactly
    // the bytes that the file's size gives once the lock is held are read. A file with any
    // fatal error, or with a document type declaration, is refused as a whole. Nothing is read
    // from the file after Open returns. A large file is parsed in pieces on several threads
    // that end before Open returns (see SetWorkers); the result is the same, and when a thread
    // cannot be started the file is parsed sequentially. 1002 texts of a file not read, after
    // "Error parsing log file <name> : ":
    //   "unable to open primary document entity '<name>': <reason>" (missing, no permission)
    //   "Is a directory", "not a regular file" (a FIFO, a device, a socket)
    //   "locked by another process" (the lock was not had within GetLockWait milliseconds)
    //   "too large to read: <N> bytes" (twice its size would not fit the memory available to
    //   this process: the machine's, its control group's, its address-space limit's)
    int Open(const char* pcFileName);
    // Reads what was inserted into the file of the last successful Open since it (or the last
    // ReadAdded) read it: the new records then come out of GetLogElement, filtered, after those
    // already handed out, exactly as a full read of the file now would give them after those.
    // It takes the shared lock with Open's bounded wait, checks that the file is still the one
    // read (same device and inode, not shorter, the same header up to the root's start tag and
    // the same bytes just before the end of the last record read), reads only the bytes from
    // there to the size fstat gives under the lock, and parses them after the header as one
    // piece. Records already handed out are dropped once GetLogElement has reached the end (it
    // releases the document); while some are still to come, the new ones join after them.
    // ReleaseDocument and the end of the records keep what ReadAdded reads on from; Open
    // replaces it. Results:
    //   0     the new records, possibly none, are available to GetLogElement
    //   1020  the file was replaced, removed, cut, rewritten, or its new bytes are not
    //         well-formed (a record half written by a writer that does not lock): Open it
    //         again; nothing was added, and asking again checks again
    //   1002  it cannot be read now ("locked by another process", a read error, too large):
    //         nothing was added; try again later
    //   1003  no Open has succeeded since the parser was made or the last Open failed
    int ReadAdded();
    // The longest that Open waits for its shared lock on a file, in milliseconds; a negative
    // value reads as 0 (one try). The default, QARN_PARSER_DEFAULT_LOCK_WAIT_MS, is the
    // writer's own wait for its exclusive lock: any process that can read a day file can lock
    // it, so neither waits without end.
    void SetLockWait(int nMilliseconds);
    int GetLockWait() const;
    // Open, and when it refuses the file for a fatal error (1002), the records before the
    // damage: the document is then exactly what Open gives for the file's bytes up to the end
    // of the last record that ends before the error, followed by the document element's end
    // tag, and GetDamageLine and GetDamageColumn say where the error is. 0 in both cases (the
    // damage line is 0 for a whole file); otherwise Open's result, when nothing before the
    // damage can be read (the failure stays logged as Open logged it).
    int OpenBeforeDamage(const char* pcFileName);
    // Where the first fatal error lies (1-based) that the last Open or OpenBeforeDamage met:
    // the damage that OpenBeforeDamage read around, or why Open refused the file; line 0 when
    // it met none or none has a place (a file that cannot be opened).
    unsigned long long GetDamageLine() const;
    unsigned long long GetDamageColumn() const;
    // Workers of Open's parse: 0 chooses by the file's size and the machine's cores; 1 always
    // parses sequentially; N > 1 splits every file that allows it into up to N pieces,
    // whatever its size and the cores. A negative count reads as 0. The default is 0, or the
    // count in the environment variable QUORVEL_READER_WORKERS when it holds one. The workers
    // live only inside Open, and what Open gives never depends on their number.
    void SetWorkers(int nWorkers);
    int GetWorkers() const;
    // How the last Open parsed ({0, false} before the first).
    QarnParseReport GetLastParse() const;
    // Frees the document and gives its memory back to the system; 0.
    int ReleaseDocument();

    // Key "date" (a text the timestamp must contain) or "type" (a filter word), compared
    // without regard to case; other keys change nothing. 0.
    int SetFilter(const char* pcKey, const char* pcValue);
    int SetFilter(const char* pcKey, long lValue);

    // The next record that passes both filters, into st; 0, -1, 1003 or 1004. Elements that
    // cannot be decoded are logged (1005 to 1009) and passed over.
    int GetLogElement(LogElement& st);
    // Whether the text of the record that GetLogElement returned last was longer than
    // LogElement's text holds (4095 bytes and the NUL) and so was cut; false when it returned
    // no record.
    bool WasTextCut() const;

    // The day file of day nDay in pcDirectory with base name pcName (bDebug 1: the debug file)
    // if it belongs to the current month; its path goes into pcPath (QARN_PATH_SIZE bytes),
    // which is all zero on failure. 0, -1000 or 1010.
    int Find(const char* pcDirectory, const char* pcName, short nDay, char* pcPath,
             unsigned char bDebug);

private:
    // Logs message nMsgId of the catalogue with its arguments, as Log does, and keeps its text.
    template <class... Args>
    int LogFailure(const char* pcMethod, int lType, int nMsgId, Args... args);

    struct Impl;  // the XML library's objects and the document; kept out of this header
    std::unique_ptr<Impl> m_pImpl;
    char m_pcDateFilter[16];
    int m_lTypeFilter;
    char m_pcLastFailure[QARN_MSG_SIZE];
};
