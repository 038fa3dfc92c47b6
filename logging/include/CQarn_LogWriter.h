// CQarn_LogWriter and theLogWriter: the one writer that inserts records into the day files.
#pragma once

#include <cerrno>
#include <cstddef>
#include <ctime>
#include <mutex>

#include "QarnDayFile.h"

struct stat;
struct statx;

// The customer file of a day receives every record with the customer bit; the debug file the
// records that the debug level lets through. The debug level is read from "<name>.config",
// section "General", key "debug level" (default -1), at every write of a type word other than
// 0. The file is looked up beside the executable first; only where there is none there, in the
// user's configuration directory ($XDG_CONFIG_HOME, else ~/.config), then in /etc. Anything but
// a regular file of at most 64 KB at one of these names counts as none. The same section's
// "lock wait ms" (default 5000, at most 600000; a missing, non-numeric or negative value gives
// the default) bounds the wait for a day file's lock; both are read at the start of Write.
//
// A program that may pass its file size limit (ulimit -f) should ignore SIGXFSZ
// (signal(SIGXFSZ, SIG_IGN)): the insertion then fails with EFBIG and leaves the file as it
// was, instead of the signal ending the program.
//
// A new day file is made complete (skeleton, creation mark) and locked before it gets its name:
// unnamed (O_TMPFILE) and then linked, or, on a file system without that, under a random
// hidden name that is linked and unlinked. Making one also removes the hidden temporary files
// of this base name that are the effective user's and older than a minute.
//
// Each day file stays open between records while it is still the file at its name: every
// record looks the name up (a rename, an unlink, another writer's monthly replacement or a new
// UTC day then opens the name anew), and trusts the place of "</messages>" it left only while
// the file, under the lock, has the size it left; a file that another writer or a repair
// changed is searched at its end as a new one. When the day file's lock comes at once, the
// name is looked up under it, and that one status gives the size too. A child of fork opens
// the files anew.
//
// Locking: Write takes the writer's recursive lock (created once, at the first write, also when
// threads race to it) around the debug level's use and both file insertions, and each insertion
// holds an exclusive flock on the day file, so several threads and several processes can write
// one file safely. The configuration file's status is taken before the writer's lock, its
// values read under it. A thread that finds the writer's lock taken tries it again for some
// tens of microseconds before it sleeps. The wait for the day file's lock is bounded by "lock
// wait ms": a process that keeps it longer costs the record (ETIMEDOUT, nothing of it on disk),
// and the next record tries again. SetDirectory and SetName take no lock: call them before writing
// starts.
class CQarn_LogWriter
{
public:
    // Result codes of BuildFilePath, AppendRecord and Write: 0 success; the two below; any
    // other value is the errno of the step that failed, among them
    //   ENOSPC, EDQUOT, EFBIG, EIO  the insertion did not fit or failed part way: the file is
    //                          left exactly as it was. Should it not even be cut back to its
    //                          old size, "</messages>" is written where the acknowledged
    //                          records end, and the next writer's repair cuts the file at that
    //                          last end tag: the failed record never appears
    //   EACCES, EROFS, ENOTDIR the day file or its directory cannot be made or opened
    //   ENAMETOOLONG           the composed path does not fit its 255 bytes
    //   EMSGSIZE               the record, its line ends stored as CR LF, does not fit 8 KB
    //   EAGAIN                 other writers replaced the file at every one of 16 attempts
    //   ETIMEDOUT              another process kept the day file's lock beyond the lock wait
    //   ELOOP, EISDIR, NOT_A_REGULAR_FILE, HARD_LINKED, NOT_A_DAY_FILE, FOREIGN_FILE,
    //   UNTRUSTED_SYMLINK      refused, see below
    static constexpr int EMPTY_DIRECTORY = 1000;
    static constexpr int EMPTY_NAME = 1001;
    // The error numbers with which a name that is not the writer's own file is refused:
    // ELOOP a symlink, EISDIR a directory (from the system's open), and these.
    static constexpr int NOT_A_REGULAR_FILE = ENOTSUP;  // a FIFO, socket or device
    // A day file that others can write to (mode o+w), or, in a directory that others can write
    // to (a shared sticky directory such as one of mode 1777), a day file of another user than
    // the writer's effective user (or the directory's owner): the rule of the kernel's
    // protected_regular, which root obeys here too. Refused before its lock is waited for.
    static constexpr int FOREIGN_FILE = EPERM;
    // A symlink in the directory's path that lies in a directory others can write to and
    // belongs to neither the writer's effective user, root nor that directory's owner (the
    // rule of protected_symlinks). The path is walked when the directory is set, until it
    // exists whole, and whenever a day file is made; not for every record.
    static constexpr int UNTRUSTED_SYMLINK = ELOOP;
    // A regular file with another name too, unless that name is a temporary name of the
    // writer's beside it (".<file>.<suffix>", left by a crash of a writer that made the file
    // under it): that name is removed and the file written.
    static constexpr int HARD_LINKED = EMLINK;
    // No day-file structure in the file's last 64 KB (a complete file ends with "</messages>";
    // a torn one is searched back that far for the last end tag, never further, whatever its
    // size), or an empty file without the writer's creation mark.
    static constexpr int NOT_A_DAY_FILE = EBADMSG;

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
    // Inserts the finished record text pcRecord into the day files chosen by lType. Returns 0
    // when every file it chose took the record, and also when the directory or the name is
    // unset (the record then goes nowhere, by design); else the result of AppendRecord for the
    // first file that failed, the customer file before the debug file. A failure on one file
    // does not keep the record from the other.
    int Write(int lType, const char* pcRecord);
    // Inserts pcRecord into the customer (0) or the debug (1) file of today; 0 or a code.
    int AppendRecord(const char* pcRecord, int nFileChoice);
    // Composes today's path for the file choice (1 debug, else customer); 0, EMPTY_DIRECTORY,
    // EMPTY_NAME or ENAMETOOLONG. The missing directory levels are created by AppendRecord
    // when it finds them missing.
    int BuildFilePath(int nFileChoice);
    // Reads the debug level and the lock wait from the configuration file into their fields
    // (the defaults without a file); 0, or
    // ENAMETOOLONG (level -1) when no file was found and a configuration path did not fit
    // its 260 bytes. A writer without a name looks only beside the executable. The file is
    // parsed again whenever its status (inode, size, modification and change times) differs
    // from the last read, so an edit takes effect at the next record.
    int LoadDebugLevel();

