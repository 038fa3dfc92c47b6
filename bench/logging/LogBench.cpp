// qarn_bench_logging: records per second of Log, against the bare file calls of one record.
//
// The floor is what a program that appends to a plain-text log pays for each record: open the
// file, take its lock, position, write the record, close. The floor benchmark does exactly
// these calls, under one lock as the writer does, with a record of the same bytes (formatted
// once, before the runs); Log also formats each record and reads the configuration file's
// status, and keeps the day file open between records: its calls are the configuration's stat,
// the lock, one status of the day file's name, the write and the unlock. The configuration files
// are written once, before the runs, and left to settle.
//
// After Google Benchmark's runs, the ratio check measures in rounds that interleave the floor,
// Log on one thread and Log on 8 threads (the medians count, so that the machine's load in one
// moment weighs on all three alike), and prints, with the load average before and after:
//   Log 1 thread / floor, records per second   target at least 1.5
//   Log 8 threads / Log 1 thread               target at least 0.95
// Then each system call of a record of Log and of the floor, and the formatting of one record,
// is timed alone in as many interleaved rounds, and the best ratio to the floor those costs
// leave is printed.
// The growth check then compares the rate of the first 10,000 records of a new day file with
// the rate of the last 10,000 of a 100 MB one (pre-filled with records in the day-file format,
// the last ones written by Log). Options of this program, besides Google Benchmark's:
//   --qarn_rounds=N         rounds of the ratio check, 0 skips it (default 5)
//   --qarn_round_records=N  records of each measurement in a round (default 20000)
//   --qarn_growth_mb=N      size of the grown file in MB, 0 skips the check (default 100)
//   --qarn_growth_trials=N  trials of each measurement, the median counts (default 3)
//   --qarn_records=N        only write N customer records through Log and exit, for counting
//                           system calls (bench/logging/syscalls-per-record)
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "CQarn_LogClient.h"
#include "CQarn_LogWriter.h"
#include "QarnDayFile.h"
#include "QarnMessageType.h"
#include "QarnPath.h"
#include "QarnProfile.h"

