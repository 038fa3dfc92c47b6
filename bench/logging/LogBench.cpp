// qarn_bench_logging: records per second of Log, against the bare file calls of one record.
//
// Each record that Log writes costs at least: open the day file, position before its end tag,
// write the record with the end tag, close, and read the debug level from the configuration
// file. The floor benchmark does exactly these calls, under one lock as the writer does, with a
// record of the same bytes; the ratio Log / floor (time per record) is printed at the end. The
// configuration files are written once, before the runs, and left to settle.
//
// The growth check then compares the rate of the first 10,000 records of a new day file with
// the rate of the last 10,000 of a 100 MB one (pre-filled with records in the day-file format,
// the last ones written by Log). Options of this program, besides Google Benchmark's:
//   --qarn_growth_mb=N      size of the grown file in MB, 0 skips the check (default 100)
//   --qarn_growth_trials=N  trials of each measurement, the median counts (default 3)
// For steadier ratios on a busy machine add --benchmark_repetitions=5: medians are then used.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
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

// A day file of its own for the floor, created as the writer creates one.
void SetupFloor(const benchmark::State& state)
{
    const std::filesystem::path pathDir = g_env.pathRoot / ThreadsLeaf("floor", state);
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

// The bare calls of one record: open, position, write, close, and the config read.
void BM_FileCallsFloor(benchmark::State& state)
{
    const std::string& sInsert = g_env.sInsert;
    const auto nEndTag = static_cast<off_t>(QARN_END_ROOT_LENGTH);
    for (auto _ : state) {
        std::lock_guard<std::mutex> guard(g_floorLock);
        const int fd = open(g_sFloorPath.c_str(), O_RDWR | O_CLOEXEC);
        if (fd < 0 || lseek(fd, -nEndTag, SEEK_END) < 0 ||
            write(fd, sInsert.data(), sInsert.size()) != static_cast<ssize_t>(sInsert.size())) {
            if (fd >= 0) {
                (void)close(fd);
            }
            state.SkipWithError(std::strerror(errno));
            break;
        }
        if (close(fd) != 0) {
            state.SkipWithError(std::strerror(errno));
            break;
        }
        benchmark::DoNotOptimize(
            GetPrivateProfileIntA(QARN_CONFIG_SECTION, QARN_CONFIG_DEBUG_LEVEL_KEY,
                                  QARN_DEFAULT_DEBUG_LEVEL, g_env.sCustomerConfig.c_str()));
    }
    state.SetItemsProcessed(state.iterations());
}

BENCHMARK(BM_FileCallsFloor)->Setup(SetupFloor)->Threads(1)->Threads(8)->UseRealTime();
BENCHMARK(BM_LogCustomerFile)->Setup(SetupCustomer)->Threads(1)->Threads(8)->UseRealTime();
BENCHMARK(BM_LogDebugFile)->Setup(SetupDebug)->Threads(1)->Threads(8)->UseRealTime();

// Prints as the console reporter does and keeps the rate of every run, by function and
// threads: the median aggregate when repetitions report one, else the runs themselves.
class CCollectingReporter : public benchmark::ConsoleReporter
{
public:
    explicit CCollectingReporter(OutputOptions eOptions) : ConsoleReporter(eOptions) {}

    void ReportRuns(const std::vector<Run>& vRuns) override
    {
        ConsoleReporter::ReportRuns(vRuns);
        for (const Run& run : vRuns) {
            const auto it = run.counters.find("items_per_second");
            if (run.error_occurred || it == run.counters.end()) {
                continue;
            }
            const std::pair<std::string, int64_t> key{run.run_name.function_name, run.threads};
            if (run.run_type == Run::RT_Iteration) {
                m_mapRates[key].push_back(it->second.value);
            } else if (run.aggregate_name == "median") {
                m_mapMedians[key] = it->second.value;
            }
        }
    }
    // The rate of a benchmark, 0 when it did not run.
    double Rate(const std::string& sFunction, int64_t nThreads) const
    {
        const auto itMedian = m_mapMedians.find({sFunction, nThreads});
        if (itMedian != m_mapMedians.end()) {
            return itMedian->second;
        }
        const auto it = m_mapRates.find({sFunction, nThreads});
        if (it == m_mapRates.end() || it->second.empty()) {
            return 0.0;
        }
        std::vector<double> vRates = it->second;
        std::sort(vRates.begin(), vRates.end());
        return vRates[vRates.size() / 2];
    }

private:
    std::map<std::pair<std::string, int64_t>, std::vector<double>> m_mapRates;
    std::map<std::pair<std::string, int64_t>, double> m_mapMedians;
};

void PrintFloorRatios(const CCollectingReporter& reporter)
{
    Say(stdout, "\nLog / floor, time per record (target at most %.2f):\n", TARGET_FLOOR_RATIO);
    const std::pair<const char*, const char*> aTargets[] = {{"BM_LogCustomerFile", "customer file"},
                                                            {"BM_LogDebugFile", "debug file"}};
    for (int nThreads : {1, 8}) {
        const double dFloor = reporter.Rate("BM_FileCallsFloor", nThreads);
        for (const auto& target : aTargets) {
            const double dLog = reporter.Rate(target.first, nThreads);
            if (dFloor <= 0.0 || dLog <= 0.0) {
                Say(stdout, "  %-14s %d thread(s): not measured\n", target.second, nThreads);
                continue;
            }
            const double dRatio = dFloor / dLog;
            Say(stdout,
                "  %-14s %d thread(s): %5.2f   Log %8.0f records/s, floor %8.0f "
                "records/s   %s\n",
                target.second, nThreads, dRatio, dLog, dFloor,
                dRatio <= TARGET_FLOOR_RATIO ? "ok" : "OVER TARGET");
        }
    }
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

double Median(std::vector<double> vValues)
{
    std::sort(vValues.begin(), vValues.end());
    return vValues[vValues.size() / 2];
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
    std::this_thread::sleep_for(std::chrono::milliseconds(2500));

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
    benchmark::Initialize(&argc, argv);
    TakeIntFlag(&argc, argv, "qarn_growth_mb", &nGrowthMegabytes);
    TakeIntFlag(&argc, argv, "qarn_growth_trials", &nGrowthTrials);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    if (!PrepareEnvironment()) {
        CleanUp();
        return 1;
    }
    // Colours only on a terminal, as the library's own console output does by default.
    CCollectingReporter reporter(isatty(STDOUT_FILENO) ? benchmark::ConsoleReporter::OO_Color
                                                       : benchmark::ConsoleReporter::OO_None);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    PrintFloorRatios(reporter);
    bool bOk = true;
    if (nGrowthMegabytes > 0) {
        bOk = RunGrowthCheck(nGrowthMegabytes, std::max(1, nGrowthTrials));
    }
    benchmark::Shutdown();
    CleanUp();
    return bOk && std::fflush(stdout) == 0 && !g_bOutputFailed ? 0 : 1;
}
