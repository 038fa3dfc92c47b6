// Many threads and two processes writing one day file: every record arrives exactly once.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "CQarn_Clock.h"
#include "CQarn_LogClient.h"
#include "CQarn_LogWriter.h"
#include "DayFileFixture.h"
#include "QarnFileTime.h"

namespace {
class CWorker : public CQarn_LogClient
{
public:
    int GetMessageTemplate(int, char* pcMsgTemplate) override
    {
        std::snprintf(pcMsgTemplate, QARN_MSG_SIZE, "%s", "worker %d record %d\nsecond line");
        return 0;
    }
};

// The (worker, record) pairs found in a day file; fails the test on duplicates.
std::set<std::pair<int, int>> RecordsOf(const std::string& sPath, std::size_t* pnTotal)
{
    std::set<std::pair<int, int>> seen;
    const auto records = ParseDayFile(sPath);
    *pnTotal = records.size();
    for (const auto& record : records) {
        int nWorker = -1;
        int nRecord = -1;
        EXPECT_EQ(std::sscanf(record.sText.c_str(), "\nworker %d record %d", &nWorker, &nRecord),
                  2);
        EXPECT_TRUE(seen.insert({nWorker, nRecord}).second)
            << "duplicate " << nWorker << "/" << nRecord;
    }
    return seen;
}
}  // namespace

using ConcurrencyTest = DayFileTest;

