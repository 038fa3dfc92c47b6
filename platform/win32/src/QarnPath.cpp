// Path operations on Linux paths.
#include "QarnPath.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

DWORD GetModuleFileNameA(HMODULE /*hModule*/, LPSTR lpFilename, DWORD nSize)
{
    if (nSize == 0) {
        return 0;
    }
    lpFilename[0] = '\0';
    const ssize_t nLength = readlink("/proc/self/exe", lpFilename, nSize);
    if (nLength <= 0 || static_cast<DWORD>(nLength) >= nSize) {
        if (nLength > 0) {
            errno = ENAMETOOLONG;
        }
        lpFilename[0] = '\0';
        return 0;
    }
    lpFilename[nLength] = '\0';
    return static_cast<DWORD>(nLength);
}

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
    struct stat st {};
    return stat(pszPath, &st) == 0 && S_ISDIR(st.st_mode) ? TRUE : FALSE;
}

BOOL PathIsRootA(LPCSTR pszPath)
{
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

int _mkdir(const char* pcDirName) { return mkdir(pcDirName, 0777); }

int _unlink(const char* pcFileName) { return unlink(pcFileName); }
