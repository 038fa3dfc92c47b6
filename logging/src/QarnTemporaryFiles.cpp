// Temporary names of new day files: composing, recognising and cleaning them up.
#include "QarnTemporaryFiles.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "QarnDayFile.h"
#include "QarnPath.h"

namespace {
// Builds, recognises and removes the dot-prefixed names that a day file carries while it is being
// made. Composing adds 16 hex digits from the kernel's random source to the day file's own path,
// so the result lies in the directory that the two clean-up functions scan. Both match an entry's
// name first, then look at the file itself, and unlink relative to the open directory stream. One
// goes by owner and age, the other by device and inode.
constexpr std::size_t RANDOM_BYTES = 8;  // 16 hex digits

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// "<16 lowercase hex digits>" or "<digits>.<digits>".
bool IsTemporarySuffix(const char* pcSuffix)
{
    std::size_t nHex = 0;
    while ((IsDigit(pcSuffix[nHex]) || (pcSuffix[nHex] >= 'a' && pcSuffix[nHex] <= 'f'))) {
        ++nHex;
    }
    // Exactly 16 digits up to the end: 17 fail here, and below too for want of a dot. "1234.7"
    // stops the count at 4 and is tried as the decimal form.
    if (nHex == 2 * RANDOM_BYTES && pcSuffix[nHex] == '\0') {
        return true;
    }
    const char* pc = pcSuffix;
    if (!IsDigit(*pc)) {
        return false;
    }
    while (IsDigit(*pc)) {
        ++pc;
    }
    // At the end of the text the first test already fails, so the byte after the NUL is never
    // read.
    if (*pc++ != '.' || !IsDigit(*pc)) {
        return false;
    }
    while (IsDigit(*pc)) {
        ++pc;
    }
    return *pc == '\0';
}

// The rest of pcText after pcPrefix, or null when it does not start with it.
const char* After(const char* pcText, const char* pcPrefix)
{
    const std::size_t nPrefix = std::strlen(pcPrefix);
    return std::strncmp(pcText, pcPrefix, nPrefix) == 0 ? pcText + nPrefix : nullptr;
}

// The day file's directory ("." for a bare name) and its file name, from its path.
bool SplitPath(const char* pcPath, char* pcDirectory, std::size_t nSize, const char** ppcFile)
{
    const char* lpSlash = std::strrchr(pcPath, QARN_PATH_SEPARATOR);
    int nLength = 0;
    if (lpSlash == nullptr) {
        nLength = std::snprintf(pcDirectory, nSize, ".");
        *ppcFile = pcPath;
    } else {
        // A file in the root keeps its slash: "/app-05.xml" gives "/", while "/var/log/app-05.xml"
        // gives the 8 characters "/var/log".
        const int nDirectory = lpSlash == pcPath ? 1 : static_cast<int>(lpSlash - pcPath);
        nLength = std::snprintf(pcDirectory, nSize, "%.*s", nDirectory, pcPath);
        *ppcFile = lpSlash + 1;
    }
    // snprintf returns the length it needed, so a directory that was cut short is refused.
    return nLength > 0 && static_cast<std::size_t>(nLength) < nSize;
}

// Owner of an open directory stream, closed at the end of its scope.
struct CDirectory
{
    DIR* pDir;
    explicit CDirectory(const char* pcPath) : pDir(opendir(pcPath)) {}
    ~CDirectory()
    {
        if (pDir != nullptr) {
            (void)closedir(pDir);
        }
    }
    // A copy would close the same stream twice.
    CDirectory(const CDirectory&) = delete;
    CDirectory& operator=(const CDirectory&) = delete;
};
}  // namespace

bool QarnIsTemporaryOf(const char* pcEntry, const char* pcFile)
{
    const char* pc = pcEntry[0] == '.' ? After(pcEntry + 1, pcFile) : nullptr;
    return pc != nullptr && *pc == '.' && IsTemporarySuffix(pc + 1);
}

bool QarnIsTemporaryOfName(const char* pcEntry, const char* pcName)
{
    // ".<name>-DD" then ".xml." or "-d.xml.", then the suffix.
    const char* pc = pcEntry[0] == '.' ? After(pcEntry + 1, pcName) : nullptr;
    // Tested left to right, so a short name ends the checks at its NUL.
    if (pc == nullptr || pc[0] != '-' || !IsDigit(pc[1]) || !IsDigit(pc[2])) {
        return false;
    }
    pc += 3;
    // From ".app-05-d.xml.12.7" and "app", pc is now at "-d.xml.12.7", which leaves "12.7" as the
    // suffix.
    const char* lpRest = After(pc, "-d.xml.");
    if (lpRest == nullptr) {
        lpRest = After(pc, ".xml.");
    }
    return lpRest != nullptr && IsTemporarySuffix(lpRest);
}

