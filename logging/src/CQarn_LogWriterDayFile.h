// What the writer's source files share about one day file being written: the open file, and
// the answers of the opening steps.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include "CQarn_LogWriter.h"

// Attempts to open a day file that other writers keep replacing under our feet.
constexpr int QARN_MAX_OPEN_ATTEMPTS = 16;
// An opening step's answer that the file changed under it: start the attempt over.
constexpr int QARN_TRY_AGAIN = -1;
// The mode of a new day file, before the umask: never writable by others, whom the writer
// would refuse.
constexpr mode_t QARN_NEW_DAY_FILE_MODE = 0664;

// One day file, open and locked by this writer for one insertion; a successful insertion hands
// its descriptor on to the writer's held file.
struct CQarn_LogWriter::CDayFile
{
    int fd = -1;
    off_t nSize = 0;
    CFileStamp stFile{};
    bool bBirth = false;
    // The end tag lies at the file's last bytes as this writer left it: no need to read them.
    bool bEndKnown = false;
    CDayFile() = default;
    ~CDayFile()
    {
        if (fd >= 0) {
            (void)close(fd);  // drops the lock too
        }
    }
    CDayFile(const CDayFile&) = delete;
    CDayFile& operator=(const CDayFile&) = delete;
};
