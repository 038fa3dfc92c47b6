// The creation time of a day file, which Linux does not let a program set.
#pragma once

#include <ctime>

// The writer records the moment it creates a day file in the extended attribute
// QARN_CREATION_XATTR of the file, as decimal seconds since the epoch (UTC). Readers take the
// time from there, and fall back to the file system's birth time where the attribute cannot be
// stored (a file system without user extended attributes).
constexpr const char* QARN_CREATION_XATTR = "user.qarn.created";

// Records tCreated as the creation time of the open file fd; false if it cannot be stored.
bool QarnSetFileCreationTime(int fd, std::time_t tCreated);

// The creation time recorded by QarnSetFileCreationTime alone; false when there is none. A
// file that carries one was made by a writer of day files.
bool QarnGetRecordedCreationTime(int fd, std::time_t* ptCreated);

// The creation time of the open file fd: the recorded time, else the birth time.
// Returns false when neither is known; callers must then not act on the month.
bool QarnGetFileCreationTime(int fd, std::time_t* ptCreated);
