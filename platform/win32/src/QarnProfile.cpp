// GetPrivateProfileInt and GetPrivateProfileString on the inih parser.
#include "QarnProfile.h"

#include <fcntl.h>
#include <ini.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstddef>
#include <cstdio>
#include <cstdlib>

#include "CQarn_FileDescriptor.h"

namespace {
struct ProfileQuery
{
    LPCSTR lpSection;
    LPCSTR lpKey;
    int nValue;
    bool bFound;
    // Where the text of the value goes, for GetPrivateProfileString; null for the integer.
    LPSTR lpText;
    DWORD nTextSize;
};

// The decimal value as atol reads it (white space, sign, leading digits), saturated to the
// range of int: "4294967299" -> 2147483647, "-99999999999999999999" -> -2147483648.
int ToSaturatedInt(const char* pcValue)
{
    errno = 0;
    const long long llValue = std::strtoll(pcValue, nullptr, 10);  // saturates on overflow
    if (llValue > INT_MAX) {
        return INT_MAX;
    }
    if (llValue < INT_MIN) {
        return INT_MIN;
    }
    return static_cast<int>(llValue);
}

int OnEntry(void* pUser, const char* pcSection, const char* pcKey, const char* pcValue)
{
    auto* pQuery = static_cast<ProfileQuery*>(pUser);
    // The first occurrence wins, as the Windows profile functions read it.
    if (!pQuery->bFound && strcasecmp(pcSection, pQuery->lpSection) == 0 &&
        strcasecmp(pcKey, pQuery->lpKey) == 0) {
        pQuery->nValue = ToSaturatedInt(pcValue);
        pQuery->bFound = true;
        if (pQuery->lpText != nullptr) {
            // Cut to the buffer as the Windows call cuts it; the NUL always fits.
            const int nLength = std::snprintf(pQuery->lpText, pQuery->nTextSize, "%s", pcValue);
            pQuery->nValue = nLength < 0 ? 0 : nLength;
        }
    }
    return 1;  // go on: a malformed line further down must not hide an earlier value
}

// Lines of an open file for the INI parser, read in chunks, at most QARN_PROFILE_MAX_SIZE
// bytes in all. Nothing is allocated.
class CProfileReader
{
public:
    explicit CProfileReader(int fd) : m_fd(fd) {}

    // The parser's fgets: the next line (with its line feed) into pcLine, null at the end.
    static char* ReadLine(char* pcLine, int nSize, void* pStream)
    {
        auto* pReader = static_cast<CProfileReader*>(pStream);
        int n = 0;
        while (n + 1 < nSize) {
            if (pReader->m_nNext == pReader->m_nHave && !pReader->Fill()) {
                break;
            }
            const char c = pReader->m_pcChunk[pReader->m_nNext++];
            pcLine[n++] = c;
            if (c == '\n') {
                break;
            }
        }
        if (n == 0) {
            return nullptr;
        }
        pcLine[n] = '\0';
        return pcLine;
    }

    // Whether the whole file was read within the bound.
    bool IsComplete() const { return m_bEnd && !m_bFailed; }

private:
    bool Fill()
    {
        if (m_bEnd || m_bFailed) {
            return false;
        }
        for (;;) {
            const ssize_t nRead = read(m_fd, m_pcChunk, sizeof m_pcChunk);
            if (nRead < 0 && errno == EINTR) {
                continue;
            }
            if (nRead <= 0) {
                m_bFailed = nRead < 0;
                m_bEnd = true;
                return false;
            }
            m_nTotal += static_cast<std::size_t>(nRead);
            if (m_nTotal > QARN_PROFILE_MAX_SIZE) {
                m_bFailed = true;  // it grew since its size was checked
                return false;
            }
            m_nHave = static_cast<std::size_t>(nRead);
            m_nNext = 0;
            return true;
        }
    }

    int m_fd;
    char m_pcChunk[4096];
    std::size_t m_nHave = 0;
    std::size_t m_nNext = 0;
    std::size_t m_nTotal = 0;
    bool m_bEnd = false;
    bool m_bFailed = false;
};

}  // namespace

namespace {
// Reads the first value of the key into pQuery; false when the file is missing, not a regular
// file within the bound, or could not be read whole.
bool QueryProfile(LPCSTR lpFileName, ProfileQuery* pQuery)
{
    // Non-blocking, so that a FIFO or a device at the name cannot hold the caller; only a
    // regular file of a bounded size is read at all.
    const CQarn_FileDescriptor file(open(lpFileName, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat st = {};
    if (file.Get() < 0 || fstat(file.Get(), &st) != 0 || !S_ISREG(st.st_mode) ||
        st.st_size > static_cast<off_t>(QARN_PROFILE_MAX_SIZE)) {
        return false;  // missing, unreadable, or no file to read settings from
    }
    CProfileReader reader(file.Get());
    ini_parse_stream(&CProfileReader::ReadLine, &reader, OnEntry, pQuery);
    return reader.IsComplete();  // else a read error, or more than the bound: no file
}
}  // namespace

int GetPrivateProfileIntA(LPCSTR lpAppName, LPCSTR lpKeyName, int nDefault, LPCSTR lpFileName)
{
    ProfileQuery stQuery{lpAppName, lpKeyName, nDefault, false, nullptr, 0};
    return QueryProfile(lpFileName, &stQuery) && stQuery.bFound ? stQuery.nValue : nDefault;
}

DWORD GetPrivateProfileStringA(LPCSTR lpAppName, LPCSTR lpKeyName, LPCSTR lpDefault,
                               LPSTR lpReturnedString, DWORD nSize, LPCSTR lpFileName)
{
    if (lpReturnedString == nullptr || nSize == 0) {
        return 0;
    }
    ProfileQuery stQuery{lpAppName, lpKeyName, 0, false, lpReturnedString, nSize};
    if (QueryProfile(lpFileName, &stQuery) && stQuery.bFound) {
        return static_cast<DWORD>(stQuery.nValue) < nSize ? static_cast<DWORD>(stQuery.nValue)
                                                          : nSize - 1;
    }
    const int nLength =
        std::snprintf(lpReturnedString, nSize, "%s", lpDefault != nullptr ? lpDefault : "");
    if (nLength < 0) {
        lpReturnedString[0] = '\0';
        return 0;
    }
    return static_cast<DWORD>(nLength) < nSize ? static_cast<DWORD>(nLength) : nSize - 1;
}
