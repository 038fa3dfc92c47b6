// CQarn_LogWriter: the insertion of one record before a day file's end tag, undone when it
// fails part way.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "CQarn_LogWriter.h"
#include "CQarn_LogWriterDayFile.h"
#include "QarnDayFileIo.h"

namespace {
// Puts a file back as it was before a failed insertion at nOffset: its old size, which cuts
// off what went beyond, and the nSaved bytes that the insertion overwrote. Both steps stay
// within the blocks the file already had, so they need no free space. Where the file cannot be
// cut back and the failed write went beyond its old end, the record's first bytes are
// overwritten instead with the insertion's lead and "</messages>": the acknowledged records
// end at that tag, and the next writer's repair cuts the file there (QarnFindInsertion), so the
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
            if (QarnAppendDiskText(pcMark, sizeof pcMark, &nMark, lpLead) &&
                QarnAppendDiskText(pcMark, sizeof pcMark, &nMark, QARN_END_ROOT_ELEMENT)) {
                (void)QarnWriteAll(fd, pcMark, nMark, nOffset);  // nothing more to try
            }
            return;
        }
    }
    (void)QarnWriteAll(fd, pcSaved, nSaved, nOffset);  // a failure here is the repair's to mend
}

}  // namespace

int CQarn_LogWriter::InsertRecord(CDayFile* pFile, const char* pcRecord)
{
    const int fd = pFile->fd;
    const off_t nSize = pFile->nSize;
    off_t nOffset = nSize - static_cast<off_t>(QARN_END_ROOT_LENGTH);
    const char* lpLead = "";
    if (!pFile->bEndKnown) {
        const int nFound = QarnFindInsertion(fd, nSize, &nOffset, &lpLead);
        if (nFound != 0) {
            return nFound;
        }
    }
    char pcInsert[QARN_INSERT_BUFFER_SIZE];
    std::size_t nLength = 0;
    if (!QarnAppendDiskText(pcInsert, sizeof pcInsert, &nLength, lpLead) ||
        !QarnAppendDiskText(pcInsert, sizeof pcInsert, &nLength, pcRecord) ||
        !QarnAppendDiskText(pcInsert, sizeof pcInsert, &nLength, QARN_RECORD_SEPARATOR) ||
        !QarnAppendDiskText(pcInsert, sizeof pcInsert, &nLength, QARN_END_ROOT_ELEMENT)) {
        return EMSGSIZE;  // never a partial record
    }
    // What the insertion overwrites, to put back if it fails part way (a full disk): in a
    // complete file the end tag that QarnFindInsertion has just seen there, or that this writer
    // left there, else read.
    char pcSaved[QARN_INSERT_BUFFER_SIZE];
    const std::size_t nTail = static_cast<std::size_t>(nSize - nOffset);
    const std::size_t nSaved = nTail < nLength ? nTail : nLength;
    if (nTail == QARN_END_ROOT_LENGTH && *lpLead == '\0') {
        std::memcpy(pcSaved, QARN_END_ROOT_ELEMENT, QARN_END_ROOT_LENGTH);
    } else if (!QarnReadAll(fd, pcSaved, nSaved, nOffset)) {
        return errno;
    }
    const off_t nNewSize = nOffset + static_cast<off_t>(nLength);
    if (!QarnWriteAll(fd, pcInsert, nLength, nOffset) ||
        (nNewSize < nSize && ftruncate(fd, nNewSize) != 0)) {
        const int nError = errno;
        RestoreTail(fd, nSize, pcSaved, nSaved, nOffset, lpLead);
        return nError;
    }
    pFile->nSize = nNewSize;
    return 0;
}