int QarnComposeTemporaryPath(const char* pcPath, char* pcTemp, std::size_t nSize)
{
    unsigned char pcRandom[RANDOM_BYTES];
    std::size_t nHave = 0;
    while (nHave < sizeof pcRandom) {
        // getrandom may be interrupted or give fewer bytes than asked, so the loop goes on from
        // nHave.
        const ssize_t nGot = getrandom(pcRandom + nHave, sizeof pcRandom - nHave, 0);
        if (nGot < 0) {
            if (errno == EINTR) {
                continue;
            }
            return errno;
        }
        nHave += static_cast<std::size_t>(nGot);
    }
    char pcSuffix[2 * RANDOM_BYTES + 1];
    for (std::size_t i = 0; i < sizeof pcRandom; ++i) {
        static const char HEX[] = "0123456789abcdef";
        pcSuffix[2 * i] = HEX[pcRandom[i] >> 4];
        pcSuffix[2 * i + 1] = HEX[pcRandom[i] & 0x0F];
    }
    pcSuffix[2 * RANDOM_BYTES] = '\0';
    const char* lpSlash = std::strrchr(pcPath, QARN_PATH_SEPARATOR);
    // Counts the slash too; 0 for a bare name, which then prints no directory.
    const int nDirLength = lpSlash != nullptr ? static_cast<int>(lpSlash - pcPath) + 1 : 0;
    const char* lpFile = lpSlash != nullptr ? lpSlash + 1 : pcPath;
    const int nLength =
        std::snprintf(pcTemp, nSize, "%.*s.%s.%s", nDirLength, pcPath, lpFile, pcSuffix);
    if (nLength < 0 || static_cast<std::size_t>(nLength) >= nSize) {
        return ENAMETOOLONG;
    }
    return 0;
}

void QarnRemoveLeftovers(const char* pcDirectory, const char* pcName)
{
    const CDirectory directory(pcDirectory);
    if (directory.pDir == nullptr) {
        return;
    }
    const int fdDirectory = dirfd(directory.pDir);
    const std::time_t tNow = std::time(nullptr);  // file times are the real clock's
    const uid_t uUser = geteuid();
    while (const dirent* pEntry = readdir(directory.pDir)) {
        if (!QarnIsTemporaryOfName(pEntry->d_name, pcName)) {
            continue;
        }
        struct stat st = {};
        // A symlink is judged as itself and fails the regular file test. A file exactly 60 seconds
        // old, or dated in the future, stays.
        if (fstatat(fdDirectory, pEntry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISREG(st.st_mode) && st.st_uid == uUser &&
            tNow - st.st_mtim.tv_sec > QARN_TEMPORARY_MAX_AGE) {
            (void)unlinkat(fdDirectory, pEntry->d_name, 0);  // best effort, as said
        }
    }
}

int QarnUnlinkTemporaryName(const char* pcPath, dev_t nDevice, ino_t nInode)
{
    char pcDirectory[QARN_WRITER_FIELD_SIZE];
    const char* lpFile = nullptr;
    if (!SplitPath(pcPath, pcDirectory, sizeof pcDirectory, &lpFile)) {
        return ENAMETOOLONG;
    }
    const CDirectory directory(pcDirectory);
    if (directory.pDir == nullptr) {
        return errno;
    }
    const int fdDirectory = dirfd(directory.pDir);
    // readdir returns null both at the end and on failure; only errno, cleared before each call,
    // tells them apart.
    errno = 0;
    while (const dirent* pEntry = readdir(directory.pDir)) {
        struct stat st = {};
        if (QarnIsTemporaryOf(pEntry->d_name, lpFile) &&
            fstatat(fdDirectory, pEntry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISREG(st.st_mode) && st.st_dev == nDevice && st.st_ino == nInode) {
            // The result is taken before the destructor's closedir can change errno.
            return unlinkat(fdDirectory, pEntry->d_name, 0) == 0 ? 0 : errno;
        }
        errno = 0;
    }
    return errno != 0 ? errno : ENOENT;
}
