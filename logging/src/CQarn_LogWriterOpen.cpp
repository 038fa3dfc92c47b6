// CQarn_LogWriter: opening and locking an existing day file, what identifies it, and the day
// file kept open from one record to the next.
#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <ctime>

#include "CQarn_Clock.h"
#include "CQarn_FileLock.h"
#include "CQarn_LogWriter.h"
#include "CQarn_LogWriterDayFile.h"
#include "QarnPath.h"
#include "QarnTemporaryFiles.h"

namespace {
// How many forks lie between the first process and this one. A child shares its parent's open
// file descriptions, and with them the flock of each: it must open the day files anew.
unsigned int g_uForkGeneration = 0;
[[maybe_unused]] const int g_nAtFork =
    pthread_atfork(nullptr, nullptr, [] { ++g_uForkGeneration; });

// The device number as statx gives it, from a stat's.
unsigned long long DeviceOf(dev_t nDevice)
{
    return major(nDevice) * 0x100000000ULL + minor(nDevice);
}

unsigned long long DeviceOf(const struct statx& stx)
{
    return stx.stx_dev_major * 0x100000000ULL + stx.stx_dev_minor;
}
}  // namespace

int CQarn_LogWriter::TakeHeldFile(int nChoice, CDayFile* pFile)
{
    CHeldFile& held = m_astHeld[nChoice];
    if (held.fd < 0) {
        return 0;
    }
    if (held.uForkGeneration != g_uForkGeneration || held.uSettings != m_uSettings ||
        held.nDay != m_nPathDay) {
        ForgetHeldFile(nChoice);
        return 0;
    }
    // The usual case, a lock that nobody else holds: taken first, so that one status of the
    // name under it says both whether the name still leads to the file and what the file is
    // now (its size after other writers' records).
    if (CQarn_FileLock::TryAcquire(held.fd, CQarn_FileLock::EXCLUSIVE) == 0) {
        struct statx stx = {};
        if (statx(AT_FDCWD, m_pcPath, AT_SYMLINK_NOFOLLOW, STATX_BASIC_STATS | STATX_BTIME, &stx) !=
                0 ||
            DeviceOf(stx) != held.ullDevice || stx.stx_ino != held.ullInode) {
            ForgetHeldFile(nChoice);  // closing it lets the lock go
            return 0;
        }
        pFile->fd = held.fd;
        held.fd = -1;  // pFile owns it now, and closes it on any failure
        const int nResult = CheckLockedFile(pFile, &stx, false);
        if (nResult != 0) {
            return nResult;
        }
        pFile->bEndKnown = static_cast<long long>(pFile->nSize) == held.llSize;
        return 0;
    }
    // Still the file at today's name? A rename, an unlink or a replacement by another writer
    // puts another file there, or none; the name is then opened as if nothing was held. A
    // change after this look-up is one while the lock is waited for, as for a name just opened.
    // Looked up before the lock, a lock that another process keeps is not waited for on a file
    // that is no longer at the name.
    struct stat st = {};
    if (lstat(m_pcPath, &st) != 0 || DeviceOf(st.st_dev) != held.ullDevice ||
        static_cast<unsigned long long>(st.st_ino) != held.ullInode) {
        ForgetHeldFile(nChoice);
        return 0;
    }
    pFile->fd = held.fd;
    held.fd = -1;  // pFile owns it now, and closes it on any failure
    // The same checks as for a file just opened: type, owner, mode, links, and whether it was
    // replaced while the lock was waited for.
    const int nResult = LockAndStat(pFile, false);
    if (nResult != 0) {
        return nResult;
    }
    // Another writer's record, a repair or a truncation changes the size: the end is then
    // searched for as in any file opened anew.
    pFile->bEndKnown = static_cast<long long>(pFile->nSize) == held.llSize;
    return 0;
}

void CQarn_LogWriter::HoldFile(int nChoice, CDayFile* pFile)
{
    ForgetHeldFile(nChoice);
    // Without its lock released the file is of no use to other writers: closed then instead.
    if (CQarn_FileLock::Release(pFile->fd) != 0) {
        return;
    }
    CHeldFile& held = m_astHeld[nChoice];
    held.uSettings = m_uSettings;
    held.nDay = m_nPathDay;
    held.ullDevice = pFile->stFile.ullDevice;
    held.ullInode = pFile->stFile.ullInode;
    held.llSize = static_cast<long long>(pFile->nSize);
    held.uForkGeneration = g_uForkGeneration;
    held.fd = pFile->fd;
    pFile->fd = -1;
}

void CQarn_LogWriter::ForgetHeldFile(int nChoice)
{
    CHeldFile& held = m_astHeld[nChoice];
    if (held.fd >= 0) {
        // A descriptor that a fork copied is only this process's copy: the parent keeps its own.
        (void)close(held.fd);  // nothing was written since the last insertion: nothing to lose
        held.fd = -1;
    }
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
    return CheckLockedFile(pFile, &stx, bUnnamed);
}

int CQarn_LogWriter::CheckLockedFile(CDayFile* pFile, struct statx* pStx, bool bUnnamed)
{
    struct statx& stx = *pStx;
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
    pFile->stFile = CFileStamp{DeviceOf(stx),
                               stx.stx_ino,
                               0,
                               pFile->bBirth ? static_cast<long long>(stx.stx_btime.tv_sec) : 0,
                               pFile->bBirth ? static_cast<long long>(stx.stx_btime.tv_nsec) : 0,
                               0,
                               0};
    pFile->nSize = static_cast<off_t>(stx.stx_size);
    return 0;
}
