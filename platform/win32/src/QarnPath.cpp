// Path operations on Linux paths.
#include "QarnPath.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

DWORD GetModuleFileNameA(HMODULE /*hModule*/, LPSTR lpFilename, DWORD nSize)
{
    if (nSize == 0) {
        return 0;
    }
    lpFilename[0] = '\0';
    // readlink adds no NUL and cuts silently, so a result that fills the buffer counts as too
    // long: a 10-character path needs nSize 11.
    const ssize_t nLength = readlink("/proc/self/exe", lpFilename, nSize);
    if (nLength <= 0 || static_cast<DWORD>(nLength) >= nSize) {
        // A negative result has already left its reason in errno; only the cut path needs one set.
        if (nLength > 0) {
            errno = ENAMETOOLONG;
        }
        lpFilename[0] = '\0';
        return 0;
    }
    lpFilename[nLength] = '\0';
    return static_cast<DWORD>(nLength);
}

namespace {
// Needs nSize of at least 1, because the failure path writes a NUL. snprintf returns the uncut
// length, which is how a path that does not fit is noticed and emptied.
DWORD CopyPath(LPSTR lpPath, DWORD nSize, const char* pcDirectory, const char* pcSubdirectory)
{
    const int nLength = std::snprintf(lpPath, nSize, "%s%s", pcDirectory, pcSubdirectory);
    if (nLength <= 0 || static_cast<DWORD>(nLength) >= nSize) {
        lpPath[0] = '\0';
        return 0;
    }
    return static_cast<DWORD>(nLength);
}

bool IsAbsolute(const char* pcPath) { return pcPath != nullptr && pcPath[0] == '/'; }
}  // namespace

DWORD QarnGetUserConfigDirectory(LPSTR lpPath, DWORD nSize)
{
    if (nSize == 0) {
        return 0;
    }
    lpPath[0] = '\0';
    // A relative or empty value is to be ignored, as the base directory rules say.
    const char* pcConfigHome = std::getenv("XDG_CONFIG_HOME");
    // An absolute value settles the search: if it does not fit, the result is 0 and HOME is not
    // tried.
    if (IsAbsolute(pcConfigHome)) {
        return CopyPath(lpPath, nSize, pcConfigHome, "");
    }
    const char* pcHome = std::getenv("HOME");
    if (IsAbsolute(pcHome)) {
        return CopyPath(lpPath, nSize, pcHome, "/.config");
    }
    struct passwd stEntry = {};
    struct passwd* pEntry = nullptr;
    char pcBuffer[4096];
    // A user without an entry also returns 0, with pEntry null, hence both tests. The entry's
    // strings live in pcBuffer, so the path is copied out before returning.
    if (getpwuid_r(geteuid(), &stEntry, pcBuffer, sizeof pcBuffer, &pEntry) == 0 &&
        pEntry != nullptr && IsAbsolute(pEntry->pw_dir)) {
        return CopyPath(lpPath, nSize, pEntry->pw_dir, "/.config");
    }
    return 0;
}

// A trailing separator counts as an empty last element: "/opt/app/" becomes "/opt/app". Repeated
// calls on an absolute path end at "/", which returns FALSE.
BOOL PathRemoveFileSpecA(LPSTR pszPath)
{
    char* pcLast = std::strrchr(pszPath, QARN_PATH_SEPARATOR);
    if (pcLast == nullptr) {
        const BOOL bChanged = pszPath[0] != '\0';
        pszPath[0] = '\0';
        return bChanged;
    }
    if (pcLast == pszPath) {  // "/tool" keeps the root
        const BOOL bChanged = pszPath[1] != '\0';
        pszPath[1] = '\0';
        return bChanged;
    }
    *pcLast = '\0';
    return TRUE;
}

BOOL PathIsDirectoryA(LPCSTR pszPath)
{
    struct stat st = {};
    // stat follows symbolic links, so a link to a directory counts as one.
    return stat(pszPath, &st) == 0 && S_ISDIR(st.st_mode) ? TRUE : FALSE;
}

BOOL PathIsRootA(LPCSTR pszPath)
{
    // Also turns away the empty string, which the loop below would otherwise accept as a root.
    if (pszPath == nullptr || pszPath[0] != QARN_PATH_SEPARATOR) {
        return FALSE;
    }
    for (const char* pc = pszPath; *pc != '\0'; ++pc) {
        if (*pc != QARN_PATH_SEPARATOR) {
            return FALSE;
        }
    }
    return TRUE;
}

// The process umask narrows these permissions.
int _mkdir(const char* pcDirName) { return mkdir(pcDirName, 0777); }

int _unlink(const char* pcFileName) { return unlink(pcFileName); }