TEST_F(ConcurrencyTest, SixteenThreadsWithSeveralClients)
{
    constexpr int THREADS = 16;
    constexpr int RECORDS = 60;
    SetDebugLevel(5);
    CWorker aClients[4];
    std::vector<std::thread> threads;
    for (int t = 0; t < THREADS; ++t) {
        threads.emplace_back([&aClients, t] {
            for (int r = 0; r < RECORDS; ++r) {
                aClients[t % 4].Log("CWorker", "Run", 0xA001, 1, t, r);
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    for (bool bDebug : {false, true}) {
        std::size_t nTotal = 0;
        EXPECT_EQ(RecordsOf(DayFile(5, bDebug), &nTotal).size(),
                  static_cast<std::size_t>(THREADS * RECORDS));
        EXPECT_EQ(nTotal, static_cast<std::size_t>(THREADS * RECORDS));
    }
}

TEST_F(ConcurrencyTest, TwoProcessesLoseNothing)
{
    constexpr int RECORDS = 300;
    std::vector<pid_t> children;
    for (int nProcess = 0; nProcess < 2; ++nProcess) {
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            CWorker client;
            for (int r = 0; r < RECORDS; ++r) {
                client.Log("CWorker", "Run", 0x8000, 1, nProcess, r);
            }
            _exit(0);
        }
        children.push_back(pid);
    }
    for (pid_t pid : children) {
        int nStatus = 0;
        ASSERT_EQ(waitpid(pid, &nStatus, 0), pid);
        EXPECT_TRUE(WIFEXITED(nStatus) && WEXITSTATUS(nStatus) == 0);
    }
    std::size_t nTotal = 0;
    EXPECT_EQ(RecordsOf(DayFile(5), &nTotal).size(), 2u * RECORDS);
    EXPECT_EQ(nTotal, 2u * RECORDS);
}

TEST_F(ConcurrencyTest, FirstWritesRacingCreateOneLock)
{
    // A fresh writer of its own: its lock is created by whichever thread comes first.
    CQarn_LogWriter writer;
    writer.SetDirectory(m_sDirectory.c_str());
    writer.SetName("race");
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&writer] {
            writer.Write(0x8000,
                         "<msg timestamp=\"t\" class=\"C\" method=\"M\" threadid=\"1\" "
                         "type=\"32768\" id=\"1\">\nrace\n</msg>\n");
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(ParseDayFile(m_sDirectory + "/race-05.xml").size(), 8u);
}

TEST_F(ConcurrencyTest, SymlinkPlantedDuringTheMonthlyReplacementIsNeverFollowed)
{
    // Another local user keeps planting a symlink to a file of root's under the day file's
    // name, while every write replaces the file of the month before.
    const std::string sVictim = m_sDirectory + "/victim.xml";
    const std::string sVictimBytes = std::string(QARN_XML_HEAD).substr(0, 57) + "</messages>";
    WriteBytes(sVictim, sVictimBytes);
    // Made in March like a day file, so a writer that follows the link would append to it.
    const int fdVictim = open(sVictim.c_str(), O_RDONLY);
    ASSERT_GE(fdVictim, 0);
    ASSERT_TRUE(QarnSetFileCreationTime(fdVictim, CQarn_Clock::UtcToTime(2004, 3, 5)));
    close(fdVictim);
    const std::string sDayFile = DayFile(5);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        for (;;) {
            static_cast<void>(symlink(sVictim.c_str(), sDayFile.c_str()));
        }
    }
    int nRefused = 0;
    for (int n = 0; n < 400; ++n) {
        CQarn_Clock::SetFixedUtc(2004, 3 + n % 2, 5);
        const int nResult = theLogWriter.AppendRecord(
            "<msg timestamp=\"t\" class=\"C\" method=\"M\" threadid=\"1\" type=\"32768\" "
            "id=\"1\">\nraced\n</msg>\n",
            0);
        struct stat st = {};
        if (lstat(sDayFile.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
            EXPECT_TRUE(nResult == ELOOP || nResult == EAGAIN) << nResult;
            ++nRefused;
            static_cast<void>(unlink(sDayFile.c_str()));
        }
    }
    kill(pid, SIGKILL);
    int nStatus = 0;
    waitpid(pid, &nStatus, 0);
    EXPECT_EQ(ReadBytes(sVictim), sVictimBytes);
    RecordProperty("refused", nRefused);
}

TEST_F(ConcurrencyTest, DayFileRenamedAwayWhileThreadsWriteLosesNothing)
{
    // Each rename puts the file that the writer holds open under another name; the records that
    // follow go into a new file at the day file's name, which is renamed away in turn. Every
    // record is in exactly one of the files.
    constexpr int THREADS = 8;
    constexpr int RECORDS = 100;
    CWorker aClients[THREADS];
    std::atomic<int> nRunning{THREADS};
    std::vector<std::thread> threads;
    for (int t = 0; t < THREADS; ++t) {
        threads.emplace_back([&aClients, &nRunning, t] {
            for (int r = 0; r < RECORDS; ++r) {
                aClients[t].Log("CWorker", "Run", 0x8000, 1, t, r);
            }
            nRunning.fetch_sub(1);
        });
    }
    std::vector<std::string> vFiles;
    while (nRunning.load() > 0) {
        const std::string sAside = m_sDirectory + "/aside-" + std::to_string(vFiles.size());
        if (std::rename(DayFile(5).c_str(), sAside.c_str()) == 0) {
            vFiles.push_back(sAside);
        }
        std::this_thread::yield();
    }
    for (auto& thread : threads) {
        thread.join();
    }
    if (FileExists(DayFile(5))) {
        vFiles.push_back(DayFile(5));
    }
    std::set<std::pair<int, int>> all;
    std::size_t nAll = 0;
    for (const std::string& sFile : vFiles) {
        std::size_t nTotal = 0;
        for (const auto& record : RecordsOf(sFile, &nTotal)) {
            EXPECT_TRUE(all.insert(record).second)
                << "twice: " << record.first << "/" << record.second;
        }
        nAll += nTotal;
    }
    EXPECT_EQ(all.size(), static_cast<std::size_t>(THREADS * RECORDS));
    EXPECT_EQ(nAll, static_cast<std::size_t>(THREADS * RECORDS));
    // A writer that went on writing into the file renamed away would leave no second file.
    EXPECT_GE(vFiles.size(), 2u);
    RecordProperty("files", static_cast<int>(vFiles.size()));
}
