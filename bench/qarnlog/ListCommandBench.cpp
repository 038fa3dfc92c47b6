// qarn_bench_qarnlog: "qarnlog list FILE" printing its table, against the same command with
// --json and against the reader's own Open and walk of every record, on one generated day file.
//
//   table      qarnlog list FILE                 (output to /dev/null: no terminal width)
//   table_80   the same with COLUMNS=80, so that long messages wrap
//   json       qarnlog list FILE --json
//   reader     CQarn_LogParser Open, then GetLogElement to the end, in this process
//
// Each round runs the four once, in this order, so that a change of the machine's load falls on
// all of them; the medians of the rounds give
//   table / json     target at most 1.2
//   table / reader   target at most 2
// each printed with "met" or "missed" and the load average when it was measured.
//
// Options:
//   --qarn_records=N   records of the generated file (default 1000000; or QARN_BENCH_RECORDS)
//   --qarn_rounds=N    rounds (default 3)
//   --qarnlog=PATH     the program to time (default: the one of this build)
// The file (about 250 MB at a million records) lives in a temporary directory, removed at the
// end.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "CQarn_LogParser.h"
#include "QarnDayFileGenerator.h"

namespace {

constexpr double TARGET_TABLE_VS_JSON = 1.2;
constexpr double TARGET_TABLE_VS_READER = 2.0;

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// The 1-minute load average, or -1 when it cannot be read.
double LoadAverage()
{
    double dLoad = 0;
    return getloadavg(&dLoad, 1) == 1 ? dLoad : -1;
}

struct Timing
{
    double dSeconds = 0;
    double dLoad = 0;  // the load average just after
    bool bOk = false;
};

// Runs qarnlog with its output thrown away and pcColumns as COLUMNS (nullptr: unset).
Timing RunProgram(const std::vector<std::string>& args, const char* pcColumns)
{
    std::vector<char*> argv;
    for (const std::string& s : args) {
        argv.push_back(const_cast<char*>(s.c_str()));
    }
    argv.push_back(nullptr);
    Timing t;
    const Clock::time_point start = Clock::now();
    const pid_t pid = ::fork();
    if (pid < 0) {
        std::perror("fork");
        return t;
    }
    if (pid == 0) {
        const int fd = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (fd < 0 || ::dup2(fd, STDOUT_FILENO) < 0) {
            ::_exit(126);
        }
        if ((pcColumns != nullptr ? ::setenv("COLUMNS", pcColumns, 1) : ::unsetenv("COLUMNS")) !=
            0) {
            ::_exit(126);
        }
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    int nStatus = 0;
    while (::waitpid(pid, &nStatus, 0) < 0) {
        if (errno != EINTR) {
            std::perror("waitpid");
            return t;
        }
    }
    t.dSeconds = SecondsSince(start);
    t.dLoad = LoadAverage();
    t.bOk = WIFEXITED(nStatus) && WEXITSTATUS(nStatus) == 0;
    return t;
}

// The reader's Open and walk of every record; fails unless it gives lRecords.
Timing RunReader(const std::string& sFile, long lRecords)
{
    Timing t;
    const Clock::time_point start = Clock::now();
    CQarn_LogParser parser;
    if (parser.Open(sFile.c_str()) != 0) {
        return t;
    }
    parser.SetFilter("type", 0L);
    LogElement st;
    long lRead = 0;
    while (parser.GetLogElement(st) == 0) {
        ++lRead;
    }
    parser.ReleaseDocument();
    t.dSeconds = SecondsSince(start);
    t.dLoad = LoadAverage();
    t.bOk = lRead == lRecords;
    return t;
}

std::string Option(int argc, char** argv, const char* pcName, const char* pcEnvironment)
{
    const std::string sPrefix = std::string("--") + pcName + "=";
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], sPrefix.c_str(), sPrefix.size()) == 0) {
            return argv[i] + sPrefix.size();
        }
    }
    const char* pcValue = pcEnvironment != nullptr ? std::getenv(pcEnvironment) : nullptr;
    return pcValue != nullptr ? pcValue : "";
}

