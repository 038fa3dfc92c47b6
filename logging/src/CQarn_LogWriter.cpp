// CQarn_LogWriter: the settings, the routing of records and the steps of one insertion.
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
#include "CQarn_LogWriterConfig.h"
#include "CQarn_LogWriterDayFile.h"
#include "QarnDirectoryCheck.h"
#include "QarnFileTime.h"
#include "QarnMessageType.h"
#include "QarnPath.h"
#include "QarnProfile.h"
#include "QarnTemporaryFiles.h"
#include "QarnThread.h"
#include "QarnUtcTime.h"
#include "QarnWinTypes.h"

CQarn_LogWriter theLogWriter;

namespace {
// How often a thread tries the taken writer's lock again before it sleeps: some tens of
// microseconds of pauses, about the time of an insertion on a busy machine.
constexpr int WRITER_LOCK_SPINS = 2000;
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
      m_astHeld{},
      m_astComposed{},
      m_uSettings(0),
      m_nPathDay(0),
      m_bDirectoryChecked(false),
      m_bDirectoryShared(false),
      m_uDirectoryOwner(0),
      m_uUser(0)
{
    for (CHeldFile& held : m_astHeld) {
        held.fd = -1;
    }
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
    ForgetHeldFile(0);
    ForgetHeldFile(1);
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
    ++m_uSettings;                // and its day files opened anew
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

int CQarn_LogWriter::SetName(const char* pcName)
{
    ++m_uSettings;
    return CopySetting(m_pcName, pcName);
}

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
    // The configuration file's status is taken before the lock, so that threads waiting for it
    // do not wait for each other's stat too; its values are read and used under the lock.
    CConfigProbe probe;
    if (lType != 0) {
        ProbeConfig(&probe);
    }
    // A thread that finds the lock taken tries again for a moment before it sleeps: an
    // insertion holds it for a few system calls, less than a sleep and a wake-up cost.
    bool bLocked = m_pLock->try_lock();
    for (int nSpin = 0; !bLocked && nSpin < WRITER_LOCK_SPINS; ++nSpin) {
        QarnSpinPause();
        bLocked = m_pLock->try_lock();
    }
    if (!bLocked) {
        m_pLock->lock();
    }
    std::lock_guard<std::recursive_mutex> guard(*m_pLock, std::adopt_lock);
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
        (void)ApplyConfig(probe);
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
    int nDay = 0;  // as the day of a time that cannot be broken down
    int nMonth = 0;
    (void)QarnUtcDayAndMonth(QarnTime(nullptr), &nDay, &nMonth);
    // The same settings on the same day make the same path: composed once a day and file.
    CComposedPath& composed = m_astComposed[nFileChoice == 1 ? 1 : 0];
    if (composed.bValid && composed.uSettings == m_uSettings && composed.nDay == nDay) {
        std::memcpy(m_pcPath, composed.pcPath, composed.nLength + 1);
        m_nPathDay = nDay;
        return 0;
    }
    const int nLength =
        std::snprintf(m_pcPath, sizeof m_pcPath, QARN_DAY_FILE_FORMAT, m_pcDirectory, m_pcName,
                      nDay, nFileChoice == 1 ? QARN_DEBUG_SUFFIX : QARN_CUSTOMER_SUFFIX);
    if (nLength < 0 || static_cast<std::size_t>(nLength) >= sizeof m_pcPath) {
        m_pcPath[0] = '\0';
        return ENAMETOOLONG;
    }
    m_nPathDay = nDay;
    std::memcpy(composed.pcPath, m_pcPath, static_cast<std::size_t>(nLength) + 1);
    composed.nLength = static_cast<std::size_t>(nLength);
    composed.uSettings = m_uSettings;
    composed.nDay = nDay;
    composed.bValid = true;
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
        int nResult = TakeHeldFile(nChoice, &file);
        if (nResult == 0 && file.fd < 0) {
            nResult = OpenDayFile(nChoice, tNow, &file);
        }
        if (nResult == 0) {
            nResult = ReplaceIfFromAnotherMonth(nChoice, tNow, file);
        }
        if (nResult == QARN_TRY_AGAIN) {
            continue;
        }
        if (nResult == 0) {
            nResult = CompleteSkeleton(nChoice, tNow, &file);
        }
        if (nResult == 0) {
            nResult = InsertRecord(&file, pcRecord);
        }
        if (nResult == 0) {
            HoldFile(nChoice, &file);
        }
        return nResult;  // a failed insertion closes the file: the next record opens it anew
    }
    return EAGAIN;
}
