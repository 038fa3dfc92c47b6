// CQarn_LogWriter: the creation of a new day file, complete before it has a name.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "CQarn_LogWriter.h"
#include "CQarn_LogWriterDayFile.h"
#include "QarnDayFileIo.h"
#include "QarnFileTime.h"
#include "QarnPath.h"
#include "QarnTemporaryFiles.h"

namespace {
// Gives the unnamed file open at fd the name pcPath; 0 or errno (EEXIST when something is
// there already: a name is never replaced).
int LinkUnnamedFile(int fd, const char* pcPath)
{
    // Through /proc, which any process may do with its own descriptor; without /proc, by the
    // descriptor itself, which needs CAP_DAC_READ_SEARCH.
    char pcProc[64];
    const int nLength = std::snprintf(pcProc, sizeof pcProc, "/proc/self/fd/%d", fd);
    if (nLength > 0 && static_cast<std::size_t>(nLength) < sizeof pcProc &&
        linkat(AT_FDCWD, pcProc, AT_FDCWD, pcPath, AT_SYMLINK_FOLLOW) == 0) {
        return 0;
    }
    if (nLength > 0 && errno != ENOENT) {
        return errno;
    }
    return linkat(fd, "", AT_FDCWD, pcPath, AT_EMPTY_PATH) == 0 ? 0 : errno;
}
}  // namespace

int CQarn_LogWriter::CreateDayFile(int nChoice, std::time_t tNow, CDayFile* pFile)
{
    // The new file is made complete without any name, locked, and then linked to the day
    // file's name, which fails if anything at all has appeared there: no writer ever finds it
    // empty, nothing planted at the name is followed or overwritten, and a crash at any point
    // leaves either no file or the complete file under its one name.
    constexpr int UNNAMED_FLAGS = O_TMPFILE | O_RDWR | O_CLOEXEC;
    pFile->fd = open(m_pcDirectory, UNNAMED_FLAGS, QARN_NEW_DAY_FILE_MODE);
    if (pFile->fd < 0 && errno == ENOENT) {
        CreateDirectories();
        pFile->fd = open(m_pcDirectory, UNNAMED_FLAGS, QARN_NEW_DAY_FILE_MODE);
    }
    // EISDIR from a kernel that does not know O_TMPFILE, EOPNOTSUPP from a file system.
    const bool bNoUnnamed = pFile->fd < 0 && (errno == EOPNOTSUPP || errno == EISDIR);
    if (pFile->fd < 0 && !bNoUnnamed) {
        return errno;
    }
    // The directory exists now: its path is walked again, with the levels just made, before
    // anything is named in it.
    const int nChecked = CheckDirectory();
    if (nChecked != 0) {
        return nChecked;  // closing the descriptor frees the unnamed file
    }
    if (bNoUnnamed) {
        return CreateWithTemporaryName(nChoice, tNow, pFile);
    }
    QarnRemoveLeftovers(m_pcDirectory, m_pcName);
    const int nResult = FillNewDayFile(nChoice, tNow, pFile, true);
    if (nResult != 0) {
        return nResult;  // closing the descriptor frees the unnamed file
    }
    const int nLinked = LinkUnnamedFile(pFile->fd, m_pcPath);
    if (nLinked == EEXIST) {
        return QARN_TRY_AGAIN;  // another writer, or something planted, was first
    }
    if (nLinked == ENOENT || nLinked == EPERM || nLinked == EOPNOTSUPP || nLinked == EXDEV) {
        // No way to name it here: neither /proc nor the capability, or no hard links.
        (void)close(pFile->fd);
        pFile->fd = -1;
        return CreateWithTemporaryName(nChoice, tNow, pFile);
    }
    return nLinked;
}

int CQarn_LogWriter::CreateWithTemporaryName(int nChoice, std::time_t tNow, CDayFile* pFile)
{
    // The same under a random hidden name of its own, linked to the day file's name and then
    // unlinked. Were the writer killed in between, the day file would keep the hidden name as
    // a second one: the next writer recognises it as such and removes it (LockAndStat).
    char pcTemp[2 * QARN_PATH_SIZE];
    int nResult = OpenTemporaryFile(pcTemp, sizeof pcTemp, &pFile->fd);
    if (nResult == 0) {
        QarnRemoveLeftovers(m_pcDirectory, m_pcName);
        nResult = FillNewDayFile(nChoice, tNow, pFile, false);
    }
    if (nResult != 0) {
        if (pFile->fd >= 0) {
            (void)_unlink(pcTemp);
        }
        return nResult;
    }
    const int nLinked = link(pcTemp, m_pcPath) == 0 ? 0 : errno;
    if (_unlink(pcTemp) != 0 && nLinked == 0) {
        // Two names would keep every writer off the file: take the day file's name back.
        const int nError = errno;
        (void)_unlink(m_pcPath);
        return nError;
    }
    if (nLinked == EEXIST) {
        return QARN_TRY_AGAIN;
    }
    if (nLinked == EPERM || nLinked == ENOTSUP || nLinked == EOPNOTSUPP) {
        (void)close(pFile->fd);
        pFile->fd = -1;
        return CreateInPlace(nChoice, tNow, pFile);  // a file system without hard links
    }
    return nLinked;
}

int CQarn_LogWriter::OpenTemporaryFile(char* pcTemp, std::size_t nSize, int* pfd)
{
    // ".<file>.<16 random hex digits>" beside the day file: hidden, and unknown beforehand to
    // anyone who would plant something at it.
    for (int nAttempt = 0; nAttempt < QARN_MAX_OPEN_ATTEMPTS; ++nAttempt) {
        const int nComposed = QarnComposeTemporaryPath(m_pcPath, pcTemp, nSize);
        if (nComposed != 0) {
            return nComposed;
        }
        const int nFlags = O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
        *pfd = open(pcTemp, nFlags, QARN_NEW_DAY_FILE_MODE);
        if (*pfd < 0 && errno == ENOENT) {
            CreateDirectories();
            *pfd = open(pcTemp, nFlags, QARN_NEW_DAY_FILE_MODE);
        }
        if (*pfd >= 0) {
            return 0;
        }
        if (errno != EEXIST) {
            return errno;
        }
    }
    return EAGAIN;
}
int CQarn_LogWriter::FillNewDayFile(int nChoice, std::time_t tNow, CDayFile* pFile, bool bUnnamed)
{
    const int nStat = LockAndStat(pFile, bUnnamed);
    if (nStat != 0) {
        return nStat;
    }
    if (!QarnWriteSkeleton(pFile->fd, 0)) {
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
