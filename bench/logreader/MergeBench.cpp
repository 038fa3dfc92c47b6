// qarn_bench_merge: CQarn_DayMerge on generated day files against the reads of the same files
// alone, measured in the same run.
//
//   pair     two files of 1,000,000 records each: Open of both and every record merged
//            (ForEach), against the sum of the two files read alone (Open, then GetLogElement
//            to the end); target: at most 1.3 times that sum
//   eight    eight files of 250,000 records each, the same way
//
// The files are generated once into a temporary directory (removed at the end), each from a
// seed of its own, so that their timestamps interleave. Cases run in interleaved rounds and the
// median of the rounds is reported. Each merge checks that it handed out every record of its
// files once (a record paired across two files counts for both), and the program fails when it
// did not. The load average is printed at the start and at the end, since the figures depend on
// what else runs.
//
// Options (also from the environment):
//   --quick          files of a tenth of the size (QARN_BENCH_QUICK=1)
//   --qarn_rounds=N  rounds (QARN_BENCH_ROUNDS); default 3
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "CQarn_DayMerge.h"
#include "CQarn_LogParser.h"
#include "LogElement.h"
#include "QarnDayFileGenerator.h"

namespace {
constexpr double TARGET_RATIO = 1.3;  // merge / sum of the reads alone
constexpr long PAIR_RECORDS = 1000000;
constexpr long EIGHT_RECORDS = 250000;
constexpr int EIGHT_FILES = 8;
constexpr std::uint32_t FIRST_SEED = 20040305u;

bool g_bOutputFailed = false;

__attribute__((format(printf, 1, 2))) void Say(const char* pcFormat, ...)
{
    va_list args;
    va_start(args, pcFormat);
    if (std::vprintf(pcFormat, args) < 0) {
        g_bOutputFailed = true;
    }
    va_end(args);
    if (std::fflush(stdout) != 0) {
        g_bOutputFailed = true;
    }
}

void SayLoad(const char* pcWhen)
{
    double adLoad[3] = {0, 0, 0};
    if (::getloadavg(adLoad, 3) == 3) {
        Say("load average %s: %.2f %.2f %.2f\n", pcWhen, adLoad[0], adLoad[1], adLoad[2]);
    }
}

double SecondsSince(std::chrono::steady_clock::time_point tStart)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - tStart).count();
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0.0 : values[values.size() / 2];
}

// One file read alone: its seconds, and its records into rlRecords; -1 seconds on failure.
double ReadAlone(const std::string& sPath, long& rlRecords)
{
    CQarn_LogParser parser;
    auto pElement = std::make_unique<LogElement>();
    const auto tStart = std::chrono::steady_clock::now();
    if (parser.Open(sPath.c_str()) != QARN_PARSER_OK) {
        return -1;
    }
    long lRecords = 0;
    while (parser.GetLogElement(*pElement) == QARN_PARSER_OK) {
        ++lRecords;
    }
    const double dSeconds = SecondsSince(tStart);
    rlRecords = lRecords;
    return dSeconds;
}

// The files merged: its seconds, and the records it accounts for (a record of k files counts
// k times) into rlRecords; -1 seconds on failure.
double Merge(const std::vector<std::string>& files, long& rlRecords)
{
    CQarn_DayMerge merge;
    const auto tStart = std::chrono::steady_clock::now();
    for (const std::string& sPath : files) {
        if (merge.AddFile(sPath.c_str()) != QARN_PARSER_OK) {
            return -1;
        }
    }
    long lRecords = 0;
    const int nEnd = merge.ForEach([&lRecords](const LogElement&, std::uint32_t ulFiles) {
        lRecords += __builtin_popcount(ulFiles);
    });
    const double dSeconds = SecondsSince(tStart);
    if (nEnd != QARN_PARSER_END) {
        return -1;
    }
    rlRecords = lRecords;
    return dSeconds;
}

