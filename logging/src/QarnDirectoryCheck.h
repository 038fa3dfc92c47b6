// The walk of the writer's directory path that decides whether its symlinks may be followed and
// whether others can write to the directory.
#pragma once

#include <sys/types.h>

// What a walk found out about the directory.
struct CQarn_DirectoryTrust
{
    bool bComplete;  // every level exists; else the walk stopped at the first missing one
    bool bShared;    // the directory itself can be written by others (mode o+w)
    uid_t uOwner;    // its owner
    uid_t uUser;     // the effective user that walked it
};

// Walks pcDirectory level by level from the root (or the working directory), following each
// symlink as the system would, but only a symlink that the effective user or root owns, or the
// owner of the directory that holds it, when that directory can be written by others (the
// rule of the kernel's protected_symlinks, for any directory others can write to). Returns 0,
// ELOOP for a symlink refused so or more than 40 of them, or the errno of a step (ENOTDIR,
// EACCES, ENAMETOOLONG...). A missing level ends the walk with 0 and bComplete false.
int QarnCheckDirectoryPath(const char* pcDirectory, CQarn_DirectoryTrust* pTrust);
