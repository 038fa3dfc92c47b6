// CQarn_LogWriter: routing of records and their insertion into the day files.
#include "CQarn_LogWriter.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "CQarn_Clock.h"
#include "CQarn_FileLock.h"
#include "CQarn_LogWriterDayFile.h"
#include "QarnDirectoryCheck.h"
#include "QarnFileTime.h"
#include "QarnMessageType.h"
#include "QarnPath.h"
#include "QarnProfile.h"
#include "QarnTemporaryFiles.h"
#include "QarnWinTypes.h"

CQarn_LogWriter theLogWriter;

namespace {
// Start of the skeleton up to the root's start tag and its line end: 57 bytes on disk.
constexpr std::size_t ROOT_START_END = 57;
constexpr const char* ROOT_START_TAG = "<messages>";
constexpr const char* RECORD_END_TAG = "</msg>";
// Insertion buffer: a record of 4095 characters with every line feed doubled, a line end
// before it for a repaired file, the separator and the end tag.
constexpr std::size_t INSERT_BUFFER_SIZE = 2 * QARN_MSG_SIZE + 64;
// How far from its end a torn day file is searched for the place of the next record: a
// record as stored (at most INSERT_BUFFER_SIZE bytes) cut part way, with room to spare for
// white space after the end tag. A file with no day file structure there is refused.
constexpr off_t TAIL_SEARCH_SIZE = off_t{64} * 1024;
// Seconds after its last change for which a configuration file is read at every record.
constexpr std::time_t CONFIG_SETTLE_SECONDS = 2;

// Appends pcText to the buffer with each line feed stored as CR LF, as day files keep them; a
// line feed that a CR already precedes stays one line end. Returns false when it does not fit.
bool AppendDiskText(char* pcBuffer, std::size_t nSize, std::size_t* pnLength, const char* pcText)
{
    std::size_t n = *pnLength;
    for (const char* pc = pcText; *pc != '\0'; ++pc) {
        if (*pc == '\n' && (pc == pcText || pc[-1] != '\r')) {
            if (n + 2 > nSize) {
                return false;
            }
            pcBuffer[n++] = '\r';
        } else if (n + 1 > nSize) {
            return false;
        }
        pcBuffer[n++] = *pc;
    }
    *pnLength = n;
    return true;
}

bool WriteAll(int fd, const char* pcData, std::size_t nLength, off_t nOffset)
{
    while (nLength > 0) {
        const ssize_t nWritten = pwrite(fd, pcData, nLength, nOffset);
        if (nWritten < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        pcData += nWritten;
        nLength -= static_cast<std::size_t>(nWritten);
        nOffset += nWritten;
    }
    return true;
}

bool ReadAll(int fd, char* pcData, std::size_t nLength, off_t nOffset)
{
    while (nLength > 0) {
        const ssize_t nRead = pread(fd, pcData, nLength, nOffset);
        if (nRead < 0 && errno == EINTR) {
            continue;
        }
        if (nRead <= 0) {
            if (nRead == 0) {
                errno = EIO;
            }
            return false;
        }
        pcData += nRead;
        nLength -= static_cast<std::size_t>(nRead);
        nOffset += nRead;
    }
    return true;
}

// The last offset in [nStart, nEnd) at which the whole of pcNeedle lies, or -1; -2 on a read
// error.
off_t FindLast(int fd, off_t nStart, off_t nEnd, const char* pcNeedle)
{
    constexpr std::size_t CHUNK = 4096;
    const std::size_t nNeedle = std::strlen(pcNeedle);
    char pcChunk[CHUNK];
    off_t nChunkEnd = nEnd;
    while (nChunkEnd - nStart >= static_cast<off_t>(nNeedle)) {
        const off_t nChunkStart = nChunkEnd - nStart > static_cast<off_t>(CHUNK)
                                      ? nChunkEnd - static_cast<off_t>(CHUNK)
                                      : nStart;
        const auto nChunk = static_cast<std::size_t>(nChunkEnd - nChunkStart);
        if (!ReadAll(fd, pcChunk, nChunk, nChunkStart)) {
            return -2;
        }
        for (std::size_t i = nChunk - nNeedle + 1; i-- > 0;) {
            if (std::memcmp(pcChunk + i, pcNeedle, nNeedle) == 0) {
                return nChunkStart + static_cast<off_t>(i);
            }
        }
        if (nChunkStart == nStart) {
            break;
        }
        nChunkEnd = nChunkStart + static_cast<off_t>(nNeedle) - 1;  // overlap a split needle
    }
    return -1;
}

// Where the next record goes in a day file of nSize bytes, and what must precede it there.
// A complete file ends with "</messages>": the record goes over that tag. Any other file is
// repaired, keeping every acknowledged record: at the last "</messages>", whatever follows it
// (a record after it is one whose insertion failed and could not be undone, see RestoreTail);
// else after a record's end tag; else after the root's start tag. Only the file's last
// TAIL_SEARCH_SIZE bytes are searched, whoever made it and however big it is. Returns 0, errno, or
// EBADMSG for a file without day file structure there.
int FindInsertion(int fd, off_t nSize, off_t* pnOffset, const char** ppcLead)
{
    const off_t nFloor = nSize > TAIL_SEARCH_SIZE ? nSize - TAIL_SEARCH_SIZE : 0;
    *ppcLead = "";
    if (nSize >= static_cast<off_t>(QARN_END_ROOT_LENGTH)) {
        char pcTail[QARN_END_ROOT_LENGTH];
        if (!ReadAll(fd, pcTail, sizeof pcTail, nSize - static_cast<off_t>(sizeof pcTail))) {
            return errno;
        }
        if (std::memcmp(pcTail, QARN_END_ROOT_ELEMENT, QARN_END_ROOT_LENGTH) == 0) {
            *pnOffset = nSize - static_cast<off_t>(QARN_END_ROOT_LENGTH);
            return 0;
        }
    }
    const off_t nRootEnd = FindLast(fd, nFloor, nSize, QARN_END_ROOT_ELEMENT);
    const off_t nRecordEnd = FindLast(fd, nFloor, nSize, RECORD_END_TAG);
    if (nRootEnd == -2 || nRecordEnd == -2) {
        return errno;
    }
    if (nRootEnd >= 0) {  // something after the end tag
        *pnOffset = nRootEnd;
        return 0;
    }
    if (nRecordEnd >= 0) {  // cut inside or after a record: keep up to its end tag
        *pnOffset = nRecordEnd + static_cast<off_t>(std::strlen(RECORD_END_TAG));
        *ppcLead = "\n\n";  // as text: AppendDiskText stores the line ends
        return 0;
    }
    const off_t nRootStart = FindLast(fd, nFloor, nSize, ROOT_START_TAG);
    if (nRootStart == -2) {
        return errno;
    }
    if (nRootStart >= 0) {  // no complete record: keep the declaration and the root
        *pnOffset = nRootStart + static_cast<off_t>(std::strlen(ROOT_START_TAG));
        *ppcLead = "\n";
        return 0;
    }
    return CQarn_LogWriter::NOT_A_DAY_FILE;
}

// Writes the skeleton of a new day file as it is stored on disk over a file of nSize bytes
// that hold the skeleton's beginning. On failure the file is cut back to those bytes, errno
// kept, and false comes back.
bool WriteSkeleton(int fd, off_t nSize)
{
    char pcSkeleton[2 * QARN_XML_HEAD_LENGTH];
    std::size_t nLength = 0;
    AppendDiskText(pcSkeleton, sizeof pcSkeleton, &nLength, QARN_XML_HEAD);
    if (WriteAll(fd, pcSkeleton, nLength, 0)) {
        return true;
    }
    const int nError = errno;
    (void)ftruncate(fd, nSize);
    errno = nError;
    return false;
}

// Puts a file back as it was before a failed insertion at nOffset: its old size, which cuts
// off what went beyond, and the nSaved bytes that the insertion overwrote. Both steps stay
// within the blocks the file already had, so they need no free space. Where the file cannot be
// cut back and the failed write went beyond its old end, the record's first bytes are
// overwritten instead with the insertion's lead and "</messages>": the acknowledged records
// end at that tag, and the next writer's repair cuts the file there (FindInsertion), so the
// record whose write failed never surfaces. In a complete file that is the very end tag that
// was there.
void RestoreTail(int fd, off_t nSize, const char* pcSaved, std::size_t nSaved, off_t nOffset,
                 const char* lpLead)
{
    if (ftruncate(fd, nSize) != 0) {
        struct stat st = {};
        if (fstat(fd, &st) != 0 || st.st_size > nSize) {
            char pcMark[2 * QARN_END_ROOT_LENGTH + 8];
            std::size_t nMark = 0;
            if (AppendDiskText(pcMark, sizeof pcMark, &nMark, lpLead) &&
                AppendDiskText(pcMark, sizeof pcMark, &nMark, QARN_END_ROOT_ELEMENT)) {
                (void)WriteAll(fd, pcMark, nMark, nOffset);  // nothing more to try
            }
            return;
        }
    }
    (void)WriteAll(fd, pcSaved, nSaved, nOffset);  // a failure here is the repair's to mend
}

// Whether a file prefix is the beginning of the skeleton: a creation that was cut short.
bool IsSkeletonPrefix(int fd, off_t nSize)
{
    if (nSize > static_cast<off_t>(ROOT_START_END)) {
        return false;
    }
    char pcSkeleton[2 * QARN_XML_HEAD_LENGTH];
    std::size_t nLength = 0;
    AppendDiskText(pcSkeleton, sizeof pcSkeleton, &nLength, QARN_XML_HEAD);
    char pcHead[ROOT_START_END];
    return ReadAll(fd, pcHead, static_cast<std::size_t>(nSize), 0) &&
           std::memcmp(pcHead, pcSkeleton, static_cast<std::size_t>(nSize)) == 0;
}

// The lock wait of a configuration value: decimal digits only, at most the maximum; anything
// else (empty, a sign, a letter) is the default.  "200" -> 200, "-5" -> 5000, "9999999" -> 600000
int ParseLockWait(const char* pcValue)
{
    if (*pcValue == '\0') {
        return QARN_DEFAULT_LOCK_WAIT_MS;
    }
    long long llWait = 0;
    for (const char* pc = pcValue; *pc != '\0'; ++pc) {
        if (*pc < '0' || *pc > '9') {
            return QARN_DEFAULT_LOCK_WAIT_MS;
        }
        llWait = llWait * 10 + (*pc - '0');
        if (llWait > QARN_MAX_LOCK_WAIT_MS) {
            llWait = QARN_MAX_LOCK_WAIT_MS;  // and stays there: no overflow however long
        }
    }
    return static_cast<int>(llWait);
}

int MonthOf(std::time_t tTime)
{
    std::tm st{};
    return QarnGmTime(tTime, &st) ? st.tm_mon : -1;
}

// The executable's directory, looked up once: it does not change while the program runs.
struct CExeDirectory
{
    char pcPath[MAX_PATH];
    bool bKnown;
    CExeDirectory() : pcPath{}, bKnown(GetModuleFileNameA(nullptr, pcPath, MAX_PATH) != 0)
    {
        if (bKnown) {
            PathRemoveFileSpecA(pcPath);
        }
    }
};
}  // namespace

CQarn_LogWriter::CQarn_LogWriter()
    : m_pcPath{},
      m_pcDirectory{},
      m_pcName{},
      m_nDebugLevel(0),
      m_pLock(nullptr),
      m_bInitialized(0),
      m_bOwnsLock(0),
      m_pcConfigPath{},
      m_stConfig{},
      m_bConfigValid(false),
      m_nConfigLevel(QARN_DEFAULT_DEBUG_LEVEL),
      m_nLockWaitMs(QARN_DEFAULT_LOCK_WAIT_MS),
      m_nConfigLockWaitMs(QARN_DEFAULT_LOCK_WAIT_MS),
      m_astCreation{},
      m_bDirectoryChecked(false),
      m_bDirectoryShared(false),
      m_uDirectoryOwner(0),
      m_uUser(0)
{
}

bool CQarn_LogWriter::CFileStamp::operator==(const CFileStamp& other) const
{
    return ullDevice == other.ullDevice && ullInode == other.ullInode && ullSize == other.ullSize &&
           llSeconds == other.llSeconds && llNanoseconds == other.llNanoseconds &&
           llChangeSeconds == other.llChangeSeconds &&
           llChangeNanoseconds == other.llChangeNanoseconds;
}

CQarn_LogWriter::~CQarn_LogWriter()
{
    if (m_pLock != nullptr && m_bOwnsLock) {
        delete m_pLock;
        m_pLock = nullptr;
    }
}

namespace {
int CopySetting(char* pcField, const char* pcValue)
{
    const char* lpValue = pcValue != nullptr ? pcValue : "";
    if (std::strlen(lpValue) >= QARN_WRITER_FIELD_SIZE) {
        return ENAMETOOLONG;  // checked first, so that the field keeps its old value
    }
    const int nLength = std::snprintf(pcField, QARN_WRITER_FIELD_SIZE, "%s", lpValue);
    return nLength >= 0 ? 0 : ENAMETOOLONG;
}
}  // namespace

int CQarn_LogWriter::SetDirectory(const char* pcDirectory)
{
    m_bDirectoryChecked = false;  // a new path is walked again at the next record
    return CopySetting(m_pcDirectory, pcDirectory);
}

int CQarn_LogWriter::CheckDirectory()
{
    CQarn_DirectoryTrust stTrust{};
    const int nResult = QarnCheckDirectoryPath(m_pcDirectory, &stTrust);
    m_bDirectoryChecked = nResult == 0 && stTrust.bComplete;
    m_bDirectoryShared = stTrust.bShared;
    m_uDirectoryOwner = stTrust.uOwner;
    m_uUser = stTrust.uUser;
    return nResult;
}

bool CQarn_LogWriter::IsForeign(unsigned int nMode, unsigned int uOwner) const
{
    // Others could have written it, or, in a directory others can write to, it is another
    // user's (but the directory owner's): the rule of the kernel's protected_regular, for root
    // as well.
    return (nMode & S_IWOTH) != 0 ||
           (m_bDirectoryShared && uOwner != m_uUser && uOwner != m_uDirectoryOwner);
}

int CQarn_LogWriter::SetName(const char* pcName) { return CopySetting(m_pcName, pcName); }

int CQarn_LogWriter::InitLock(std::recursive_mutex* pLock)
{
    std::call_once(m_lockOnce, [this, pLock] {
        if (pLock == nullptr) {
            m_pLock = new std::recursive_mutex;  // freed by the destructor
            m_bOwnsLock = 1;
        } else {
            m_pLock = pLock;
        }
        m_bInitialized = 1;
    });
    return 0;
}

int CQarn_LogWriter::Write(int lType, const char* pcRecord)
{
    // The lock pointer is null until the first write creates the lock; passing null keeps the
    // first caller's choice and needs no read of the pointer before it is set.
    InitLock(nullptr);
    std::lock_guard<std::recursive_mutex> guard(*m_pLock);
    int nResult = 0;
    // A writer without a place for its files writes nothing, and that is no failure.
    auto Keep = [&nResult](int nAppended) {
        if (nResult == 0 && nAppended != EMPTY_DIRECTORY && nAppended != EMPTY_NAME) {
            nResult = nAppended;
        }
    };
    // Read once, before either file: the lock wait it also gives holds for both. Every type word
    // but 0 has the debug file considered, so this is the very read that the routing needs.
    if (lType != 0) {
        LoadDebugLevel();
    }
    int lRouting = lType;
    if (lRouting & QARN_MSG_CUSTOMER) {
        Keep(AppendRecord(pcRecord, 0));
        lRouting |= QARN_MSG_INFO;  // a customer message counts as info level 0 for debugging
    }
    lRouting &= ~QARN_MSG_CUSTOMER;
    if (lRouting != 0) {
        const std::int64_t llLevel = m_nDebugLevel;
        if (llLevel >= 0 && (llLevel + QARN_MSG_INFO >= lRouting || (lRouting & QARN_MSG_ERROR) ||
                             (lRouting & QARN_MSG_WARNING))) {
            Keep(AppendRecord(pcRecord, 1));
        }
    }
    return nResult;
}

int CQarn_LogWriter::BuildFilePath(int nFileChoice)
{
    if (m_pcDirectory[0] == '\0') {
        return EMPTY_DIRECTORY;
    }
    if (m_pcName[0] == '\0') {
        return EMPTY_NAME;
    }
    std::tm stNow{};
    QarnGmTime(QarnTime(nullptr), &stNow);
    const int nLength =
        std::snprintf(m_pcPath, sizeof m_pcPath, QARN_DAY_FILE_FORMAT, m_pcDirectory, m_pcName,
                      stNow.tm_mday, nFileChoice == 1 ? QARN_DEBUG_SUFFIX : QARN_CUSTOMER_SUFFIX);
    if (nLength < 0 || static_cast<std::size_t>(nLength) >= sizeof m_pcPath) {
        m_pcPath[0] = '\0';
        return ENAMETOOLONG;
    }
    return 0;
}

void CQarn_LogWriter::CreateDirectories()
{
    if (!PathIsDirectoryA(m_pcDirectory)) {
        // Every missing level from the left: /var/log/app makes /var, /var/log, /var/log/app.
        char pcLevel[QARN_WRITER_FIELD_SIZE];  // as big as the field it copies
        const int nLength = std::snprintf(pcLevel, sizeof pcLevel, "%s", m_pcDirectory);
        for (char* pc = pcLevel + 1; nLength > 0 && *pc != '\0'; ++pc) {
            if (*pc == QARN_PATH_SEPARATOR) {
                *pc = '\0';
                if (!PathIsDirectoryA(pcLevel) && !PathIsRootA(pcLevel)) {
                    (void)_mkdir(pcLevel);  // a failure shows when the file is opened
                }
                *pc = QARN_PATH_SEPARATOR;
            }
        }
    }
    if (!PathIsDirectoryA(m_pcDirectory) && !PathIsRootA(m_pcDirectory)) {
        (void)_mkdir(m_pcDirectory);
    }
}

bool CQarn_LogWriter::IsFromAnotherMonth(int fd, int nFileChoice, const CFileStamp& stFile,
                                         std::time_t tNow)
{
    CCreationCache& cache = m_astCreation[nFileChoice == 1 ? 1 : 0];
    std::time_t tCreated = 0;
    if (cache.bValid && cache.stFile == stFile) {
        tCreated = cache.tCreated;
    } else {
        if (!QarnGetFileCreationTime(fd, &tCreated)) {
            return false;
        }
        // Known by its birth time as well, a new file at a reused inode is not taken for this.
        cache = CCreationCache{stFile.llSeconds != 0, stFile, tCreated};
    }
    // Only the months are compared, not the years.
    return MonthOf(tCreated) != MonthOf(tNow);
}

int CQarn_LogWriter::AppendRecord(const char* pcRecord, int nFileChoice)
{
    const int nPathResult = BuildFilePath(nFileChoice);
    if (nPathResult != 0) {
        return nPathResult;
    }
    // The directory's path is walked when it is set and until all of it exists, and again
    // whenever a day file is made, not for every record.
    if (!m_bDirectoryChecked) {
        const int nChecked = CheckDirectory();
        if (nChecked != 0) {
            return nChecked;
        }
    }
    const int nChoice = nFileChoice == 1 ? 1 : 0;
    const std::time_t tNow = QarnTime(nullptr);
    for (int nAttempt = 0; nAttempt < QARN_MAX_OPEN_ATTEMPTS; ++nAttempt) {
        CDayFile file;
        int nResult = OpenDayFile(nChoice, tNow, &file);
        if (nResult == 0) {
            nResult = ReplaceIfFromAnotherMonth(nChoice, tNow, file);
        }
        if (nResult == QARN_TRY_AGAIN) {
            continue;
        }
        if (nResult == 0) {
            nResult = CompleteSkeleton(nChoice, tNow, &file);
        }
        return nResult == 0 ? InsertRecord(file, pcRecord) : nResult;
    }
    return EAGAIN;
}

int CQarn_LogWriter::OpenDayFile(int nChoice, std::time_t tNow, CDayFile* pFile)
{
    // Not through a symlink planted at the name, not blocking on a FIFO, and with no
    // controlling terminal from a device: whatever it is, it is checked before it is used.
    pFile->fd = open(m_pcPath, O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (pFile->fd < 0) {
        return errno == ENOENT ? CreateDayFile(nChoice, tNow, pFile) : errno;
    }
    return LockAndStat(pFile, false);
}

int CQarn_LogWriter::LockAndStat(CDayFile* pFile, bool bUnnamed)
{
    // Held until the descriptor is closed on the way out. Whoever else holds it, the type is
    // checked before waiting for it: a FIFO whose lock someone keeps must not hold us.
    int nLocked = CQarn_FileLock::TryAcquire(pFile->fd, CQarn_FileLock::EXCLUSIVE);
    if (nLocked == EWOULDBLOCK) {
        struct stat st = {};
        if (fstat(pFile->fd, &st) != 0) {
            return errno;
        }
        if (!S_ISREG(st.st_mode)) {
            return NOT_A_REGULAR_FILE;
        }
        if (IsForeign(st.st_mode, st.st_uid)) {
            return FOREIGN_FILE;  // whoever planted it must not hold us either
        }
        // Any process that can read the file can take its lock: the wait is bounded, and the
        // record given up with ETIMEDOUT when the lock does not come.
        nLocked =
            CQarn_FileLock::AcquireWithin(pFile->fd, CQarn_FileLock::EXCLUSIVE, m_nLockWaitMs);
    }
    if (nLocked != 0) {
        return nLocked;
    }
    struct statx stx = {};
    if (statx(pFile->fd, "", AT_EMPTY_PATH, STATX_BASIC_STATS | STATX_BTIME, &stx) != 0) {
        return errno;
    }
    if (!S_ISREG(stx.stx_mode)) {
        return NOT_A_REGULAR_FILE;
    }
    if (IsForeign(stx.stx_mode, stx.stx_uid)) {
        return FOREIGN_FILE;
    }
    if (stx.stx_nlink == 0 && !bUnnamed) {
        return QARN_TRY_AGAIN;  // replaced by another writer while we waited for the lock
    }
    if (stx.stx_nlink == 2 && !bUnnamed) {
        // A writer killed between link and unlink of a temporary name left it as a second
        // name: found beside the day file as the same inode, it is ours to remove. Under the
        // lock no live writer is between those two steps, since it holds the lock throughout.
        struct stat st = {};
        if (fstat(pFile->fd, &st) == 0 &&
            QarnUnlinkTemporaryName(m_pcPath, st.st_dev, st.st_ino) == 0 &&
            statx(pFile->fd, "", AT_EMPTY_PATH, STATX_BASIC_STATS | STATX_BTIME, &stx) != 0) {
            return errno;
        }
    }
    if (stx.stx_nlink > 1) {
        return HARD_LINKED;  // the same file has another name: not ours alone to change
    }
    pFile->bBirth = (stx.stx_mask & STATX_BTIME) != 0;
    pFile->stFile = CFileStamp{stx.stx_dev_major * 0x100000000ULL + stx.stx_dev_minor,
                               stx.stx_ino,
                               0,
                               pFile->bBirth ? static_cast<long long>(stx.stx_btime.tv_sec) : 0,
                               pFile->bBirth ? static_cast<long long>(stx.stx_btime.tv_nsec) : 0,
                               0,
                               0};
    pFile->nSize = static_cast<off_t>(stx.stx_size);
    return 0;
}

int CQarn_LogWriter::FillNewDayFile(int nChoice, std::time_t tNow, CDayFile* pFile, bool bUnnamed)
{
    const int nStat = LockAndStat(pFile, bUnnamed);
    if (nStat != 0) {
        return nStat;
    }
    if (!WriteSkeleton(pFile->fd, 0)) {
        return errno;
    }
    (void)QarnSetFileCreationTime(pFile->fd, tNow);  // else the birth time serves
    m_astCreation[nChoice] = CCreationCache{pFile->bBirth, pFile->stFile, tNow};
    pFile->nSize = static_cast<off_t>(QARN_XML_HEAD_DISK_SIZE);
    return 0;
}

int CQarn_LogWriter::CreateInPlace(int nChoice, std::time_t tNow, CDayFile* pFile)
{
    pFile->fd =
        open(m_pcPath, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, QARN_NEW_DAY_FILE_MODE);
    if (pFile->fd < 0) {
        return errno == EEXIST ? QARN_TRY_AGAIN : errno;
    }
    // Marked at once: a writer that finds it empty knows it for one of ours cut short.
    (void)QarnSetFileCreationTime(pFile->fd, tNow);
    int nResult = LockAndStat(pFile, false);
    if (nResult != 0 || pFile->nSize != 0) {
        return nResult;  // another writer that opened it first has written it already
    }
    nResult = FillNewDayFile(nChoice, tNow, pFile, false);
    if (nResult != 0) {
        (void)_unlink(m_pcPath);  // as if never begun; a writer waiting for it starts over
    }
    return nResult;
}

int CQarn_LogWriter::ReplaceIfFromAnotherMonth(int nChoice, std::time_t tNow, const CDayFile& file)
{
    if (file.nSize == 0 || !IsFromAnotherMonth(file.fd, nChoice, file.stFile, tNow)) {
        return 0;
    }
    // Only a day file is deleted: one that looks like one, or that carries the writer's mark
    // however damaged it is; and only while the name still leads to the file we hold.
    off_t nOffset = 0;
    const char* lpLead = "";
    std::time_t tRecorded = 0;
    if (!IsSkeletonPrefix(file.fd, file.nSize) &&
        !QarnGetRecordedCreationTime(file.fd, &tRecorded)) {
        const int nFound = FindInsertion(file.fd, file.nSize, &nOffset, &lpLead);
        if (nFound != 0) {
            return nFound;
        }
    }
    struct stat stHeld = {};
    struct stat stNamed = {};
    if (fstat(file.fd, &stHeld) != 0 || lstat(m_pcPath, &stNamed) != 0 ||
        stHeld.st_ino != stNamed.st_ino || stHeld.st_dev != stNamed.st_dev) {
        return QARN_TRY_AGAIN;
    }
    if (_unlink(m_pcPath) != 0) {
        return errno;
    }
    return QARN_TRY_AGAIN;  // the next attempt creates it anew, with a fresh creation time
}

int CQarn_LogWriter::CompleteSkeleton(int nChoice, std::time_t tNow, CDayFile* pFile)
{
    if (pFile->nSize != 0 && !IsSkeletonPrefix(pFile->fd, pFile->nSize)) {
        return 0;
    }
    // Only a creation of ours that was cut short: the writer's mark is on it. What is there is
    // the skeleton's beginning, so the whole skeleton is written over it, and a failure cuts
    // the file back to what it was.
    std::time_t tCreated = 0;
    if (!QarnGetRecordedCreationTime(pFile->fd, &tCreated)) {
        return NOT_A_DAY_FILE;
    }
    if (!WriteSkeleton(pFile->fd, pFile->nSize)) {
        return errno;
    }
    (void)QarnSetFileCreationTime(pFile->fd, tNow);
    m_astCreation[nChoice] = CCreationCache{pFile->bBirth, pFile->stFile, tNow};
    pFile->nSize = static_cast<off_t>(QARN_XML_HEAD_DISK_SIZE);
    return 0;
}

int CQarn_LogWriter::InsertRecord(const CDayFile& file, const char* pcRecord)
{
    const int fd = file.fd;
    const off_t nSize = file.nSize;
    off_t nOffset = 0;
    const char* lpLead = "";
    const int nFound = FindInsertion(fd, nSize, &nOffset, &lpLead);
    if (nFound != 0) {
        return nFound;
    }
    char pcInsert[INSERT_BUFFER_SIZE];
    std::size_t nLength = 0;
    if (!AppendDiskText(pcInsert, sizeof pcInsert, &nLength, lpLead) ||
        !AppendDiskText(pcInsert, sizeof pcInsert, &nLength, pcRecord) ||
        !AppendDiskText(pcInsert, sizeof pcInsert, &nLength, QARN_RECORD_SEPARATOR) ||
        !AppendDiskText(pcInsert, sizeof pcInsert, &nLength, QARN_END_ROOT_ELEMENT)) {
        return EMSGSIZE;  // never a partial record
    }
    // What the insertion overwrites, to put back if it fails part way (a full disk): in a
    // complete file the end tag that FindInsertion has just seen there, else read.
    char pcSaved[INSERT_BUFFER_SIZE];
    const std::size_t nTail = static_cast<std::size_t>(nSize - nOffset);
    const std::size_t nSaved = nTail < nLength ? nTail : nLength;
    if (nTail == QARN_END_ROOT_LENGTH && *lpLead == '\0') {
        std::memcpy(pcSaved, QARN_END_ROOT_ELEMENT, QARN_END_ROOT_LENGTH);
    } else if (!ReadAll(fd, pcSaved, nSaved, nOffset)) {
        return errno;
    }
    const off_t nNewSize = nOffset + static_cast<off_t>(nLength);
    if (!WriteAll(fd, pcInsert, nLength, nOffset) ||
        (nNewSize < nSize && ftruncate(fd, nNewSize) != 0)) {
        const int nError = errno;
        RestoreTail(fd, nSize, pcSaved, nSaved, nOffset, lpLead);
        return nError;
    }
    return 0;
}

int CQarn_LogWriter::ComposeConfigPath(int nPlace, const char* pcName, char* pcPath,
                                       std::size_t nSize)
{
    static const CExeDirectory exeDirectory;
    char pcUserDirectory[MAX_PATH];
    const char* lpDirectory = nullptr;
    switch (nPlace) {
        case CONFIG_BESIDE_EXECUTABLE:
            lpDirectory = exeDirectory.bKnown ? exeDirectory.pcPath : nullptr;
            break;
        case CONFIG_USER:
            lpDirectory = QarnGetUserConfigDirectory(pcUserDirectory, sizeof pcUserDirectory) != 0
                              ? pcUserDirectory
                              : nullptr;
            break;
        case CONFIG_SYSTEM:
            lpDirectory = QARN_SYSTEM_CONFIG_DIRECTORY;
            break;
        default:
            break;
    }
    if (nSize == 0) {
        return ENAMETOOLONG;
    }
    pcPath[0] = '\0';
    if (lpDirectory == nullptr) {
        return ENOENT;
    }
    const int nLength = std::snprintf(pcPath, nSize, QARN_CONFIG_FILE_FORMAT, lpDirectory, pcName);
    if (nLength < 0 || static_cast<std::size_t>(nLength) >= nSize) {
        pcPath[0] = '\0';
        return ENAMETOOLONG;
    }
    return 0;
}

int CQarn_LogWriter::LoadDebugLevel()
{
    const int nPlaces = m_pcName[0] != '\0' ? CONFIG_PLACE_COUNT : CONFIG_USER;
    bool bTooLong = false;
    for (int nPlace = CONFIG_BESIDE_EXECUTABLE; nPlace < nPlaces; ++nPlace) {
        char pcConfigFilename[MAX_PATH];
        const int nComposed =
            ComposeConfigPath(nPlace, m_pcName, pcConfigFilename, sizeof pcConfigFilename);
        bTooLong = bTooLong || nComposed == ENAMETOOLONG;
        // The status alone, which never blocks: a FIFO or a device at the name is not opened.
        struct stat st = {};
        if (nComposed != 0 || stat(pcConfigFilename, &st) != 0 || !S_ISREG(st.st_mode) ||
            st.st_size > static_cast<off_t>(QARN_PROFILE_MAX_SIZE)) {
            continue;  // no configuration file here: the next place is asked
        }
        ReadConfig(pcConfigFilename, st);
        m_nDebugLevel = m_nConfigLevel;
        m_nLockWaitMs = m_nConfigLockWaitMs;
        return 0;
    }
    m_bConfigValid = false;
    m_nDebugLevel = QARN_DEFAULT_DEBUG_LEVEL;  // no configuration file
    m_nLockWaitMs = QARN_DEFAULT_LOCK_WAIT_MS;
    return bTooLong ? ENAMETOOLONG : 0;
}

void CQarn_LogWriter::ReadConfig(const char* pcPath, const struct stat& st)
{
    const CFileStamp stConfig{st.st_dev,
                              st.st_ino,
                              static_cast<unsigned long long>(st.st_size),
                              static_cast<long long>(st.st_mtim.tv_sec),
                              static_cast<long long>(st.st_mtim.tv_nsec),
                              static_cast<long long>(st.st_ctim.tv_sec),
                              static_cast<long long>(st.st_ctim.tv_nsec)};
    // File times move in clock ticks, so two edits close together can leave the same status:
    // a file changed in the last seconds is read every time until its status has settled.
    const bool bSettled = std::time(nullptr) - st.st_mtim.tv_sec > CONFIG_SETTLE_SECONDS &&
                          std::time(nullptr) - st.st_ctim.tv_sec > CONFIG_SETTLE_SECONDS;
    if (!bSettled || !m_bConfigValid || !(stConfig == m_stConfig) ||
        std::strcmp(pcPath, m_pcConfigPath) != 0) {
        // Read after the status was taken: a later edit changes the status again.
        m_nConfigLevel = GetPrivateProfileIntA(QARN_CONFIG_SECTION, QARN_CONFIG_DEBUG_LEVEL_KEY,
                                               QARN_DEFAULT_DEBUG_LEVEL, pcPath);
        char pcWait[32];
        GetPrivateProfileStringA(QARN_CONFIG_SECTION, QARN_CONFIG_LOCK_WAIT_KEY, "", pcWait,
                                 sizeof pcWait, pcPath);
        m_nConfigLockWaitMs = ParseLockWait(pcWait);
        m_stConfig = stConfig;
        const int nLength = std::snprintf(m_pcConfigPath, sizeof m_pcConfigPath, "%s", pcPath);
        m_bConfigValid = nLength > 0 && static_cast<std::size_t>(nLength) < sizeof m_pcConfigPath;
    }
}
