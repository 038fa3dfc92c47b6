// qarnlog's check that a day file can be read at all before the parser is given its path.
#pragma once

#include <string>

// Why the file at sPath cannot be read, as the system says it ("No such file or directory",
// "Permission denied", "Is a directory"), or "not a regular file" for a FIFO, a device or a
// socket, which the parser's Open would block on or read without end; empty when it is a
// regular file that opens for reading, and for an empty path (the parser refuses that with
// its own id). The file is opened without blocking, checked and closed again.
//
// This is qarnlog's one guard of the kind, called once, before the first Open of "list". Where
// the parser refuses such files itself, the check still gives the system's wording of the
// reason; without it, those files would be told as "Error opening log file (error N)".
std::string QarnUnreadableReason(const std::string& sPath);
