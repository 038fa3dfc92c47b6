// CQarn_LogWriter: the configuration file, its lookup and the values read from it.
#include "CQarn_LogWriterConfig.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <ctime>

#include "CQarn_LogWriter.h"
#include "QarnDayFile.h"
#include "QarnPath.h"
#include "QarnProfile.h"
#include "QarnWinTypes.h"

namespace {
// Seconds after its last change for which a configuration file is read at every record.
constexpr std::time_t CONFIG_SETTLE_SECONDS = 2;

// The lock wait of a configuration value: decimal digits only, at most the maximum; anything
// else (empty, a sign, a letter) is the default.  "200" -> 200, "-5" -> 5000, "9999999" -> 600000
int ParseLockWait(const char* pcValue)
{
    if (*pcValue == '\0') {
        return QARN_DEFAULT_LOCK_WAIT_MS;
    }
    long long llWait = 0;
    for (const char* pc = pcValue; *pc != '\0'; ++pc) {
        if (*pc < '0' || *pc > '9') {
            return QARN_DEFAULT_LOCK_WAIT_MS;
        }
        llWait = llWait * 10 + (*pc - '0');
        if (llWait > QARN_MAX_LOCK_WAIT_MS) {
            llWait = QARN_MAX_LOCK_WAIT_MS;  // and stays there: no overflow however long
        }
    }
    return static_cast<int>(llWait);
}

// The executable's directory, looked up once: it does not change while the program runs.
struct CExeDirectory
{
    char pcPath[MAX_PATH];
    bool bKnown;
    CExeDirectory() : pcPath{}, bKnown(GetModuleFileNameA(nullptr, pcPath, MAX_PATH) != 0)
    {
        if (bKnown) {
            PathRemoveFileSpecA(pcPath);
        }
    }
};
}  // namespace

int CQarn_LogWriter::ComposeConfigPath(int nPlace, const char* pcName, char* pcPath,
                                       std::size_t nSize)
{
    static const CExeDirectory exeDirectory;
    char pcUserDirectory[MAX_PATH];
    const char* lpDirectory = nullptr;
    switch (nPlace) {
        case CONFIG_BESIDE_EXECUTABLE:
            lpDirectory = exeDirectory.bKnown ? exeDirectory.pcPath : nullptr;
            break;
        case CONFIG_USER:
            lpDirectory = QarnGetUserConfigDirectory(pcUserDirectory, sizeof pcUserDirectory) != 0
                              ? pcUserDirectory
                              : nullptr;
            break;
        case CONFIG_SYSTEM:
            lpDirectory = QARN_SYSTEM_CONFIG_DIRECTORY;
            break;
        default:
            break;
    }
    if (nSize == 0) {
        return ENAMETOOLONG;
    }
    pcPath[0] = '\0';
    if (lpDirectory == nullptr) {
        return ENOENT;
    }
    const int nLength = std::snprintf(pcPath, nSize, QARN_CONFIG_FILE_FORMAT, lpDirectory, pcName);
    if (nLength < 0 || static_cast<std::size_t>(nLength) >= nSize) {
        pcPath[0] = '\0';
        return ENAMETOOLONG;
    }
    return 0;
}

int CQarn_LogWriter::LoadDebugLevel()
{
    CConfigProbe probe;
    ProbeConfig(&probe);
    return ApplyConfig(probe);
}

void CQarn_LogWriter::ProbeConfig(CConfigProbe* pProbe) const
{
    const int nPlaces = m_pcName[0] != '\0' ? CONFIG_PLACE_COUNT : CONFIG_USER;
    pProbe->nPlace = CONFIG_PLACE_COUNT;
    pProbe->bTooLong = false;
    for (int nPlace = CONFIG_BESIDE_EXECUTABLE; nPlace < nPlaces; ++nPlace) {
        const int nComposed =
            ComposeConfigPath(nPlace, m_pcName, pProbe->pcPath, sizeof pProbe->pcPath);
        pProbe->bTooLong = pProbe->bTooLong || nComposed == ENAMETOOLONG;
        // The status alone, which never blocks: a FIFO or a device at the name is not opened.
        pProbe->st = {};
        if (nComposed != 0 || stat(pProbe->pcPath, &pProbe->st) != 0 ||
            !S_ISREG(pProbe->st.st_mode) ||
            pProbe->st.st_size > static_cast<off_t>(QARN_PROFILE_MAX_SIZE)) {
            continue;  // no configuration file here: the next place is asked
        }
        pProbe->nPlace = nPlace;
        return;
    }
}

int CQarn_LogWriter::ApplyConfig(const CConfigProbe& probe)
{
    if (probe.nPlace != CONFIG_PLACE_COUNT) {
        ReadConfig(probe.pcPath, probe.st);
        m_nDebugLevel = m_nConfigLevel;
        m_nLockWaitMs = m_nConfigLockWaitMs;
        return 0;
    }
    m_bConfigValid = false;
    m_nDebugLevel = QARN_DEFAULT_DEBUG_LEVEL;  // no configuration file
    m_nLockWaitMs = QARN_DEFAULT_LOCK_WAIT_MS;
    return probe.bTooLong ? ENAMETOOLONG : 0;
}

void CQarn_LogWriter::ReadConfig(const char* pcPath, const struct stat& st)
{
    const CFileStamp stConfig{st.st_dev,
                              st.st_ino,
                              static_cast<unsigned long long>(st.st_size),
                              static_cast<long long>(st.st_mtim.tv_sec),
                              static_cast<long long>(st.st_mtim.tv_nsec),
                              static_cast<long long>(st.st_ctim.tv_sec),
                              static_cast<long long>(st.st_ctim.tv_nsec)};
    // File times move in clock ticks, so two edits close together can leave the same status:
    // a file changed in the last seconds is read every time until its status has settled.
    const bool bSettled = std::time(nullptr) - st.st_mtim.tv_sec > CONFIG_SETTLE_SECONDS &&
                          std::time(nullptr) - st.st_ctim.tv_sec > CONFIG_SETTLE_SECONDS;
    if (!bSettled || !m_bConfigValid || !(stConfig == m_stConfig) ||
        std::strcmp(pcPath, m_pcConfigPath) != 0) {
        // Read after the status was taken: a later edit changes the status again.
        m_nConfigLevel = GetPrivateProfileIntA(QARN_CONFIG_SECTION, QARN_CONFIG_DEBUG_LEVEL_KEY,
                                               QARN_DEFAULT_DEBUG_LEVEL, pcPath);
        char pcWait[32];
        GetPrivateProfileStringA(QARN_CONFIG_SECTION, QARN_CONFIG_LOCK_WAIT_KEY, "", pcWait,
                                 sizeof pcWait, pcPath);
        m_nConfigLockWaitMs = ParseLockWait(pcWait);
        m_stConfig = stConfig;
        const int nLength = std::snprintf(m_pcConfigPath, sizeof m_pcConfigPath, "%s", pcPath);
        m_bConfigValid = nLength > 0 && static_cast<std::size_t>(nLength) < sizeof m_pcConfigPath;
    }
}
