// CQarn_LogWriter: the monthly replacement of a day file created in another month.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

#include "CQarn_Clock.h"
#include "CQarn_LogWriter.h"
#include "CQarn_LogWriterDayFile.h"
#include "QarnDayFileIo.h"
#include "QarnFileTime.h"
#include "QarnPath.h"
#include "QarnUtcTime.h"

namespace {
int MonthOf(std::time_t tTime)
{
    int nDay = 0;
    int nMonth = 0;
    return QarnUtcDayAndMonth(tTime, &nDay, &nMonth) ? nMonth : -1;
}

}  // namespace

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
    if (!QarnIsSkeletonPrefix(file.fd, file.nSize) &&
        !QarnGetRecordedCreationTime(file.fd, &tRecorded)) {
        const int nFound = QarnFindInsertion(file.fd, file.nSize, &nOffset, &lpLead);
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
