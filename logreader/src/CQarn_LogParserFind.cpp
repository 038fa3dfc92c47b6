// CQarn_LogParser::Find: the day file of a day, if it belongs to the current month.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <ctime>

#include "CQarn_Clock.h"
#include "CQarn_LogParserImpl.h"
#include "QarnFileTime.h"
#include "QarnThread.h"

namespace {
constexpr const char* METHOD = "Find";

// Whether a file created in month nCreated (0 to 11) holds the records of day nDay of the
// current month, today being day nToday of month nNow. Only months are compared, not years:
//   today 10 March: day 5 created in March -> yes; day 20 created in February -> yes;
//                   day 5 created in February -> no; day 20 created in January -> no
bool BelongsToCurrentMonth(int nCreated, int nNow, int nToday, int nDay)
{
    const int nPrevious = (nNow + 11) % 12;  // December comes before January
    return (nCreated == nNow && nDay <= nToday) || (nCreated == nPrevious && nDay > nToday);
}
}  // namespace

int CQarn_LogParser::Find(const char* pcDirectory, const char* pcName, short nDay, char* pcPath,
                          unsigned char bDebug)
{
    const int nDayNumber = nDay;
    if (pcPath == nullptr) {
        return LogFailure(METHOD, QARN_NO_FILE_TYPE, QARN_PARSER_NO_DAY_FILE, nDayNumber);
    }
    const char* pcSuffix = bDebug == 1 ? QARN_DEBUG_SUFFIX : QARN_CUSTOMER_SUFFIX;
    const int nLength = std::snprintf(pcPath, QARN_PATH_SIZE, QARN_DAY_FILE_FORMAT,
                                      pcDirectory != nullptr ? pcDirectory : "",
                                      pcName != nullptr ? pcName : "", nDayNumber, pcSuffix);
    // A path that does not fit the caller's 260 bytes could not be handed back: there is no
    // day file that this lookup can give for such a directory and name.
    if (nLength < 0 || static_cast<std::size_t>(nLength) >= QARN_PATH_SIZE) {
        std::memset(pcPath, 0, QARN_PATH_SIZE);
        return LogFailure(METHOD, QARN_NO_FILE_TYPE, QARN_PARSER_NO_DAY_FILE, nDayNumber);
    }

    // Opened without waiting and kept only if it is a regular file: a FIFO or a device named
    // as the day file is no day file, and must not block the lookup.
    const int fd = ::open(pcPath, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    struct stat stFile = {};
    if (fd < 0 || ::fstat(fd, &stFile) != 0 || !S_ISREG(stFile.st_mode)) {
        if (fd >= 0) {
            static_cast<void>(::close(fd));  // opened for reading: nothing to lose
        }
        std::memset(pcPath, 0, QARN_PATH_SIZE);
        return LogFailure(METHOD, QARN_NO_FILE_TYPE, QARN_PARSER_NO_DAY_FILE, nDayNumber);
    }
    std::time_t tCreated = 0;
    std::tm stCreated{};
    const bool bKnown = QarnGetFileCreationTime(fd, &tCreated) && QarnGmTime(tCreated, &stCreated);
    if (!bKnown) {
        // Read before close, which may change it.
        const int nError = static_cast<int>(GetLastError());
        static_cast<void>(::close(fd));
        // The record names the path, so the buffer is cleared only after it.
        const int nResult =
            LogFailure(METHOD, QARN_FAILURE_TYPE, QARN_PARSER_NO_TIMESTAMP, pcPath, nError);
        std::memset(pcPath, 0, QARN_PATH_SIZE);
        return nResult;
    }
    std::tm stNow{};
    const bool bNow = QarnGmTime(QarnTime(nullptr), &stNow);
    static_cast<void>(::close(fd));

    if (bNow && BelongsToCurrentMonth(stCreated.tm_mon, stNow.tm_mon, stNow.tm_mday, nDay)) {
        return QARN_PARSER_OK;
    }
    std::memset(pcPath, 0, QARN_PATH_SIZE);
    return LogFailure(METHOD, QARN_NO_FILE_TYPE, QARN_PARSER_NO_DAY_FILE, nDayNumber);
}
