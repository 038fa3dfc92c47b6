// The hidden names under which a new day file is made where it cannot be made unnamed, and the
// clean-up of those that a crash or an older writer left behind.
#pragma once

#include <sys/types.h>

#include <cstddef>

// A temporary name of the day file pcFile is ".<pcFile>.<suffix>" in its directory, where the
// suffix is 16 random lowercase hex digits, or "<pid>.<counter>" (decimal) as older writers
// named them: ("app-05.xml") -> ".app-05.xml.3fa9c01e77d2b845".
// Whether pcEntry is such a name of the day file pcFile.
bool QarnIsTemporaryOf(const char* pcEntry, const char* pcFile);
// Whether pcEntry is such a name of any day file of the base name pcName ("app-DD.xml" or
// "app-DD-d.xml").
bool QarnIsTemporaryOfName(const char* pcEntry, const char* pcName);

// Composes a new random temporary name for the day file at pcPath into pcTemp (nSize bytes);
// 0, ENAMETOOLONG, or the errno of the random source.
int QarnComposeTemporaryPath(const char* pcPath, char* pcTemp, std::size_t nSize);

// Removes from pcDirectory the temporary files of the base name pcName that belong to the
// effective user and were last modified more than QARN_TEMPORARY_MAX_AGE seconds ago: a
// creation in progress takes milliseconds. Best effort: what cannot be read or removed stays.
void QarnRemoveLeftovers(const char* pcDirectory, const char* pcName);
constexpr long QARN_TEMPORARY_MAX_AGE = 60;

// Unlinks the temporary name in the day file's directory that is a second name of the day
// file (device and inode given) at pcPath: what a writer killed between link and unlink left.
// 0 when one was found and removed, ENOENT when there is none, else errno.
int QarnUnlinkTemporaryName(const char* pcPath, dev_t nDevice, ino_t nInode);
