// CQarn_LogWriter: the place of the next record in a day file, the repair of a torn one, and
// the skeleton of a creation that was cut short.
#include <cerrno>
#include <cstring>

#include "CQarn_LogWriter.h"
#include "CQarn_LogWriterDayFile.h"
#include "QarnDayFileIo.h"
#include "QarnFileTime.h"

namespace {
// Start of the skeleton up to the root's start tag and its line end: 57 bytes on disk.
constexpr std::size_t ROOT_START_END = 57;
constexpr const char* ROOT_START_TAG = "<messages>";
constexpr const char* RECORD_END_TAG = "</msg>";
// How far from its end a torn day file is searched for the place of the next record: a
// record as stored (at most QARN_INSERT_BUFFER_SIZE bytes) cut part way, with room to spare for
// white space after the end tag. A file with no day file structure there is refused.
constexpr off_t TAIL_SEARCH_SIZE = off_t{64} * 1024;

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
        if (!QarnReadAll(fd, pcChunk, nChunk, nChunkStart)) {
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

}  // namespace

// Where the next record goes in a day file of nSize bytes, and what must precede it there.
// A complete file ends with "</messages>": the record goes over that tag. Any other file is
// repaired, keeping every acknowledged record: at the last "</messages>", whatever follows it
// (a record after it is one whose insertion failed and could not be undone, see RestoreTail);
// else after a record's end tag; else after the root's start tag. Only the file's last
// TAIL_SEARCH_SIZE bytes are searched, whoever made it and however big it is. Returns 0, errno, or
// EBADMSG for a file without day file structure there.
int QarnFindInsertion(int fd, off_t nSize, off_t* pnOffset, const char** ppcLead)
{
    const off_t nFloor = nSize > TAIL_SEARCH_SIZE ? nSize - TAIL_SEARCH_SIZE : 0;
    *ppcLead = "";
    if (nSize >= static_cast<off_t>(QARN_END_ROOT_LENGTH)) {
        char pcTail[QARN_END_ROOT_LENGTH];
        if (!QarnReadAll(fd, pcTail, sizeof pcTail, nSize - static_cast<off_t>(sizeof pcTail))) {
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
        *ppcLead = "\n\n";  // as text: QarnAppendDiskText stores the line ends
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
bool QarnWriteSkeleton(int fd, off_t nSize)
{
    char pcSkeleton[2 * QARN_XML_HEAD_LENGTH];
    std::size_t nLength = 0;
    QarnAppendDiskText(pcSkeleton, sizeof pcSkeleton, &nLength, QARN_XML_HEAD);
    if (QarnWriteAll(fd, pcSkeleton, nLength, 0)) {
        return true;
    }
    const int nError = errno;
    (void)ftruncate(fd, nSize);
    errno = nError;
    return false;
}

// Whether a file prefix is the beginning of the skeleton: a creation that was cut short.
bool QarnIsSkeletonPrefix(int fd, off_t nSize)
{
    if (nSize > static_cast<off_t>(ROOT_START_END)) {
        return false;
    }
    char pcSkeleton[2 * QARN_XML_HEAD_LENGTH];
    std::size_t nLength = 0;
    QarnAppendDiskText(pcSkeleton, sizeof pcSkeleton, &nLength, QARN_XML_HEAD);
    char pcHead[ROOT_START_END];
    return QarnReadAll(fd, pcHead, static_cast<std::size_t>(nSize), 0) &&
           std::memcmp(pcHead, pcSkeleton, static_cast<std::size_t>(nSize)) == 0;
}

int CQarn_LogWriter::CompleteSkeleton(int nChoice, std::time_t tNow, CDayFile* pFile)
{
    if (pFile->nSize != 0 && !QarnIsSkeletonPrefix(pFile->fd, pFile->nSize)) {
        return 0;
    }
    // Only a creation of ours that was cut short: the writer's mark is on it. What is there is
    // the skeleton's beginning, so the whole skeleton is written over it, and a failure cuts
    // the file back to what it was.
    std::time_t tCreated = 0;
    if (!QarnGetRecordedCreationTime(pFile->fd, &tCreated)) {
        return NOT_A_DAY_FILE;
    }
    if (!QarnWriteSkeleton(pFile->fd, pFile->nSize)) {
        return errno;
    }
    (void)QarnSetFileCreationTime(pFile->fd, tNow);
    m_astCreation[nChoice] = CCreationCache{pFile->bBirth, pFile->stFile, tNow};
    pFile->nSize = static_cast<off_t>(QARN_XML_HEAD_DISK_SIZE);
    return 0;
}
