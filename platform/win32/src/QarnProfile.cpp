// GetPrivateProfileInt on the inih parser.
#include "QarnProfile.h"

#include <ini.h>
#include <strings.h>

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
}  // namespace

int GetPrivateProfileIntA(LPCSTR lpAppName, LPCSTR lpKeyName, int nDefault, LPCSTR lpFileName)
{
    ProfileQuery stQuery{lpAppName, lpKeyName, nDefault, false};
    // ini_parse returns -1 when the file cannot be opened; line errors still deliver the rest.
    if (ini_parse(lpFileName, OnEntry, &stQuery) == -1) {
        return nDefault;
    }
    return stQuery.bFound ? stQuery.nValue : nDefault;
}