// One case: the rounds of reads alone and of the merge; false when a reading failed or the
// merge lost or doubled records.
bool RunCase(const char* pcName, const std::vector<std::string>& files, int nRounds)
{
    std::vector<double> reads;
    std::vector<double> merges;
    for (int nRound = 0; nRound < nRounds; ++nRound) {
        double dSum = 0;
        long lAll = 0;
        for (const std::string& sPath : files) {
            long lRecords = 0;
            const double dSeconds = ReadAlone(sPath, lRecords);
            if (dSeconds < 0) {
                Say("%s: %s cannot be read\n", pcName, sPath.c_str());
                return false;
            }
            dSum += dSeconds;
            lAll += lRecords;
        }
        long lMerged = 0;
        const double dMerge = Merge(files, lMerged);
        if (dMerge < 0 || lMerged != lAll) {
            Say("%s: the merge failed or handed out %ld records of %ld\n", pcName, lMerged, lAll);
            return false;
        }
        reads.push_back(dSum);
        merges.push_back(dMerge);
        Say("%s round %d: reads alone %.3f s, merge %.3f s (%ld records)\n", pcName, nRound + 1,
            dSum, dMerge, lAll);
    }
    const double dRead = Median(reads);
    const double dMerge = Median(merges);
    const double dRatio = dRead > 0 ? dMerge / dRead : 0;
    Say("%s: reads alone %.3f s, merge %.3f s, ratio %.2f (target <= %.2f): %s\n", pcName, dRead,
        dMerge, dRatio, TARGET_RATIO, dRatio <= TARGET_RATIO ? "met" : "missed");
    return true;
}

bool Flag(int argc, char** argv, const char* pcFlag, const char* pcEnvironment)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], pcFlag) == 0) {
            return true;
        }
    }
    const char* pcValue = std::getenv(pcEnvironment);
    return pcValue != nullptr && std::strcmp(pcValue, "1") == 0;
}

int Rounds(int argc, char** argv)
{
    const char* pcValue = std::getenv("QARN_BENCH_ROUNDS");
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--qarn_rounds=", 14) == 0) {
            pcValue = argv[i] + 14;
        }
    }
    const long lRounds = pcValue != nullptr ? std::strtol(pcValue, nullptr, 10) : 3;
    return lRounds > 0 && lRounds < 100 ? static_cast<int>(lRounds) : 3;
}
}  // namespace

int main(int argc, char** argv)
{
    const bool bQuick = Flag(argc, argv, "--quick", "QARN_BENCH_QUICK");
    const int nRounds = Rounds(argc, argv);
    const long lPair = bQuick ? PAIR_RECORDS / 10 : PAIR_RECORDS;
    const long lEight = bQuick ? EIGHT_RECORDS / 10 : EIGHT_RECORDS;

    const char* pcTemp = std::getenv("TMPDIR");
    std::string sTemplate = std::string(pcTemp != nullptr && *pcTemp != '\0' ? pcTemp : "/tmp") +
                            "/qarn-bench-merge-XXXXXX";
    if (mkdtemp(sTemplate.data()) == nullptr) {
        std::perror("mkdtemp");
        return 1;
    }
    const std::string sDirectory = sTemplate;
    SayLoad("at the start");

    bool bOk = true;
    std::uint32_t uSeed = FIRST_SEED;
    std::vector<std::string> pair;
    for (int i = 0; i < 2 && bOk; ++i) {
        pair.push_back(sDirectory + "/pair" + std::to_string(i) + "-05.xml");
        bOk = QarnWriteBulkDayFile(pair.back(), lPair, uSeed++);
    }
    std::vector<std::string> eight;
    for (int i = 0; i < EIGHT_FILES && bOk; ++i) {
        eight.push_back(sDirectory + "/eight" + std::to_string(i) + "-05.xml");
        bOk = QarnWriteBulkDayFile(eight.back(), lEight, uSeed++);
    }
    if (!bOk) {
        Say("the day files cannot be written into %s\n", sDirectory.c_str());
    }
    bOk = bOk && RunCase(bQuick ? "pair of 100k" : "pair of 1M", pair, nRounds);
    bOk = bOk && RunCase(bQuick ? "eight of 25k" : "eight of 250k", eight, nRounds);
    SayLoad("at the end");

    std::error_code ec;
    std::filesystem::remove_all(sDirectory, ec);
    return bOk && !g_bOutputFailed ? 0 : 1;
}
