// GetPrivateProfileInt on the inih parser.
#include "QarnProfile.h"

#include <fcntl.h>
#include <ini.h>
#include <strings.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdlib>

namespace {
struct ProfileQuery
{
    LPCSTR lpSection;
    LPCSTR lpKey;
    int nValue;
    bool bFound;
};

int OnEntry(void* pUser, const char* pcSection, const char* pcKey, const char* pcValue)
{
    auto* pQuery = static_cast<ProfileQuery*>(pUser);
    // The first occurrence wins, as the Windows profile functions read it.
    if (!pQuery->bFound && strcasecmp(pcSection, pQuery->lpSection) == 0 &&
        strcasecmp(pcKey, pQuery->lpKey) == 0) {
        pQuery->nValue = static_cast<int>(std::atol(pcValue));
        pQuery->bFound = true;
    }
    return 1;  // go on: a malformed line further down must not hide an earlier value
}


// Reads a whole small file into the buffer; false when it cannot be read or does not fit.
bool ReadSmallFile(const char* pcFileName, char* pcBuffer, std::size_t nSize)
{
    const int fd = open(pcFileName, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    std::size_t nLength = 0;
    bool bOk = true;
    for (;;) {
        if (nLength + 1 >= nSize) {
            bOk = false;  // too large for the buffer
            break;
        }
        const ssize_t nRead = read(fd, pcBuffer + nLength, nSize - 1 - nLength);
        if (nRead < 0 && errno == EINTR) {
            continue;
        }
        if (nRead <= 0) {
            bOk = nRead == 0;
            break;
        }
        nLength += static_cast<std::size_t>(nRead);
    }
    (void)close(fd);
    pcBuffer[bOk ? nLength : 0] = '\0';
    return bOk;
}
}  // namespace

int GetPrivateProfileIntA(LPCSTR lpAppName, LPCSTR lpKeyName, int nDefault, LPCSTR lpFileName)
{
    ProfileQuery stQuery{lpAppName, lpKeyName, nDefault, false};
    // A configuration file is small: read it into the stack, with no heap and no stdio.
    char pcText[16 * 1024];
    if (ReadSmallFile(lpFileName, pcText, sizeof pcText)) {
        ini_parse_string(pcText, OnEntry, &stQuery);
    } else if (ini_parse(lpFileName, OnEntry, &stQuery) == -1) {
        return nDefault;  // missing or unreadable
    }
    return stQuery.bFound ? stQuery.nValue : nDefault;
}
