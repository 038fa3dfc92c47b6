// What the writer's steps share to read and write a day file's bytes, and to find where the
// next record goes.
#pragma once

#include <sys/types.h>

#include <cstddef>

#include "QarnDayFile.h"

// Insertion buffer: a record of 4095 characters with every line feed doubled, a line end
// before it for a repaired file, the separator and the end tag.
constexpr std::size_t QARN_INSERT_BUFFER_SIZE = 2 * QARN_MSG_SIZE + 64;

// Appends pcText to the buffer with each line feed stored as CR LF, as day files keep them; a
// line feed that a CR already precedes stays one line end. Returns false when it does not fit.
bool QarnAppendDiskText(char* pcBuffer, std::size_t nSize, std::size_t* pnLength,
                        const char* pcText);
// Writes or reads all nLength bytes at nOffset, retrying after signals; false with errno set
// (EIO for a file that ends before them).
bool QarnWriteAll(int fd, const char* pcData, std::size_t nLength, off_t nOffset);
bool QarnReadAll(int fd, char* pcData, std::size_t nLength, off_t nOffset);

// Where the next record goes in a day file of nSize bytes (*pnOffset), and the line ends that
// must precede it there (*ppcLead, "" in a complete file); 0, errno, or NOT_A_DAY_FILE.
int QarnFindInsertion(int fd, off_t nSize, off_t* pnOffset, const char** ppcLead);
// Writes the whole skeleton over a file of nSize bytes that hold its beginning; on failure the
// file is cut back to those bytes, errno kept, and false comes back.
bool QarnWriteSkeleton(int fd, off_t nSize);
// Whether the file's nSize bytes are the beginning of the skeleton: a creation cut short.
bool QarnIsSkeletonPrefix(int fd, off_t nSize);
