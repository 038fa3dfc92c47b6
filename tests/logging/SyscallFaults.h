// Faults injected into this process's system calls with a seccomp filter, for tests that run
// them in a child process of their own: a filter stays until the process ends.
#pragma once

// Every ftruncate fails with EIO. False when the filter cannot be installed here.
bool FailEveryTruncate();
// Every open of an unnamed file (O_TMPFILE) fails with EOPNOTSUPP, as on a file system without
// them, and every unlink fails with EIO, as if the process died before it. False as above.
bool FailUnnamedFilesAndUnlink();
