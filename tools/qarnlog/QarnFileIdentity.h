// The identity of the file at a path, to tell a replaced day file from the one read before.
#pragma once

#include <sys/types.h>

#include <string>

// The inode alone does not do: the writer deletes last month's file and creates the new one at
// once, and the file system may hand the freed inode number to it. The birth time tells them
// apart where the file system keeps one; elsewhere the directory's events do (see
// CQarn_FileWatch::TakeRecreated).
struct CQarn_FileIdentity
{
    dev_t nDevice = 0;
    ino_t nInode = 0;
    long long llBirthSeconds = 0;
    long lBirthNanoseconds = 0;
    bool bBirthKnown = false;
    bool bKnown = false;  // false: nothing could be learnt of the path (it is absent)

    bool operator==(const CQarn_FileIdentity& r) const
    {
        return bKnown == r.bKnown && nDevice == r.nDevice && nInode == r.nInode &&
               bBirthKnown == r.bBirthKnown && llBirthSeconds == r.llBirthSeconds &&
               lBirthNanoseconds == r.lBirthNanoseconds;
    }
    bool operator!=(const CQarn_FileIdentity& r) const { return !(*this == r); }
};

// The identity of the file at sPath now (following a symlink, as the parser does).
CQarn_FileIdentity QarnFileIdentityOf(const std::string& sPath);
