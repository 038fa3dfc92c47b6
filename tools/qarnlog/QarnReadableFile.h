// qarnlog's check that a day file can be read at all before the parser is given its path, and
// the line that says why the parser's Open refused one.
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

// The line (with its newline) that tells why the parser's Open refused the file at sPath, from
// the text the parser logged, pcWhy ("Error parsing log file <name> : <reason>."). A file that
// could not be read now is told so, by the reason alone; any other reason is the file's
// content, and the file is told as not a day file, with the parser's whole text:
//   "locked by another process"      -> "qarnlog: <name> cannot be read: locked by another process"
//   "too large to read: 8 bytes"     -> "qarnlog: <name> is too large to read: 8 bytes"
//   "out of memory", "not a regular file", a system error ("Input/output error")
//                                    -> "qarnlog: <name> cannot be read: <reason>"
//   anything else, or no text        -> "qarnlog: <name> is not a day file: <pcWhy>"
std::string QarnOpenFailureLine(const std::string& sPath, const char* pcWhy);
