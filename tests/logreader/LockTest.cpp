// Open against a writer in the middle of an insertion: the shared lock makes it wait, so it
// never parses a half-inserted record, and it takes the new file if the old one was replaced.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "CQarn_Clock.h"
#include "CQarn_FileLock.h"
#include "CQarn_LogClient.h"
#include "QarnFileTime.h"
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
