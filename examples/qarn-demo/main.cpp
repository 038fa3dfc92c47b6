// qarn-demo: writes a realistic day of an order service's log records, then lists its day files.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <exception>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "COrderService.h"
#include "CQarn_Clock.h"
#include "CQarn_LogWriter.h"
#include "DemoConfigText.h"
#include "QarnDayFile.h"
#include "QarnPath.h"
#include "QarnProfile.h"

namespace {
constexpr int WORKER_COUNT = 4;
constexpr int DEFAULT_RECORDS = 400;
constexpr int MAX_RECORDS = 1000000;
constexpr const char* DEFAULT_NAME = "qarn-demo";

// Exit codes.
constexpr int EXIT_OK = 0;
constexpr int EXIT_FAILED = 1;
constexpr int EXIT_USAGE = 2;

struct DemoOptions
{
    bool bSetDebugLevel = false;  // only --debug-level changes the configuration
    int nDebugLevel = -1;
    int nRecords = DEFAULT_RECORDS;
    const char* lpName = DEFAULT_NAME;
    const char* lpDirectory = nullptr;
    bool bHelp = false;
};

// Whether any console output failed; main then ends with EXIT_FAILED.
bool g_bOutputFailed = false;

// fprintf that remembers a failure instead of losing it.
__attribute__((format(printf, 2, 3))) void Say(std::FILE* pFile, const char* pcFormat, ...)
{
    va_list args;
    va_start(args, pcFormat);
    if (std::vfprintf(pFile, pcFormat, args) < 0) {
        g_bOutputFailed = true;
    }
    va_end(args);
}

void PrintUsage(std::FILE* pFile)
{
    Say(pFile,
        "Usage: qarn-demo [--debug-level N] [--records N] [--name NAME] DIRECTORY\n"
        "\n"
        "Writes the log records of a small order-processing service, %d worker threads,\n"
        "into today's day files (UTC day of the month) in DIRECTORY, creating it if needed,\n"
        "then lists those files with their sizes and record counts.\n"
        "\n"
        "  --debug-level N  set the debug level, -1 to 5 (5: the debug file receives every\n"
        "                   record; -1: no debug file, only the customer file). It is set\n"
        "                   as \"debug level=N\" in section \"[General]\" of NAME.config,\n"
        "                   the file's other settings kept, beside this program when that\n"
        "                   file exists (the writer looks there first), else in\n"
        "                   $XDG_CONFIG_HOME/NAME.config (~/.config/NAME.config), where it\n"
        "                   looks next. Without it the level is the one configured\n"
        "                   (-1 when there is no NAME.config), and no file is written.\n"
        "  --records N      number of records, 1 to %d (default %d), spread over the threads\n"
        "  --name NAME      base name of the day files and of the config file\n"
        "                   (default %s): DIRECTORY/NAME-DD.xml and DIRECTORY/NAME-DD-d.xml\n"
        "  -h, --help       show this text\n"
        "\n"
        "Exit status: 0 done, 1 the files could not be written, 2 bad arguments.\n",
        WORKER_COUNT, MAX_RECORDS, DEFAULT_RECORDS, DEFAULT_NAME);
}

// A whole decimal number within [nMin, nMax].
bool ParseInt(const char* pcText, int nMin, int nMax, int* pnValue)
{
    if (pcText == nullptr || *pcText == '\0') {
        return false;
    }
    char* pcEnd = nullptr;
    errno = 0;
    const long lValue = std::strtol(pcText, &pcEnd, 10);
    if (errno != 0 || *pcEnd != '\0' || lValue < nMin || lValue > nMax) {
        return false;
    }
    *pnValue = static_cast<int>(lValue);
    return true;
}

// Options as "--name VALUE" or "--name=VALUE", anywhere on the line; "--" ends them.
// Returns 0, or prints why and returns EXIT_USAGE.
int ParseArguments(int argc, char** argv, DemoOptions* pOptions)
{
    bool bOptions = true;
    for (int i = 1; i < argc; ++i) {
        const char* lpArg = argv[i];
        if (!bOptions || lpArg[0] != '-' || lpArg[1] == '\0') {
            if (pOptions->lpDirectory != nullptr) {
                Say(stderr, "qarn-demo: only one DIRECTORY, got \"%s\" and \"%s\"\n",
                    pOptions->lpDirectory, lpArg);
                return EXIT_USAGE;
            }
            pOptions->lpDirectory = lpArg;
            continue;
        }
        if (std::strcmp(lpArg, "--") == 0) {
            bOptions = false;
            continue;
        }
        if (std::strcmp(lpArg, "-h") == 0 || std::strcmp(lpArg, "--help") == 0) {
            pOptions->bHelp = true;
            return 0;
        }
        const char* lpEquals = std::strchr(lpArg, '=');
        const std::size_t nKey =
            lpEquals ? static_cast<std::size_t>(lpEquals - lpArg) : std::strlen(lpArg);
        const char* lpValue = nullptr;
        auto IsOption = [&](const char* pcName) {
            return std::strlen(pcName) == nKey && std::strncmp(lpArg, pcName, nKey) == 0;
        };
        if (!IsOption("--debug-level") && !IsOption("--records") && !IsOption("--name")) {
            Say(stderr, "qarn-demo: unknown option \"%s\"\n", lpArg);
            return EXIT_USAGE;
        }
        if (lpEquals != nullptr) {
            lpValue = lpEquals + 1;
        } else if (i + 1 < argc) {
            lpValue = argv[++i];
        } else {
            Say(stderr, "qarn-demo: %s needs a value\n", lpArg);
            return EXIT_USAGE;
        }
        if (IsOption("--debug-level")) {
            if (!ParseInt(lpValue, -1, 5, &pOptions->nDebugLevel)) {
                Say(stderr, "qarn-demo: --debug-level must be -1 to 5, not \"%s\"\n", lpValue);
                return EXIT_USAGE;
            }
            pOptions->bSetDebugLevel = true;
        } else if (IsOption("--records")) {
            if (!ParseInt(lpValue, 1, MAX_RECORDS, &pOptions->nRecords)) {
                Say(stderr, "qarn-demo: --records must be 1 to %d, not \"%s\"\n", MAX_RECORDS,
                    lpValue);
                return EXIT_USAGE;
            }
        } else {
            if (*lpValue == '\0' || std::strchr(lpValue, '/') != nullptr) {
                Say(stderr, "qarn-demo: --name must be a non-empty file name, not \"%s\"\n",
                    lpValue);
                return EXIT_USAGE;
            }
            pOptions->lpName = lpValue;
        }
    }
    if (pOptions->lpDirectory == nullptr || *pOptions->lpDirectory == '\0') {
        Say(stderr, "qarn-demo: no DIRECTORY given\n");
        return EXIT_USAGE;
    }
    return 0;
}

// Whether the writer would take the file at pcPath as its configuration: a regular file of at
// most 64 KB (anything else there, it passes over).
bool IsConfigFile(const char* pcPath)
{
    struct stat st = {};
    return stat(pcPath, &st) == 0 && S_ISREG(st.st_mode) &&
           st.st_size <= static_cast<off_t>(QARN_PROFILE_MAX_SIZE);
}

// Creates every missing level of an absolute directory path, private to the user as the
// configuration directories are. Returns false with errno set.
bool MakeDirectories(const char* pcDirectory)
{
    char pcLevel[MAX_PATH];
    const int nLength = std::snprintf(pcLevel, sizeof pcLevel, "%s", pcDirectory);
    if (nLength <= 0 || static_cast<std::size_t>(nLength) >= sizeof pcLevel) {
        errno = ENAMETOOLONG;
        return false;
    }
    for (char* pc = pcLevel + 1; *pc != '\0'; ++pc) {
        if (*pc == '/') {
            *pc = '\0';
            if (mkdir(pcLevel, 0700) != 0 && errno != EEXIST) {
                return false;
            }
            *pc = '/';
        }
    }
    if (mkdir(pcLevel, 0700) != 0 && errno != EEXIST) {
        return false;
    }
    if (!PathIsDirectoryA(pcLevel)) {
        errno = ENOTDIR;
        return false;
    }
    return true;
}

// Where to write the configuration so that the writer reads it and this user may write it:
// beside the executable when a file there already decides (the writer asks there first), else
// in the user's configuration directory (made when missing), which the writer asks next. Never
// a new file beside the executable: an installed program's directory is the system's, even
// for root, and a file left there would outlive the package.
bool ChooseConfigPath(const char* pcName, char* pcConfigPath, std::size_t nSize)
{
    if (CQarn_LogWriter::ComposeConfigPath(CQarn_LogWriter::CONFIG_BESIDE_EXECUTABLE, pcName,
                                           pcConfigPath, nSize) == 0 &&
        IsConfigFile(pcConfigPath)) {
        return true;
    }
    char pcUserDir[MAX_PATH];
    if (QarnGetUserConfigDirectory(pcUserDir, sizeof pcUserDir) == 0 ||
        CQarn_LogWriter::ComposeConfigPath(CQarn_LogWriter::CONFIG_USER, pcName, pcConfigPath,
                                           nSize) != 0) {
        Say(stderr,
            "qarn-demo: no place for the config file: there is no home or "
            "XDG_CONFIG_HOME\n");
        return false;
    }
    if (!MakeDirectories(pcUserDir)) {
        Say(stderr, "qarn-demo: cannot create %s: %s\n", pcUserDir, std::strerror(errno));
        return false;
    }
    return true;
}

// The configuration file's text as it stands into *psText, "" when there is none. Not through
// a symlink, and only a regular file of at most 64 KB. Returns false with errno set.
bool ReadConfigText(const char* pcPath, std::string* psText)
{
    psText->clear();
    const int fd = open(pcPath, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return errno == ENOENT;
    }
    struct stat st = {};
    bool bRead = fstat(fd, &st) == 0;
    if (bRead && (!S_ISREG(st.st_mode) || st.st_size > static_cast<off_t>(QARN_PROFILE_MAX_SIZE))) {
        errno = EINVAL;
        bRead = false;
    }
    char pcChunk[4096];
    while (bRead && psText->size() <= QARN_PROFILE_MAX_SIZE) {
        const ssize_t nRead = read(fd, pcChunk, sizeof pcChunk);
        if (nRead < 0 && errno == EINTR) {
            continue;
        }
        if (nRead <= 0) {
            bRead = nRead == 0;
            break;
        }
        psText->append(pcChunk, static_cast<std::size_t>(nRead));
    }
    const int nError = errno;
    if (close(fd) != 0 && bRead) {
        return false;
    }
    errno = nError;
    return bRead;
}

// Sets the debug level in the writer's configuration file where ChooseConfigPath says, keeping
// its other settings; the path into pcConfigPath (nSize bytes). Returns false with a message.
bool WriteConfig(const char* pcName, int nDebugLevel, char* pcConfigPath, std::size_t nSize)
{
    if (!ChooseConfigPath(pcName, pcConfigPath, nSize)) {
        return false;
    }
    std::string sOld;
    if (!ReadConfigText(pcConfigPath, &sOld)) {
        Say(stderr, "qarn-demo: cannot read %s: %s\n", pcConfigPath, std::strerror(errno));
        return false;
    }
    const std::string sText = SetDebugLevelInConfig(sOld, nDebugLevel);
    const char* pcText = sText.data();
    const auto nText = static_cast<ssize_t>(sText.size());
    // Not through a symlink at the name: the file written is the one the name holds.
    const int fd = open(pcConfigPath, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
    bool bWritten = fd >= 0 && write(fd, pcText, static_cast<std::size_t>(nText)) == nText;
    const int nError = errno;
    if (fd >= 0 && close(fd) != 0) {
        bWritten = false;
    }
    if (!bWritten) {
        Say(stderr, "qarn-demo: cannot write %s: %s\n", pcConfigPath, std::strerror(nError));
        if (IsConfigFile(pcConfigPath)) {
            Say(stderr,
                "qarn-demo: that file decides the debug level of \"%s\"; change or "
                "remove it, or pick another --name\n",
                pcName);
        }
        return false;
    }
    return true;
}

// The debug level that the configuration gives the writer as it stands, into *pnLevel, and
// the file it came from (or why there is none) into pcConfigPath (nSize bytes). The writer
// reads it again at every record, so an edit during the run counts from then on. Returns
// false with a message when the text does not fit.
bool ReadConfig(const char* pcName, int* pnLevel, char* pcConfigPath, std::size_t nSize)
{
    static_cast<void>(theLogWriter.LoadDebugLevel());
    *pnLevel = theLogWriter.GetDebugLevel();
    const char* pcFound = theLogWriter.GetConfigPath();
    const int nLength = *pcFound != '\0'
                            ? std::snprintf(pcConfigPath, nSize, "%s", pcFound)
                            : std::snprintf(pcConfigPath, nSize,
                                            "no %s.config found; --debug-level N sets one", pcName);
    if (nLength < 0 || static_cast<std::size_t>(nLength) >= nSize) {
        Say(stderr, "qarn-demo: the configuration's path is longer than %zu characters\n",
            nSize - 1);
        return false;
    }
    return true;
}

// One worker thread's share: a start record, the steps of its orders, a stop record.
void RunWorker(COrderService* pService, int nRecords, int nWorkers)
{
    const int nMiddle = nRecords > 2 ? nRecords - 2 : 0;
    const int nOrders =
        (nMiddle + COrderService::STEPS_PER_ORDER - 1) / COrderService::STEPS_PER_ORDER;
    for (int k = 0; k < nRecords; ++k) {
        if (k == 0) {
            pService->Start();
        } else if (k == nRecords - 1) {
            pService->Stop(nOrders);
        } else {
            // Orders are numbered across the workers: worker 0 takes 1, 5, 9, ...
            const int nOrder =
                1 + ((k - 1) / COrderService::STEPS_PER_ORDER) * nWorkers + pService->GetWorker();
            pService->Step(nOrder, (k - 1) % COrderService::STEPS_PER_ORDER);
        }
    }
}

int UtcDayOfMonth()
{
    std::tm stNow{};
    return QarnGmTime(QarnTime(nullptr), &stNow) ? stNow.tm_mday : 0;
}

// Number of records in a day file: occurrences of "<msg ". -1 when it cannot be read.
long CountRecords(const char* pcPath)
{
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> pFile(std::fopen(pcPath, "rb"), &std::fclose);
    if (!pFile) {
        return -1;
    }
    constexpr std::size_t TAG_LENGTH = 5;  // "<msg "
    char pcChunk[65536];
    std::size_t nKept = 0;  // bytes carried over from the last chunk, for a tag split in two
    long lCount = 0;
    for (;;) {
        const std::size_t nRead =
            std::fread(pcChunk + nKept, 1, sizeof pcChunk - nKept, pFile.get());
        if (nRead == 0) {
            break;
        }
        const std::size_t nHave = nKept + nRead;
        std::size_t i = 0;
        for (; i + TAG_LENGTH <= nHave; ++i) {
            if (std::memcmp(pcChunk + i, "<msg ", TAG_LENGTH) == 0) {
                ++lCount;
            }
        }
        nKept = nHave - i;
        std::memmove(pcChunk, pcChunk + i, nKept);
    }
    return std::ferror(pFile.get()) ? -1 : lCount;
}

// Prints one day file; adds its records to *plTotal. Returns false when the path is too long.
bool ListDayFile(const char* pcDirectory, const char* pcName, int nDay, const char* pcSuffix,
                 long* plTotal)
{
    char pcPath[QARN_WRITER_FIELD_SIZE];
    const int nLength = std::snprintf(pcPath, sizeof pcPath, QARN_DAY_FILE_FORMAT, pcDirectory,
                                      pcName, nDay, pcSuffix);
    if (nLength < 0 || static_cast<std::size_t>(nLength) >= sizeof pcPath) {
        return false;
    }
    struct stat st = {};
    if (stat(pcPath, &st) != 0) {
        Say(stdout, "  %-50s (none)\n", pcPath);
        return true;
    }
    const long lRecords = CountRecords(pcPath);
    Say(stdout, "  %-50s %10lld bytes %7ld records\n", pcPath, static_cast<long long>(st.st_size),
        lRecords);
    if (lRecords > 0) {
        *plTotal += lRecords;
    }
    return true;
}

// Sets the writer to DIRECTORY (without trailing slashes, so the listing has no "//") and the
// base name, into pcDirectory. Returns 0, or prints why and returns EXIT_USAGE.
int SetUpWriter(const DemoOptions& stOptions, char* pcDirectory, std::size_t nSize)
{
    const int nDirLength = std::snprintf(pcDirectory, nSize, "%s", stOptions.lpDirectory);
    if (nDirLength < 0 || static_cast<std::size_t>(nDirLength) >= nSize) {
        Say(stderr, "qarn-demo: DIRECTORY longer than %zu characters\n", nSize - 1);
        return EXIT_USAGE;
    }
    for (std::size_t n = std::strlen(pcDirectory); n > 1 && pcDirectory[n - 1] == '/'; --n) {
        pcDirectory[n - 1] = '\0';
    }
    // The longest day file path must fit the writer's path field, or nothing gets written.
    char pcProbe[QARN_WRITER_FIELD_SIZE];
    const int nProbe = std::snprintf(pcProbe, sizeof pcProbe, QARN_DAY_FILE_FORMAT, pcDirectory,
                                     stOptions.lpName, 31, QARN_DEBUG_SUFFIX);
    if (nProbe < 0 || static_cast<std::size_t>(nProbe) >= sizeof pcProbe ||
        theLogWriter.SetDirectory(pcDirectory) != 0 ||
        theLogWriter.SetName(stOptions.lpName) != 0) {
        Say(stderr, "qarn-demo: day file paths in \"%s\" would exceed %zu characters\n",
            pcDirectory, sizeof pcProbe - 1);
        return EXIT_USAGE;
    }
    return 0;
}

// The services of one run: one per worker thread that got records.
using ServiceList = std::vector<std::unique_ptr<COrderService>>;

// Runs the workers, each on its share of the records, and waits for them. Returns false with
// a message when a thread could not be started (those started have finished).
bool RunWorkers(const DemoOptions& stOptions, ServiceList* pServices)
{
    std::vector<std::thread> vThreads;
    bool bStarted = true;
    for (int t = 0; t < WORKER_COUNT && bStarted; ++t) {
        const int nShare =
            stOptions.nRecords / WORKER_COUNT + (t < stOptions.nRecords % WORKER_COUNT ? 1 : 0);
        if (nShare == 0) {
            continue;
        }
        try {
            pServices->push_back(std::make_unique<COrderService>(t));
            vThreads.emplace_back(RunWorker, pServices->back().get(), nShare, WORKER_COUNT);
        } catch (const std::exception& e) {
            Say(stderr, "qarn-demo: cannot start worker %d: %s\n", t, e.what());
            bStarted = false;
        }
    }
    for (std::thread& thread : vThreads) {
        thread.join();
    }
    return bStarted;
}

// What the run's services logged, and for which file.
struct RunCounts
{
    int nRecords = 0;
    int nCustomer = 0;
    int nDebug = 0;
};

RunCounts CountRecordsLogged(const ServiceList& services, int nDebugLevel)
{
    RunCounts stCounts;
    for (const auto& pService : services) {
        stCounts.nRecords += pService->GetRecordCount();
        stCounts.nCustomer += pService->GetCustomerCount();
        stCounts.nDebug += pService->GetDebugCount(nDebugLevel);
    }
    return stCounts;
}

// Lists the day files of the run's days and checks that they hold at least what it wrote
// (they may hold earlier runs of the same day too). Returns the exit code.
int ReportDayFiles(const char* pcDirectory, const char* pcName, const int (&anDays)[2],
                   const RunCounts& stCounts)
{
    Say(stdout, "day files:\n");
    long lCustomerFound = 0;
    long lDebugFound = 0;
    for (int nDay : anDays) {
        ListDayFile(pcDirectory, pcName, nDay, QARN_CUSTOMER_SUFFIX, &lCustomerFound);
        ListDayFile(pcDirectory, pcName, nDay, QARN_DEBUG_SUFFIX, &lDebugFound);
        if (anDays[1] == anDays[0]) {
            break;
        }
    }
    if (lCustomerFound < stCounts.nCustomer || lDebugFound < stCounts.nDebug) {
        Say(stderr,
            "qarn-demo: records missing in %s: customer file %ld of %d, debug file %ld "
            "of %d\n",
            pcDirectory, lCustomerFound, stCounts.nCustomer, lDebugFound, stCounts.nDebug);
        return EXIT_FAILED;
    }
    if (std::fflush(stdout) != 0 || g_bOutputFailed) {
        return EXIT_FAILED;
    }
    return EXIT_OK;
}
}  // namespace

int main(int argc, char** argv)
{
    DemoOptions stOptions;
    const int nParsed = ParseArguments(argc, argv, &stOptions);
    if (nParsed != 0 || stOptions.bHelp) {
        PrintUsage(nParsed != 0 ? stderr : stdout);
        return nParsed != 0 ? nParsed : EXIT_OK;
    }
    char pcDirectory[QARN_WRITER_FIELD_SIZE];
    const int nSetUp = SetUpWriter(stOptions, pcDirectory, sizeof pcDirectory);
    if (nSetUp != 0) {
        return nSetUp;
    }
    char pcConfigPath[MAX_PATH];
    if (stOptions.bSetDebugLevel) {
        if (!WriteConfig(stOptions.lpName, stOptions.nDebugLevel, pcConfigPath,
                         sizeof pcConfigPath)) {
            return EXIT_FAILED;
        }
    } else if (!ReadConfig(stOptions.lpName, &stOptions.nDebugLevel, pcConfigPath,
                           sizeof pcConfigPath)) {
        return EXIT_FAILED;
    }
    // A run across midnight UTC writes into the files of two days.
    const int nFirstDay = UtcDayOfMonth();
    ServiceList services;
    if (!RunWorkers(stOptions, &services)) {
        return EXIT_FAILED;
    }
    const int anDays[2] = {nFirstDay, UtcDayOfMonth()};
    const RunCounts stCounts = CountRecordsLogged(services, stOptions.nDebugLevel);
    Say(stdout, "qarn-demo: %d records from %zu threads, debug level %d (%s %s)\n",
        stCounts.nRecords, services.size(), stOptions.nDebugLevel,
        stOptions.bSetDebugLevel ? "written to" : "as configured:", pcConfigPath);
    Say(stdout, "this run: %d records for the customer file, %d for the debug file\n",
        stCounts.nCustomer, stCounts.nDebug);
    return ReportDayFiles(pcDirectory, stOptions.lpName, anDays, stCounts);
}
