// CQarn_LogWriter and theLogWriter: the one writer that inserts records into the day files.
#pragma once

#include <mutex>

#include "QarnDayFile.h"

// The customer file of a day receives every record with the customer bit; the debug file the
// records that the debug level lets through. The debug level is read from
// "<executable's directory>/<name>.config", section "General", key "debug level" (default -1),
// at every write of a type word other than 0.
//
// Locking: Write takes the writer's recursive lock (created once, at the first write, also when
// threads race to it) around both file insertions, and each insertion holds an exclusive flock
// on the day file, so several threads and several processes can write one file safely.
// SetDirectory and SetName take no lock: call them before writing starts.
class CQarn_LogWriter
{
public:
    // Result codes of BuildFilePath and AppendRecord; any other non-zero value is errno.
    static constexpr int EMPTY_DIRECTORY = 1000;
    static constexpr int EMPTY_NAME = 1001;

    CQarn_LogWriter();
    ~CQarn_LogWriter();
    CQarn_LogWriter(const CQarn_LogWriter&) = delete;
    CQarn_LogWriter& operator=(const CQarn_LogWriter&) = delete;

    // Directory of the day files; 0, or ENAMETOOLONG (setting unchanged) beyond 254 characters.
    int SetDirectory(const char* pcDirectory);
    // Base name of the day files and of the configuration file; same limits.
    int SetName(const char* pcName);

    // Creates the writer's lock once; a given lock stays the caller's. Returns 0.
    int InitLock(std::recursive_mutex* pLock);
    // Inserts the finished record text pcRecord into the day files chosen by lType. Returns 0.
    int Write(int lType, const char* pcRecord);
    // Inserts pcRecord into the customer (0) or the debug (1) file of today; 0 or a code.
    int AppendRecord(const char* pcRecord, int nFileChoice);
    // Composes today's path for the file choice (1 debug, else customer) and creates the
    // missing directory levels; 0, EMPTY_DIRECTORY, EMPTY_NAME or ENAMETOOLONG.
    int BuildFilePath(int nFileChoice);
    // Reads the debug level from the configuration file into the debug level field; 0, or
    // ENAMETOOLONG (level -1) when the configuration path does not fit.
    int LoadDebugLevel();

    // The path of the last write, and the debug level last read (for tests and tools).
    const char* GetPath() const { return m_pcPath; }
    int GetDebugLevel() const { return m_nDebugLevel; }

private:
    char m_pcPath[QARN_WRITER_FIELD_SIZE];
    char m_pcDirectory[QARN_WRITER_FIELD_SIZE];
    char m_pcName[QARN_WRITER_FIELD_SIZE];
    int m_nDebugLevel;
    std::recursive_mutex* m_pLock;
    int m_bInitialized;
    int m_bOwnsLock;
    std::once_flag m_lockOnce;
};

// The program's one writer; every CQarn_LogClient hands its records to it.
extern CQarn_LogWriter theLogWriter;