long Number(const std::string& sText, long lDefault)
{
    if (sText.empty()) {
        return lDefault;
    }
    char* pcEnd = nullptr;
    const long l = std::strtol(sText.c_str(), &pcEnd, 10);
    if (pcEnd == sText.c_str() || *pcEnd != '\0' || l <= 0) {
        static_cast<void>(
            std::fprintf(stderr, "qarn_bench_qarnlog: bad number %s\n", sText.c_str()));
        std::exit(2);
    }
    return l;
}

// The median of the rounds' seconds, and the load average of the round that gave it.
Timing Median(std::vector<Timing> timings)
{
    std::sort(timings.begin(), timings.end(),
              [](const Timing& a, const Timing& b) { return a.dSeconds < b.dSeconds; });
    return timings[timings.size() / 2];
}

void PrintRatio(const char* pcName, const Timing& a, const Timing& b, double dTarget)
{
    const double dRatio = a.dSeconds / b.dSeconds;
    std::printf(
        "%-16s %6.2f  target <= %.1f  %-6s  (%.0f ms / %.0f ms, load average %.1f / %.1f)\n",
        pcName, dRatio, dTarget, dRatio <= dTarget ? "met" : "missed", 1e3 * a.dSeconds,
        1e3 * b.dSeconds, a.dLoad, b.dLoad);
}

}  // namespace

int main(int argc, char** argv)
{
    const long lRecords = Number(Option(argc, argv, "qarn_records", "QARN_BENCH_RECORDS"), 1000000);
    const long lRounds = Number(Option(argc, argv, "qarn_rounds", nullptr), 3);
    std::string sQarnlog = Option(argc, argv, "qarnlog", nullptr);
    if (sQarnlog.empty()) {
        sQarnlog = QARN_QARNLOG_PATH;
    }
    std::error_code error;
    std::string sDirectory =
        (std::filesystem::temp_directory_path(error) / "qarn-bench-qarnlog-XXXXXX").string();
    if (error || mkdtemp(sDirectory.data()) == nullptr) {
        std::perror("mkdtemp");
        return 1;
    }
    const std::string sFile = sDirectory + "/day.xml";
    std::printf("%ld records, %ld rounds, %s; load average %.1f at the start\n", lRecords, lRounds,
                sQarnlog.c_str(), LoadAverage());
    int nResult = 0;
    if (!QarnWriteBulkDayFile(sFile, lRecords, 20240305)) {
        static_cast<void>(
            std::fprintf(stderr, "qarn_bench_qarnlog: cannot write %s\n", sFile.c_str()));
        nResult = 1;
    }
    std::vector<Timing> table;
    std::vector<Timing> table80;
    std::vector<Timing> json;
    std::vector<Timing> reader;
    for (long lRound = 0; lRound < lRounds && nResult == 0; ++lRound) {
        reader.push_back(RunReader(sFile, lRecords));
        table.push_back(RunProgram({sQarnlog, "list", sFile}, nullptr));
        table80.push_back(RunProgram({sQarnlog, "list", sFile}, "80"));
        json.push_back(RunProgram({sQarnlog, "list", sFile, "--json"}, nullptr));
        for (const Timing* p : {&reader.back(), &table.back(), &table80.back(), &json.back()}) {
            if (!p->bOk) {
                static_cast<void>(std::fprintf(stderr, "qarn_bench_qarnlog: a run failed\n"));
                nResult = 1;
            }
        }
        std::printf(
            "round %ld: reader %.0f ms, table %.0f ms, table_80 %.0f ms, json %.0f ms "
            "(load average %.1f)\n",
            lRound + 1, 1e3 * reader.back().dSeconds, 1e3 * table.back().dSeconds,
            1e3 * table80.back().dSeconds, 1e3 * json.back().dSeconds, json.back().dLoad);
    }
    if (nResult == 0) {
        const Timing mTable = Median(table);
        const Timing mTable80 = Median(table80);
        const Timing mJson = Median(json);
        const Timing mReader = Median(reader);
        std::printf("\nmedians of %ld rounds:\n", lRounds);
        PrintRatio("table / json", mTable, mJson, TARGET_TABLE_VS_JSON);
        PrintRatio("table / reader", mTable, mReader, TARGET_TABLE_VS_READER);
        PrintRatio("table_80 / json", mTable80, mJson, TARGET_TABLE_VS_JSON);
        PrintRatio("table_80 / reader", mTable80, mReader, TARGET_TABLE_VS_READER);
    }
    std::filesystem::remove_all(sDirectory, error);
    return nResult;
}
