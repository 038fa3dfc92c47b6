// File identities by statx: device, inode and birth time.
#include "QarnFileIdentity.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

// Asks statx for the inode and birth time and combines the device numbers with makedev. If the
// call fails, the default identity is returned, so two failed lookups compare equal.
CQarn_FileIdentity QarnFileIdentityOf(const std::string& sPath)
{
    CQarn_FileIdentity identity;
    struct statx stx = {};
    if (::statx(AT_FDCWD, sPath.c_str(), 0, STATX_INO | STATX_BTIME, &stx) == 0) {
        identity.nDevice = makedev(stx.stx_dev_major, stx.stx_dev_minor);
        identity.nInode = stx.stx_ino;
        // The returned mask tells whether a birth time was really supplied.
        identity.bBirthKnown = (stx.stx_mask & STATX_BTIME) != 0;
        if (identity.bBirthKnown) {
            identity.llBirthSeconds = stx.stx_btime.tv_sec;
            identity.lBirthNanoseconds = static_cast<long>(stx.stx_btime.tv_nsec);
        }
        identity.bKnown = true;
    }
    return identity;
}