    // The places of the configuration file, in the order of the lookup.
    enum ConfigPlace
    {
        CONFIG_BESIDE_EXECUTABLE,
        CONFIG_USER,
        CONFIG_SYSTEM,
        CONFIG_PLACE_COUNT
    };
    // Composes "<directory of the place>/<pcName>.config" into pcPath (nSize bytes); 0, ENOENT
    // when the place has no directory here (executable or home unknown), or ENAMETOOLONG.
    static int ComposeConfigPath(int nPlace, const char* pcName, char* pcPath, std::size_t nSize);

    // The configuration file that the last LoadDebugLevel read, or "" when it found none.
    const char* GetConfigPath() const { return m_bConfigValid ? m_pcConfigPath : ""; }
    // The path of the last write, and the debug level last read (for tests and tools).
    const char* GetPath() const { return m_pcPath; }
    int GetDebugLevel() const { return m_nDebugLevel; }
    // The longest wait for a day file's lock, in milliseconds, as LoadDebugLevel last read it.
    int GetLockWaitMs() const { return m_nLockWaitMs; }

private:
    // What identifies one version of a file: a different version has a different stamp.
    struct CFileStamp
    {
        unsigned long long ullDevice, ullInode, ullSize;
        long long llSeconds, llNanoseconds, llChangeSeconds, llChangeNanoseconds;
        bool operator==(const CFileStamp& other) const;
    };
    // The creation time last read for one day file, by its device, inode and birth time.
    struct CCreationCache
    {
        bool bValid;
        CFileStamp stFile;
        std::time_t tCreated;
    };

    struct CDayFile;
    // The day file kept open after a successful insertion, by file choice: descriptor (-1 for
    // none), what its path was made of (the settings' version and the day of the month), its
    // identity as the name's status gives it, its size then (ending with the end tag), and the
    // fork generation of the process that opened it.
    struct CHeldFile
    {
        int fd;
        unsigned int uSettings;
        int nDay;
        unsigned long long ullDevice, ullInode;
        long long llSize;
        unsigned int uForkGeneration;
    };
    // Where the configuration file was found for one record: the place's path and status, taken
    // before the writer's lock.
    struct CConfigProbe;