namespace {
constexpr int BENCH_MSG_ID = 4711;
constexpr int CUSTOMER_TYPE = QARN_MSG_CUSTOMER;  // customer file only at debug level -1
constexpr int DEBUG_TYPE = QARN_MSG_INFO + 3;     // debug file only at debug level 5
constexpr int GROWTH_RECORDS = 10000;
constexpr double TARGET_FLOOR_RATIO = 1.5;
constexpr double TARGET_THREADS_RATIO = 0.95;
constexpr int RATIO_THREADS = 8;
constexpr double TARGET_GROWTH_DEVIATION = 0.10;

// Whether any console output failed; the program then ends with 1.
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

// A client with one typical message; it can also hand out the record text Log would write.
class CBenchClient : public CQarn_LogClient
{
public:
    int GetMessageTemplate(int nMsgId, char* pcMsgTemplate) override
    {
        const char* lpTemplate = nMsgId == BENCH_MSG_ID
                                     ? "Order %s confirmed for %s: %d article(s), total %.2f EUR."
                                     : "";
        if (std::snprintf(pcMsgTemplate, QARN_MSG_SIZE, "%s", lpTemplate) < 0) {
            pcMsgTemplate[0] = '\0';
        }
        return 0;
    }
    int LogOne(int lType)
    {
        return Log("CBenchClient", "LogOne", lType, BENCH_MSG_ID, "ORD-004711", "Zoë Müller", 3,
                   47.74);
    }
    // The record text of LogOne, as it is handed to the writer.
    void FormatOne(char* pcMsg, int lType)
    {
        Format(pcMsg, lType, BENCH_MSG_ID, "ORD-004711", "Zoë Müller", 3, 47.74);
    }

private:
    void Format(char* pcMsg, int lType, int nMsgId, ...)
    {
        va_list args;
        va_start(args, nMsgId);
        FormatRecord(pcMsg, "CBenchClient", "LogOne", lType, nMsgId, args);
        va_end(args);
    }
};

// Text as a day file stores it: each line feed as CR LF.
std::string ToDisk(const char* pcText)
{
    std::string sDisk;
    for (const char* pc = pcText; *pc != '\0'; ++pc) {
        if (*pc == '\n') {
            sDisk += '\r';
        }
        sDisk += *pc;
    }
    return sDisk;
}

// What every benchmark shares: the temporary directory, the writer's name and its config file.
struct BenchEnvironment
{
    std::filesystem::path pathRoot;
    // One writer name, and so one configuration file, for each debug level used.
    std::string sCustomerName;  // debug level -1
    std::string sDebugName;     // debug level 5
    std::string sCustomerConfig;
    std::string sDebugConfig;
    // One record with its separator and the end tag, as the floor writes it.
    std::string sInsert;
    std::string sSkeleton;
};
BenchEnvironment g_env;
// The floor's stand-in for the writer's lock, so that 8 threads keep the file whole too.
std::mutex g_floorLock;
// Set by the floor's setup for its run.
std::string g_sFloorPath;

bool WriteConfig(const std::string& sPath, int nDebugLevel)
{
    std::FILE* pFile = std::fopen(sPath.c_str(), "w");
    if (pFile == nullptr) {
        return false;
    }
    const bool bWritten = std::fprintf(pFile, "[%s]\n%s=%d\n", QARN_CONFIG_SECTION,
                                       QARN_CONFIG_DEBUG_LEVEL_KEY, nDebugLevel) > 0;
    return std::fclose(pFile) == 0 && bWritten;
}

// Points the writer at a directory of its own for one run: a new day file per benchmark.
void UseDirectory(const std::string& sLeaf, const std::string& sName)
{
    const std::filesystem::path pathDir = g_env.pathRoot / sLeaf;
    theLogWriter.SetDirectory(pathDir.c_str());
    theLogWriter.SetName(sName.c_str());
}

std::string ThreadsLeaf(const char* pcWhat, const benchmark::State& state)
{
    return std::string(pcWhat) + "-" + std::to_string(state.threads());
}

void SetupCustomer(const benchmark::State& state)
{
    UseDirectory(ThreadsLeaf("customer", state), g_env.sCustomerName);
}

void SetupDebug(const benchmark::State& state)
{
    UseDirectory(ThreadsLeaf("debug", state), g_env.sDebugName);
}

// A day file of its own for the floor in the directory sLeaf, created as the writer creates one.
void SetupFloorIn(const std::string& sLeaf)
{
    const std::filesystem::path pathDir = g_env.pathRoot / sLeaf;
    std::error_code ec;
    std::filesystem::create_directories(pathDir, ec);
    g_sFloorPath = (pathDir / "floor.xml").string();
    if (std::filesystem::exists(g_sFloorPath, ec)) {
        return;  // a later run of the same benchmark goes on with its file
    }
    std::FILE* pFile = std::fopen(g_sFloorPath.c_str(), "wb");
    const bool bWritten =
        pFile != nullptr && std::fwrite(g_env.sSkeleton.data(), 1, g_env.sSkeleton.size(), pFile) ==
                                g_env.sSkeleton.size();
    if ((pFile != nullptr && std::fclose(pFile) != 0) || !bWritten) {
        Say(stderr, "cannot create %s\n", g_sFloorPath.c_str());  // the floor then fails
    }
}

void SetupFloor(const benchmark::State& state) { SetupFloorIn(ThreadsLeaf("floor", state)); }

void BM_LogCustomerFile(benchmark::State& state)
{
    CBenchClient client;  // one client object per thread
    for (auto _ : state) {
        benchmark::DoNotOptimize(client.LogOne(CUSTOMER_TYPE));
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_LogDebugFile(benchmark::State& state)
{
    CBenchClient client;
    for (auto _ : state) {
        benchmark::DoNotOptimize(client.LogOne(DEBUG_TYPE));
    }
    state.SetItemsProcessed(state.iterations());
}

// One record as a plain-text log takes it: open, lock, position before the end tag, write,
// close. 0, or the errno of the call that failed.
int FloorRecord(const std::string& sInsert)
{
    const auto nEndTag = static_cast<off_t>(QARN_END_ROOT_LENGTH);
    const int fd = open(g_sFloorPath.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) {
        return errno;
    }
    int nError = 0;
    if (flock(fd, LOCK_EX) != 0 || lseek(fd, -nEndTag, SEEK_END) < 0 ||
        write(fd, sInsert.data(), sInsert.size()) != static_cast<ssize_t>(sInsert.size())) {
        nError = errno != 0 ? errno : EIO;
    }
    if (close(fd) != 0 && nError == 0) {
        nError = errno;
    }
    return nError;
}

// The bare calls of one record, under one lock as the writer's.
void BM_FileCallsFloor(benchmark::State& state)
{
    for (auto _ : state) {
        std::lock_guard<std::mutex> guard(g_floorLock);
        const int nError = FloorRecord(g_env.sInsert);
        if (nError != 0) {
            state.SkipWithError(std::strerror(nError));
            break;
        }
    }
    state.SetItemsProcessed(state.iterations());
}

BENCHMARK(BM_FileCallsFloor)->Setup(SetupFloor)->Threads(1)->Threads(8)->UseRealTime();
BENCHMARK(BM_LogCustomerFile)->Setup(SetupCustomer)->Threads(1)->Threads(8)->UseRealTime();
BENCHMARK(BM_LogDebugFile)->Setup(SetupDebug)->Threads(1)->Threads(8)->UseRealTime();

double Median(std::vector<double> vValues)
{
    std::sort(vValues.begin(), vValues.end());
    return vValues[vValues.size() / 2];
}

// The load average of the last minute, five and fifteen minutes, as a text.
std::string LoadAverage()
{
    double adLoad[3] = {0.0, 0.0, 0.0};
    if (getloadavg(adLoad, 3) != 3) {
        return "unknown";
    }
    char pcLoad[64];
    const int nLength =
        std::snprintf(pcLoad, sizeof pcLoad, "%.2f %.2f %.2f", adLoad[0], adLoad[1], adLoad[2]);
    return nLength > 0 && static_cast<std::size_t>(nLength) < sizeof pcLoad ? pcLoad : "unknown";
}

// Records per second of nRecords records of the floor, on one thread; 0 on a failure.
double MeasureFloor(int nRecords)
{
    const auto tStart = std::chrono::steady_clock::now();
    for (int i = 0; i < nRecords; ++i) {
        const int nError = FloorRecord(g_env.sInsert);
        if (nError != 0) {
            Say(stderr, "floor: %s\n", std::strerror(nError));
            return 0.0;
        }
    }
    const std::chrono::duration<double> dSeconds = std::chrono::steady_clock::now() - tStart;
    return nRecords / dSeconds.count();
}

// Records per second of nRecords customer records through Log, shared out among nThreads
// threads, each with a client of its own, that start together.
double MeasureLogThreads(int nThreads, int nRecords)
{
    std::atomic<int> nReady{0};
    std::atomic<bool> bGo{false};
    std::vector<std::thread> vThreads;
    for (int t = 0; t < nThreads; ++t) {
        vThreads.emplace_back([&nReady, &bGo, nThreads, nRecords] {
            CBenchClient client;
            nReady.fetch_add(1);
            while (!bGo.load()) {
                std::this_thread::yield();
            }
            for (int i = 0; i < nRecords / nThreads; ++i) {
                client.LogOne(CUSTOMER_TYPE);
            }
        });
    }
    while (nReady.load() < nThreads) {
        std::this_thread::yield();
    }
    const auto tStart = std::chrono::steady_clock::now();
    bGo.store(true);
    for (std::thread& thread : vThreads) {
        thread.join();
    }
    const std::chrono::duration<double> dSeconds = std::chrono::steady_clock::now() - tStart;
    return (nRecords / nThreads) * nThreads / dSeconds.count();
}

// One line of the ratio check: the ratio, its target and whether it was met.
void SayRatio(const char* pcWhat, double dRatio, double dTarget)
{
    Say(stdout, "  %-44s %6.2f   target at least %.2f   %s\n", pcWhat, dRatio, dTarget,
        dRatio >= dTarget ? "met" : "missed");
}

// The floor, Log on one thread and Log on RATIO_THREADS threads, in nRounds interleaved rounds
// of nRecords records each; the medians are compared. Returns false on error.
bool RunRatioCheck(int nRounds, int nRecords)
{
    const std::string sLoadBefore = LoadAverage();
    UseDirectory("rounds-log", g_env.sCustomerName);
    SetupFloorIn("rounds-floor");
    std::vector<double> vFloor;
    std::vector<double> vOne;
    std::vector<double> vMany;
    for (int nRound = 0; nRound < nRounds; ++nRound) {
        vFloor.push_back(MeasureFloor(nRecords));
        vOne.push_back(MeasureLogThreads(1, nRecords));
        vMany.push_back(MeasureLogThreads(RATIO_THREADS, nRecords));
        if (vFloor.back() <= 0.0) {
            return false;
        }
    }
    const double dFloor = Median(vFloor);
    const double dOne = Median(vOne);
    const double dMany = Median(vMany);
    Say(stdout,
        "\nRatio check, %d interleaved rounds of %d records (medians), load average %s before, "
        "%s after:\n",
        nRounds, nRecords, sLoadBefore.c_str(), LoadAverage().c_str());
    Say(stdout,
        "  floor %8.0f records/s, Log 1 thread %8.0f records/s, Log %d threads %8.0f "
        "records/s\n",
        dFloor, dOne, RATIO_THREADS, dMany);
    SayRatio("Log 1 thread / open-flock-write-close", dOne / dFloor, TARGET_FLOOR_RATIO);
    SayRatio("Log 8 threads / Log 1 thread", dMany / dOne, TARGET_THREADS_RATIO);
    return true;
}

// Records per second of nRecords customer records through Log.
double MeasureLog(CBenchClient* pClient, int nRecords)
{
    const auto tStart = std::chrono::steady_clock::now();
    for (int i = 0; i < nRecords; ++i) {
        pClient->LogOne(CUSTOMER_TYPE);
    }
    const std::chrono::duration<double> dSeconds = std::chrono::steady_clock::now() - tStart;
    return nRecords / dSeconds.count();
}

// Appends copies of the record directly in the day-file format until the file holds nTarget
// bytes, keeping it a complete document. Returns the new size, or -1.
off_t PreFill(const std::string& sPath, off_t nTarget)
{
    const int fd = open(sPath.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) {
        return -1;
    }
    off_t nSize = lseek(fd, 0, SEEK_END);
    const auto nEndTag = static_cast<off_t>(QARN_END_ROOT_LENGTH);
    // Copies of the record without the end tag, which goes once after the last of them.
    const std::string sRecord =
        g_env.sInsert.substr(0, g_env.sInsert.size() - QARN_END_ROOT_LENGTH);
    const std::size_t nRecord = sRecord.size();
    const std::size_t nPerChunk = std::max<std::size_t>(1, (std::size_t{1} << 20) / nRecord);
    std::string sChunk;
    for (std::size_t i = 0; i < nPerChunk; ++i) {
        sChunk += sRecord;
    }
    bool bOk = nSize >= nEndTag;
    off_t nOffset = nSize - nEndTag;
    while (bOk && nOffset + nEndTag < nTarget) {
        // Whole records only, as many as still fit below the target.
        const auto nMissing = static_cast<std::size_t>(nTarget - nEndTag - nOffset);
        const std::size_t nBytes =
            std::min(nPerChunk, (nMissing + nRecord - 1) / nRecord) * nRecord;
        bOk = pwrite(fd, sChunk.data(), nBytes, nOffset) == static_cast<ssize_t>(nBytes);
        nOffset += static_cast<off_t>(nBytes);
    }
    bOk = bOk && pwrite(fd, QARN_END_ROOT_ELEMENT, QARN_END_ROOT_LENGTH, nOffset) == nEndTag &&
          fdatasync(fd) == 0;  // let the measurement start without pending write-back
    nSize = nOffset + nEndTag;
    bOk = close(fd) == 0 && bOk;
    return bOk ? nSize : -1;
}

// Cuts the file back to nSize bytes, a size at which it ended with the end tag.
bool CutBack(const std::string& sPath, off_t nSize)
{
    const int fd = open(sPath.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    const auto nEndTag = static_cast<off_t>(QARN_END_ROOT_LENGTH);
    bool bOk =
        ftruncate(fd, nSize) == 0 &&
        pwrite(fd, QARN_END_ROOT_ELEMENT, QARN_END_ROOT_LENGTH, nSize - nEndTag) == nEndTag &&
        fdatasync(fd) == 0;
    bOk = close(fd) == 0 && bOk;
    return bOk;
}

// The rate of the first 10,000 records of a new day file against the last 10,000 of a file
// of nMegabytes; several trials, alternating, and the medians compared. Returns false on error.
bool RunGrowthCheck(int nMegabytes, int nTrials)
{
    CBenchClient client;
    // The big file: created by Log, grown directly to leave room for the last 10,000 records.
    UseDirectory("growth-big", g_env.sCustomerName);
    client.LogOne(CUSTOMER_TYPE);
    const std::string sBigPath = theLogWriter.GetPath();
    const auto nTarget = static_cast<off_t>(nMegabytes) * 1000 * 1000 -
                         static_cast<off_t>(GROWTH_RECORDS) *
                             static_cast<off_t>(g_env.sInsert.size() - QARN_END_ROOT_LENGTH);
    const off_t nFilled = PreFill(sBigPath, nTarget);
    if (nFilled < 0) {
        Say(stderr, "cannot grow %s: %s\n", sBigPath.c_str(), std::strerror(errno));
        return false;
    }
    std::vector<double> vFirst;
    std::vector<double> vLast;
    off_t nFinalSize = 0;
    for (int nTrial = 0; nTrial < nTrials; ++nTrial) {
        UseDirectory("growth-first-" + std::to_string(nTrial), g_env.sCustomerName);
        vFirst.push_back(MeasureLog(&client, GROWTH_RECORDS));

        UseDirectory("growth-big", g_env.sCustomerName);
        vLast.push_back(MeasureLog(&client, GROWTH_RECORDS));
        if (sBigPath != theLogWriter.GetPath()) {
            Say(stdout, "  (the UTC day changed during the check; run it again)\n");
            return false;
        }
        std::error_code ec;
        nFinalSize = static_cast<off_t>(std::filesystem::file_size(sBigPath, ec));
        if (nTrial + 1 < nTrials && !CutBack(sBigPath, nFilled)) {
            Say(stderr, "cannot cut %s back: %s\n", sBigPath.c_str(), std::strerror(errno));
            return false;
        }
    }
    const double dFirst = Median(vFirst);
    const double dLast = Median(vLast);
    const double dRatio = dLast / dFirst;
    Say(stdout,
        "\nGrowth: last %d records of a %.1f MB day file against the first %d of a new "
        "one (median of %d):\n",
        GROWTH_RECORDS, static_cast<double>(nFinalSize) / 1e6, GROWTH_RECORDS, nTrials);
    Say(stdout, "  first %8.0f records/s, last %8.0f records/s, last / first %5.3f   %s\n", dFirst,
        dLast, dRatio,
        dRatio >= 1.0 - TARGET_GROWTH_DEVIATION ? "ok (within 10% or faster)" : "OVER TARGET");
    return true;
}

// One thing timed alone: its name, one call of it (false on failure), each round's average.
struct CCallCost
{
    const char* pcWhat;
    std::function<bool()> fnCall;
    std::vector<double> vRounds;
};

// The cost of each system call of a record of Log and of the floor, and of formatting one
// record, each measured alone in nRounds interleaved rounds of nCalls calls; then the best
// ratio those calls leave Log against the floor. Returns false on error.
bool RunCallCosts(int nRounds, int nCalls)
{
    const std::string sLoadBefore = LoadAverage();
    const std::filesystem::path pathDir = g_env.pathRoot / "calls";
    std::error_code ec;
    std::filesystem::create_directories(pathDir, ec);
    const std::string sFile = (pathDir / "calls.xml").string();
    const std::string sConfig = g_env.sCustomerConfig;
    const int fd = open(sFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
        Say(stderr, "cannot create %s: %s\n", sFile.c_str(), std::strerror(errno));
        return false;
    }
    auto nEnd = static_cast<off_t>(g_env.sSkeleton.size());
    bool bOk = pwrite(fd, g_env.sSkeleton.data(), g_env.sSkeleton.size(), 0) == nEnd;
    const auto nEndTag = static_cast<off_t>(QARN_END_ROOT_LENGTH);
    const auto nRecord = static_cast<off_t>(g_env.sInsert.size()) - nEndTag;
    CBenchClient client;
    char pcRecord[QARN_MSG_SIZE];
    std::vector<CCallCost> vCosts = {
        {"Log: stat of the configuration",
         [&sConfig] {
             struct stat st = {};
             return stat(sConfig.c_str(), &st) == 0;
         },
         {}},
        {"Log: flock LOCK_EX|LOCK_NB and LOCK_UN",
         [fd] { return flock(fd, LOCK_EX | LOCK_NB) == 0 && flock(fd, LOCK_UN) == 0; },
         {}},
        {"Log: statx of the day file's name",
         [&sFile] {
             struct statx stx = {};
             return statx(AT_FDCWD, sFile.c_str(), AT_SYMLINK_NOFOLLOW,
                          STATX_BASIC_STATS | STATX_BTIME, &stx) == 0;
         },
         {}},
        {"Log: pwrite of the record at the end tag",
         [fd, &nEnd, nEndTag, nRecord] {
             const bool bWritten =
                 pwrite(fd, g_env.sInsert.data(), g_env.sInsert.size(), nEnd - nEndTag) ==
                 static_cast<ssize_t>(g_env.sInsert.size());
             nEnd += nRecord;
             return bWritten;
         },
         {}},
        {"Log: formatting (FormatRecord, 4 KB cleared)",
         [&client, &pcRecord] {
             client.FormatOne(pcRecord, CUSTOMER_TYPE);
             return true;
         },
         {}},
        {"floor: open and close",
         [&sFile] {
             const int fdOpen = open(sFile.c_str(), O_RDWR | O_CLOEXEC);
             return fdOpen >= 0 && close(fdOpen) == 0;
         },
         {}},
        {"floor: flock LOCK_EX and LOCK_UN",
         [fd] { return flock(fd, LOCK_EX) == 0 && flock(fd, LOCK_UN) == 0; },
         {}},
        {"floor: lseek to the end tag", [fd] { return lseek(fd, -11, SEEK_END) >= 0; }, {}},
    };
    for (int nRound = 0; bOk && nRound < nRounds; ++nRound) {
        for (CCallCost& cost : vCosts) {
            const auto tStart = std::chrono::steady_clock::now();
            for (int i = 0; bOk && i < nCalls; ++i) {
                bOk = cost.fnCall();
            }
            const std::chrono::duration<double, std::nano> dNs =
                std::chrono::steady_clock::now() - tStart;
            cost.vRounds.push_back(dNs.count() / nCalls);
        }
    }
    bOk = close(fd) == 0 && bOk;
    if (!bOk) {
        Say(stderr, "a measured call failed: %s\n", std::strerror(errno));
        return false;
    }
    Say(stdout,
        "\nCalls of a record, each alone, %d interleaved rounds of %d calls (medians), load "
        "average %s before, %s after:\n",
        nRounds, nCalls, sLoadBefore.c_str(), LoadAverage().c_str());
    double dLog = 0.0;
    double dFloor = 0.0;
    for (const CCallCost& cost : vCosts) {
        const double dNs = Median(cost.vRounds);
        Say(stdout, "  %-46s %7.0f ns\n", cost.pcWhat, dNs);
        (std::strncmp(cost.pcWhat, "Log", 3) == 0 ? dLog : dFloor) += dNs;
    }
    // The floor's write is the same write as Log's pwrite.
    dFloor += Median(vCosts[3].vRounds);
    Say(stdout, "  Log %.0f ns a record, the floor %.0f ns (its write as Log's pwrite):\n", dLog,
        dFloor);
    Say(stdout, "  at best Log / floor %.2f with these calls and this formatting\n", dFloor / dLog);
    return true;
}

// Takes "--qarn_NAME=N" out of argv; true when it was there.
bool TakeIntFlag(int* pArgc, char** argv, const char* pcName, int* pnValue)
{
    const std::string sPrefix = std::string("--") + pcName + "=";
    for (int i = 1; i < *pArgc; ++i) {
        if (std::strncmp(argv[i], sPrefix.c_str(), sPrefix.size()) == 0) {
            *pnValue = std::atoi(argv[i] + sPrefix.size());
            for (int j = i; j + 1 < *pArgc; ++j) {
                argv[j] = argv[j + 1];
            }
            --*pArgc;
            return true;
        }
    }
    return false;
}

bool PrepareEnvironment()
{
    const char* pcTmp = std::getenv("TMPDIR");
    std::string sTemplate = std::string(pcTmp && *pcTmp ? pcTmp : "/tmp") + "/qarn-bench-XXXXXX";
    if (mkdtemp(sTemplate.data()) == nullptr) {
        Say(stderr, "cannot create a temporary directory: %s\n", std::strerror(errno));
        return false;
    }
    g_env.pathRoot = sTemplate;
    g_env.sCustomerName = "qarn-bench-customer-" + std::to_string(getpid());
    g_env.sDebugName = "qarn-bench-debug-" + std::to_string(getpid());
    char pcExeDir[MAX_PATH];
    if (GetModuleFileNameA(nullptr, pcExeDir, sizeof pcExeDir) == 0) {
        Say(stderr, "cannot find the directory of this program\n");
        return false;
    }
    PathRemoveFileSpecA(pcExeDir);
    g_env.sCustomerConfig = std::string(pcExeDir) + "/" + g_env.sCustomerName + ".config";
    g_env.sDebugConfig = std::string(pcExeDir) + "/" + g_env.sDebugName + ".config";
    if (!WriteConfig(g_env.sCustomerConfig, -1) || !WriteConfig(g_env.sDebugConfig, 5)) {
        Say(stderr, "cannot write the configuration files beside this program\n");
        return false;
    }
    // A running service's configuration has not changed in the last seconds; the writer reads
    // a file that changed more recently at every record (the floor always does).
    // It counts whole seconds (more than 2 between now and the file's times), so up to 3 s.
    std::this_thread::sleep_for(std::chrono::milliseconds(3100));

    char pcRecord[QARN_MSG_SIZE];
    CBenchClient client;
    client.FormatOne(pcRecord, CUSTOMER_TYPE);
    g_env.sInsert =
        ToDisk(pcRecord) + ToDisk(QARN_RECORD_SEPARATOR) + std::string(QARN_END_ROOT_ELEMENT);
    g_env.sSkeleton = ToDisk(QARN_XML_HEAD);
    return true;
}

void CleanUp()
{
    std::error_code ec;
    std::filesystem::remove_all(g_env.pathRoot, ec);
    std::filesystem::remove(g_env.sCustomerConfig, ec);
    std::filesystem::remove(g_env.sDebugConfig, ec);
}
}  // namespace

int main(int argc, char** argv)
{
    int nGrowthMegabytes = 100;
    int nGrowthTrials = 3;
    int nRounds = 5;
    int nRoundRecords = 20000;
    int nRecordsOnly = -1;
    benchmark::Initialize(&argc, argv);
    TakeIntFlag(&argc, argv, "qarn_growth_mb", &nGrowthMegabytes);
    TakeIntFlag(&argc, argv, "qarn_growth_trials", &nGrowthTrials);
    TakeIntFlag(&argc, argv, "qarn_rounds", &nRounds);
    TakeIntFlag(&argc, argv, "qarn_round_records", &nRoundRecords);
    TakeIntFlag(&argc, argv, "qarn_records", &nRecordsOnly);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    if (!PrepareEnvironment()) {
        CleanUp();
        return 1;
    }
    if (nRecordsOnly >= 0) {
        UseDirectory("records", g_env.sCustomerName);
        CBenchClient client;
        for (int i = 0; i < nRecordsOnly; ++i) {
            client.LogOne(CUSTOMER_TYPE);
        }
        benchmark::Shutdown();
        CleanUp();
        return 0;
    }
    benchmark::RunSpecifiedBenchmarks();
    bool bOk = true;
    if (nRounds > 0) {
        bOk = RunRatioCheck(nRounds, std::max(RATIO_THREADS, nRoundRecords));
    }
    if (bOk && nRounds > 0) {
        bOk = RunCallCosts(nRounds, std::max(RATIO_THREADS, nRoundRecords));
    }
    if (bOk && nGrowthMegabytes > 0) {
        bOk = RunGrowthCheck(nGrowthMegabytes, std::max(1, nGrowthTrials));
    }
    benchmark::Shutdown();
    CleanUp();
    return bOk && std::fflush(stdout) == 0 && !g_bOutputFailed ? 0 : 1;
}
