// Open against a writer in the middle of an insertion: the shared lock makes it wait, so it
// never parses a half-inserted record, and it takes the new file if the old one was replaced.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "CQarn_Clock.h"
#include "CQarn_FileLock.h"
#include "CQarn_LogClient.h"
#include "QarnFileTime.h"
#include "QarnTestListener.h"
#include "ReaderFixture.h"

namespace {
// How many descriptors of this process are open on the file with this device and inode.
int DescriptorsOn(dev_t nDevice, ino_t nInode)
{
    int nCount = 0;
    for (const auto& rEntry : std::filesystem::directory_iterator("/proc/self/fd")) {
        struct stat st = {};
        if (::stat(rEntry.path().c_str(), &st) == 0 && st.st_dev == nDevice &&
            st.st_ino == nInode) {
            ++nCount;
        }
    }
    return nCount;
}

// Waits (boundedly) until the reader has the file open while this test holds its lock: from
// then on the reader can only be waiting for the lock (it polls for it, so the kernel lists
// no waiter). False if it never opens the file.
bool WaitUntilBlocked(int fd)
{
    struct stat st = {};
    if (::fstat(fd, &st) != 0) {
        return false;
    }
    for (int i = 0; i < 20000; ++i) {
        if (DescriptorsOn(st.st_dev, st.st_ino) >= 2) {  // this test's and the reader's
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

void WriteAt(int fd, const std::string& sBytes, off_t nOffset)
{
    ASSERT_EQ(::pwrite(fd, sBytes.data(), sBytes.size(), nOffset),
              static_cast<ssize_t>(sBytes.size()));
}

// Reads a file on its own thread, as a viewer would while the writer works.
class BackgroundRead
{
public:
    explicit BackgroundRead(const std::string& sPath)
        : m_thread([this, sPath] { m_result = ReadFile(m_parser, sPath); })
    {
    }
    ~BackgroundRead()
    {
        if (m_thread.joinable()) {
            m_thread.join();
        }
    }
    BackgroundRead(const BackgroundRead&) = delete;
    BackgroundRead& operator=(const BackgroundRead&) = delete;
    ReadResult Join()
    {
        m_thread.join();
        return m_result;
    }

private:
    CQarn_LogParser m_parser;
    ReadResult m_result;
    std::thread m_thread;
};
}  // namespace

using ReaderLockTest = ReaderTest;

TEST_F(ReaderLockTest, OpenWaitsForAnInsertionToEnd)
{
    const std::string sPath = WriteDayFile("day.xml", {RecordSpec().Id("1")});
    const std::string sBefore = ReadBytes(sPath);
    const std::string sRecord = OnDisk(RecordText(RecordSpec().Id("2").Body("second")) + "\n");
    const std::string sEnd = "</messages>";
    const off_t nInsert = static_cast<off_t>(sBefore.size() - sEnd.size());

    const int fd = ::open(sPath.c_str(), O_RDWR);
    ASSERT_GE(fd, 0);
    auto pLock = std::make_unique<CQarn_FileLock>(fd, CQarn_FileLock::EXCLUSIVE);
    ASSERT_TRUE(pLock->IsHeld());
    // Half the record is in, the end tag is gone: the file is not well-formed now.
    WriteAt(fd, sRecord.substr(0, sRecord.size() / 2), nInsert);

    BackgroundRead reader(sPath);
    const bool bBlocked = WaitUntilBlocked(fd);
    WriteAt(fd, sRecord.substr(sRecord.size() / 2) + sEnd,
            nInsert + static_cast<off_t>(sRecord.size() / 2));
    pLock.reset();
    ::close(fd);
    const ReadResult result = reader.Join();

    EXPECT_TRUE(bBlocked) << "Open did not wait for the writer's lock";
    ASSERT_EQ(result.nOpen, 0);
    ASSERT_EQ(result.records.size(), 2u);
    EXPECT_EQ(Text(result.records[1]), "second");
}

TEST_F(ReaderLockTest, OpenTakesTheFileThatReplacedTheOneItWaitedFor)
{
    // The monthly replacement: the writer deletes the old file and creates a new one while
    // holding the old file's lock.
    const std::string sPath = WriteDayFile("day.xml", {RecordSpec().Id("1").Body("last month")});
    const int fd = ::open(sPath.c_str(), O_RDWR);
    ASSERT_GE(fd, 0);
    auto pLock = std::make_unique<CQarn_FileLock>(fd, CQarn_FileLock::EXCLUSIVE);
    ASSERT_TRUE(pLock->IsHeld());

    BackgroundRead reader(sPath);
    const bool bBlocked = WaitUntilBlocked(fd);
    ASSERT_EQ(::unlink(sPath.c_str()), 0);
    WriteDayFile("day.xml", {RecordSpec().Id("2").Body("this month")});
    pLock.reset();
    ::close(fd);
    const ReadResult result = reader.Join();

    EXPECT_TRUE(bBlocked) << "Open did not wait for the writer's lock";
    ASSERT_EQ(result.nOpen, 0);
    ASSERT_EQ(result.records.size(), 1u);
    EXPECT_EQ(Text(result.records[0]), "this month");
}

TEST_F(ReaderLockTest, WriterWaitsOnlyForTheReadNotForTheParse)
{
    // The writer's own day file, large enough that its parse lasts far longer than one
    // insertion, and created this month so that the writer appends to it.
    constexpr int RECORDS = 100000;
    const std::vector<RecordSpec> records(RECORDS, RecordSpec().Body(std::string(120, 'r')));
    const std::string sPath = LogFile();
    WriteBytes(sPath, DayFileBytes(records));
    {
        const int fd = ::open(sPath.c_str(), O_RDONLY);
        ASSERT_GE(fd, 0);
        ASSERT_TRUE(QarnSetFileCreationTime(fd, CQarn_Clock::UtcToTime(YEAR, MONTH, 1)));
        ::close(fd);
    }
    // Held as a writer mid-insertion would hold it, so that the reader is sure to be waiting
    // for the file when the writer below asks for it.
    const int fd = ::open(sPath.c_str(), O_RDWR);
    ASSERT_GE(fd, 0);
    auto pLock = std::make_unique<CQarn_FileLock>(fd, CQarn_FileLock::EXCLUSIVE);
    ASSERT_TRUE(pLock->IsHeld());

    std::atomic<bool> bOpenReturned{false};
    int nOpen = -2;
    std::size_t nRead = 0;
    std::thread reader([&] {
        CQarn_LogParser parser;
        nOpen = parser.Open(sPath.c_str());
        bOpenReturned = true;
        LogElement st{};
        while (parser.GetLogElement(st) == 0) {
            ++nRead;
        }
    });
    const bool bBlocked = WaitUntilBlocked(fd);
    pLock.reset();
    ::close(fd);
    // The insertion waits for the reader's shared lock, which covers the read of the file
    // only: it is done while the parse of that copy still runs.
    CWriterClient client;
    EXPECT_EQ(client.Log("CWriter", "Run", 0x8000, 1, "while the reader parses"), 1);
    const bool bParseStillRunning = !bOpenReturned;
    reader.join();

    EXPECT_TRUE(bBlocked) << "the reader did not wait for the lock";
    EXPECT_TRUE(bParseStillRunning) << "the writer waited for the whole of Open";
    ASSERT_EQ(nOpen, 0);
    // The reader saw the file before or after the insertion, never half of it.
    EXPECT_TRUE(nRead == RECORDS || nRead == RECORDS + 1) << nRead;
    CQarn_LogParser after;
    EXPECT_EQ(ReadFile(after, sPath).records.size(), static_cast<std::size_t>(RECORDS + 1));
}

// ---------------------------------------------------------------------------------------------
// Another process that holds the file's lock too long: Open gives up after its wait

namespace {
// A child process that holds an exclusive lock on a file until it is told to let it go,
// optionally as the user nobody (the file and its directory must then be readable to all).
class CLockHolder
{
public:
    CLockHolder(const std::string& sPath, bool bAsNobody)
    {
        int pfdReady[2];
        int pfdRelease[2];
        if (::pipe2(pfdReady, O_CLOEXEC) != 0 || ::pipe2(pfdRelease, O_CLOEXEC) != 0) {
            ADD_FAILURE() << "pipe: " << std::strerror(errno);
            return;
        }
        m_pid = ::fork();
        if (m_pid == 0) {
            // Only async-signal-safe calls from here on: the parent has threads.
            ::close(pfdReady[0]);
            ::close(pfdRelease[1]);  // else the read below would never see the end
            char cState = 'L';
            if (bAsNobody && (::setgid(NOBODY) != 0 || ::setuid(NOBODY) != 0)) {
                cState = 'U';
            }
            const int fd = cState == 'L' ? ::open(sPath.c_str(), O_RDONLY) : -1;
            if (cState == 'L' && (fd < 0 || ::flock(fd, LOCK_EX) != 0)) {
                cState = 'O';
            }
            static_cast<void>(::write(pfdReady[1], &cState, 1));
            char c = 0;
            static_cast<void>(::read(pfdRelease[0], &c, 1));  // until told, or the parent ends
            ::_exit(0);
        }
        ::close(pfdReady[1]);
        ::close(pfdRelease[0]);
        m_fdRelease = pfdRelease[1];
        if (m_pid < 0) {
            ADD_FAILURE() << "fork: " << std::strerror(errno);
            ::close(pfdReady[0]);
            return;
        }
        if (::read(pfdReady[0], &m_cState, 1) != 1) {
            m_cState = '?';
        }
        ::close(pfdReady[0]);
    }
    ~CLockHolder() { Release(); }
    CLockHolder(const CLockHolder&) = delete;
    CLockHolder& operator=(const CLockHolder&) = delete;

    // 'L' when the child holds the lock; 'U' when it could not become nobody, 'O' when it could
    // not open or lock the file.
    char State() const { return m_cState; }
    // Lets the child end, and with it the lock.
    void Release()
    {
        if (m_fdRelease >= 0) {
            ::close(m_fdRelease);
            m_fdRelease = -1;
        }
        if (m_pid > 0) {
            int nStatus = 0;
            while (::waitpid(m_pid, &nStatus, 0) < 0 && errno == EINTR) {
            }
            m_pid = -1;
        }
    }

private:
    static constexpr uid_t NOBODY = 65534;
    pid_t m_pid = -1;
    int m_fdRelease = -1;
    char m_cState = '?';
};
}  // namespace

class ReaderLockWaitTest : public ReaderTest, public ::testing::WithParamInterface<bool>
{
};

TEST_P(ReaderLockWaitTest, OpenGivesUpAfterItsWaitAndReadsOnceTheLockIsGone)
{
    const bool bAsNobody = GetParam();
    if (bAsNobody && ::geteuid() != 0) {
        GTEST_SKIP() << "only root can become nobody";
    }
    const std::string sPath = WriteDayFile(
        "day.xml", {RecordSpec().Id("1").Body("one"), RecordSpec().Id("2").Body("two")});
    // Readable to nobody too.
    ASSERT_EQ(::chmod(m_sDirectory.c_str(), 0755), 0);
    ASSERT_EQ(::chmod(sPath.c_str(), 0644), 0);
    CQarn_TestWatchdog watchdog(60);  // an Open that waits without end fails the test
    CLockHolder holder(sPath, bAsNobody);
    if (holder.State() != 'L') {
        GTEST_SKIP() << "the child could not hold the lock (" << holder.State() << ")";
    }

    CQarn_LogParser parser;
    EXPECT_EQ(parser.GetLockWait(), QARN_PARSER_DEFAULT_LOCK_WAIT_MS);
    EXPECT_EQ(QARN_PARSER_DEFAULT_LOCK_WAIT_MS, 5000);
    parser.SetLockWait(200);
    EXPECT_EQ(parser.GetLockWait(), 200);
    const auto tStart = std::chrono::steady_clock::now();
    const int nOpen = parser.Open(sPath.c_str());
    const auto elapsed = std::chrono::steady_clock::now() - tStart;
    EXPECT_EQ(nOpen, 1002);
    EXPECT_EQ(std::string(parser.GetLastFailureText()),
              "Error parsing log file " + sPath + " : locked by another process.");
    // Only that it came back, not how fast: the bound is many times the wait.
    EXPECT_LT(elapsed, std::chrono::seconds(5));

    holder.Release();
    const ReadResult result = ReadFile(parser, sPath);
    ASSERT_EQ(result.nOpen, 0);
    ASSERT_EQ(result.records.size(), 2u);
    EXPECT_EQ(Text(result.records[1]), "two");
}

INSTANTIATE_TEST_SUITE_P(Holders, ReaderLockWaitTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& r) {
                             return std::string(r.param ? "as_nobody" : "as_this_user");
                         });

TEST_F(ReaderLockTest, NegativeLockWaitIsOneTry)
{
    CQarn_LogParser parser;
    parser.SetLockWait(-3);
    EXPECT_EQ(parser.GetLockWait(), 0);
    EXPECT_EQ(ReadFile(parser, FixturePath("two_records.xml")).records.size(), 2u);
}

// ---------------------------------------------------------------------------------------------
// A writer that appends without locking: Open reads the size it found, not what comes after

TEST_F(ReaderLockTest, OpenDoesNotChaseAWriterThatAppendsWithoutLocking)
{
    // Large enough that its read lasts a while (2 MB): the appender grows the file during it.
    std::vector<RecordSpec> records;
    for (int i = 0; i < 8000; ++i) {
        records.push_back(RecordSpec().Id(std::to_string(i)).Body(std::string(160, 'a')));
    }
    const std::string sPath = WriteDayFile("day.xml", records);
    // Zero bytes, sparse: no disk is used. 64 MB every 4 ms outgrows any read; a reader that
    // chased it would hold its lock for the whole 256 ms to the cap.
    constexpr off_t STEP = off_t{64} << 20;
    constexpr off_t CAP = off_t{4} << 30;  // the most the file ever grows by
    CQarn_TestWatchdog watchdog(120);
    std::atomic<bool> bStop{false};
    std::atomic<off_t> nGrown{0};
    std::thread appender([&] {
        const int fdGrow = ::open(sPath.c_str(), O_WRONLY | O_CLOEXEC);
        const int fdProbe = ::open(sPath.c_str(), O_RDONLY | O_CLOEXEC);
        struct stat st = {};
        if (fdGrow < 0 || fdProbe < 0 || ::fstat(fdGrow, &st) != 0) {
            ADD_FAILURE() << "the appender cannot open the file: " << std::strerror(errno);
            bStop = true;
        }
        // Whether someone else (the reader) holds a lock on the file; the probe never keeps it.
        const auto LockedByReader = [fdProbe] {
            if (::flock(fdProbe, LOCK_EX | LOCK_NB) == 0) {
                ::flock(fdProbe, LOCK_UN);
                return false;
            }
            return true;
        };
        while (!bStop && !LockedByReader()) {
            std::this_thread::yield();
        }
        // The reader has its lock, and has long taken the file's size when the growth starts;
        // it is still reading.
        std::this_thread::sleep_for(std::chrono::microseconds(100));
        while (!bStop && nGrown < CAP && LockedByReader() &&
               ::ftruncate(fdGrow, st.st_size + nGrown + STEP) == 0) {
            nGrown += STEP;
            std::this_thread::sleep_for(std::chrono::milliseconds(4));
        }
        for (int fd : {fdGrow, fdProbe}) {
            if (fd >= 0) {
                ::close(fd);
            }
        }
    });
    CQarn_LogParser parser;
    parser.SetWorkers(1);
    const ReadResult result = ReadFile(parser, sPath);
    const off_t nGrownWhenDone = nGrown;
    bStop = true;
    appender.join();

    // What was appended after the size was taken is not read: the file as it was then.
    ASSERT_EQ(result.nOpen, 0) << parser.GetLastFailureText();
    ASSERT_EQ(result.records.size(), records.size());
    EXPECT_EQ(result.records.back().lId, 7999);
    // The appender grows the file for as long as the reader holds its lock: only while it
    // reads what it found, had it not read on after it.
    EXPECT_LT(nGrownWhenDone, CAP / 2) << "Open read on while the file grew";
}