    // The steps of AppendRecord, on the path composed by BuildFilePath. Each gives 0, errno,
    // or TRY_AGAIN when another writer replaced the file under it.
    // Opens and locks the day file, creating it with the skeleton when it is missing.
    int OpenDayFile(int nChoice, std::time_t tNow, CDayFile* pFile);
    // Hands the held day file to pFile, locked, when it is still the file at the path; pFile
    // stays closed (fd -1) when there is none, and the next step opens the name. When the lock
    // comes at once, one status of the name under it is both the check of the name and the
    // file's status; else the name is looked up before the lock is waited for.
    int TakeHeldFile(int nChoice, CDayFile* pFile);
    // Keeps the day file just written open for the next record, its lock released.
    void HoldFile(int nChoice, CDayFile* pFile);
    // Closes the held day file of the choice, if any.
    void ForgetHeldFile(int nChoice);
    // Takes the exclusive lock of the open day file and reads its identity and size.
    // ETIMEDOUT when another process keeps the lock beyond the lock wait. bUnnamed: a new file
    // that has no name yet. A second name that is a temporary name of ours is removed.
    int LockAndStat(CDayFile* pFile, bool bUnnamed);
    // The checks of LockAndStat on the status *pStx of the file pFile holds locked; 0 or a code.
    int CheckLockedFile(CDayFile* pFile, struct statx* pStx, bool bUnnamed);
    // Creates the missing day file exclusively, locked, with its skeleton and creation time:
    // unnamed (O_TMPFILE) and then linked, where the file system allows it.
    int CreateDayFile(int nChoice, std::time_t tNow, CDayFile* pFile);
    // CreateDayFile under a random temporary name that is linked and unlinked.
    int CreateWithTemporaryName(int nChoice, std::time_t tNow, CDayFile* pFile);
    // Creates a new, unique file beside the day file for CreateDayFile; its path in pcTemp.
    int OpenTemporaryFile(char* pcTemp, std::size_t nSize, int* pfd);
    // Locks a file this writer just created and writes the skeleton and creation time.
    int FillNewDayFile(int nChoice, std::time_t tNow, CDayFile* pFile, bool bUnnamed);
    // CreateDayFile where the file system has no hard links: exclusively at the name itself.
    int CreateInPlace(int nChoice, std::time_t tNow, CDayFile* pFile);
    // Deletes a day file created in another month, so that the next attempt starts it anew; a
    // file of another month that neither looks like a day file nor carries the writer's
    // creation mark is refused and kept.
    int ReplaceIfFromAnotherMonth(int nChoice, std::time_t tNow, const CDayFile& file);
    // Writes the whole skeleton into a file of the writer's whose creation was cut short.
    int CompleteSkeleton(int nChoice, std::time_t tNow, CDayFile* pFile);
    // Inserts the record before the end tag (repairing a file that lost it); a failure part
    // way leaves the file exactly as it was.
    // On success pFile's size is the file's new size.
    static int InsertRecord(CDayFile* pFile, const char* pcRecord);

    // Walks the directory's path (symlinks, whether others can write to it); 0 or a code.
    int CheckDirectory();
    // Whether a day file of this mode and owner is refused as FOREIGN_FILE.
    bool IsForeign(unsigned int nMode, unsigned int uOwner) const;
    // Reads the level from the configuration file found at pcPath, whose status is st, unless
    // the cached value of that very version of the file still holds.
    void ReadConfig(const char* pcPath, const struct stat& st);
    // Takes the status of the configuration file's places, in the order of the lookup, without
    // changing the writer; ApplyConfig then reads the values of the one found.
    void ProbeConfig(CConfigProbe* pProbe) const;
    int ApplyConfig(const CConfigProbe& probe);
    // Creates every missing level of the directory setting.
    void CreateDirectories();
    // Whether a day file, opened and locked, was created in another month than this one;
    // false when its creation time is unknown, so that such a file is never deleted.
    bool IsFromAnotherMonth(int fd, int nFileChoice, const CFileStamp& stFile, std::time_t tNow);

    char m_pcPath[QARN_WRITER_FIELD_SIZE];
    char m_pcDirectory[QARN_WRITER_FIELD_SIZE];
    char m_pcName[QARN_WRITER_FIELD_SIZE];
    int m_nDebugLevel;
    std::recursive_mutex* m_pLock;
    int m_bInitialized;
    int m_bOwnsLock;
    std::once_flag m_lockOnce;
    // Caches of file reads, writer state under the writer's lock.
    char m_pcConfigPath[QARN_PATH_SIZE];
    CFileStamp m_stConfig;
    bool m_bConfigValid;
    int m_nConfigLevel;
    // The lock wait in use, and the one of the configuration file last read.
    int m_nLockWaitMs;
    int m_nConfigLockWaitMs;
    CCreationCache m_astCreation[2];
    CHeldFile m_astHeld[2];
    // The path last composed for each file choice, with what it was made of.
    struct CComposedPath
    {
        bool bValid;
        unsigned int uSettings;
        int nDay;
        std::size_t nLength;
        char pcPath[QARN_WRITER_FIELD_SIZE];
    };
    CComposedPath m_astComposed[2];
    // Counts the changes of directory and name; the day of the month of the last composed path.
    unsigned int m_uSettings;
    int m_nPathDay;
    // The last walk of the directory's path (CheckDirectory), writer state under its lock.
    bool m_bDirectoryChecked;
    bool m_bDirectoryShared;
    unsigned int m_uDirectoryOwner;
    unsigned int m_uUser;
};

// The program's one writer; every CQarn_LogClient hands its records to it.
extern CQarn_LogWriter theLogWriter;
