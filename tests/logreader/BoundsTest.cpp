// The bounds of Open: a header too large to repeat in every piece, files whose size says
// nothing of what a read would give, and files too large for the process.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "QarnTestListener.h"
#include "ReaderFixture.h"

namespace {
// A refusal takes microseconds; a read without end never returns.
constexpr unsigned WATCHDOG_SECONDS = 60;

// The text after "Error parsing log file <name> : " of the parser's last failure.
std::string Detail(const CQarn_LogParser& rParser, const std::string& sName)
{
    const std::string sText = rParser.GetLastFailureText();
    const std::string sPrefix = "Error parsing log file " + sName + " : ";
    return sText.rfind(sPrefix, 0) == 0 ? sText.substr(sPrefix.size()) : "(" + sText + ")";
}
}  // namespace

using ReaderBoundsTest = ReaderTest;

TEST_F(ReaderBoundsTest, LargeHeaderIsParsedSequentially)
{
    // 4 MB of comment before the root: every piece would scan it again.
    std::vector<RecordSpec> records;
    for (int i = 0; i < 2000; ++i) {
        records.push_back(RecordSpec().Id(std::to_string(i)).Body("record " + std::to_string(i)));
    }
    std::string sBytes = DayFileBytes(records);
    const std::size_t nRoot = sBytes.find("<messages>");
    ASSERT_NE(nRoot, std::string::npos);
    sBytes.insert(nRoot, "<!--" + std::string(std::size_t{4} << 20, 'c') + "-->\r\n");
    const std::string sPath = TempPath("header-05.xml");
    WriteBytes(sPath, sBytes);

    CQarn_LogParser sequential;
    sequential.SetWorkers(1);
    const ReadResult expected = ReadFile(sequential, sPath);
    ASSERT_EQ(expected.records.size(), records.size());

    CQarn_LogParser parser;
    parser.SetWorkers(8);
    const ReadResult result = ReadFile(parser, sPath);
    EXPECT_EQ(parser.GetLastParse().nPieces, 0);
    EXPECT_FALSE(parser.GetLastParse().bSplitUsed);
    ASSERT_EQ(result.records.size(), expected.records.size());
    for (std::size_t i = 0; i < result.records.size(); ++i) {
        ASSERT_EQ(std::memcmp(&result.records[i], &expected.records[i], sizeof(LogElement)), 0)
            << "record " << i;
    }
}

TEST_F(ReaderBoundsTest, HeaderJustUnderTheBoundStillSplits)
{
    std::vector<RecordSpec> records(64, RecordSpec().Body("text"));
    std::string sBytes = DayFileBytes(records);
    const std::size_t nRoot = sBytes.find("<messages>");
    // The header ends 1 KB before the bound.
    const std::size_t nComment = 63 * 1024 - nRoot - std::string("<messages>").size() - 9;
    sBytes.insert(nRoot, "<!--" + std::string(nComment, 'c') + "-->\r\n");
    const std::string sPath = TempPath("header-05.xml");
    WriteBytes(sPath, sBytes);
    CQarn_LogParser parser;
    parser.SetWorkers(4);
    EXPECT_EQ(ReadFile(parser, sPath).records.size(), records.size());
    EXPECT_TRUE(parser.GetLastParse().bSplitUsed);
}

TEST_F(ReaderBoundsTest, FileWhoseSizeSaysZeroReadsAsEmpty)
{
    // Regular, of size 0, and endless to read: /proc/self/pagemap, reached by a symlink.
    const std::string sLink = TempPath("pagemap-05.xml");
    ASSERT_EQ(::symlink("/proc/self/pagemap", sLink.c_str()), 0) << std::strerror(errno);
    const std::string sEmpty = TempPath("empty-05.xml");
    WriteBytes(sEmpty, "");
    CQarn_LogParser parser;
    ASSERT_EQ(parser.Open(sEmpty.c_str()), 1002);
    const std::string sEmptyDetail = Detail(parser, sEmpty);

    CQarn_TestWatchdog watchdog(WATCHDOG_SECONDS);
    for (int nWorkers : {1, 8}) {
        parser.SetWorkers(nWorkers);
        EXPECT_EQ(parser.Open(sLink.c_str()), 1002);
        EXPECT_EQ(Detail(parser, sLink), sEmptyDetail);
    }
}

TEST_F(ReaderBoundsTest, FileLargerThanTheProcessCanHoldIsRefusedBeforeItIsRead)
{
    // A terabyte of hole: no disk used, and far more than this process may take.
    constexpr std::uint64_t TERABYTE = std::uint64_t{1} << 40;
    const std::string sPath = TempPath("sparse-05.xml");
    const int fd = ::open(sPath.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0) << std::strerror(errno);
    const bool bSized = ::ftruncate(fd, static_cast<off_t>(TERABYTE)) == 0;
    const int nError = errno;
    ::close(fd);
    if (!bSized) {
        GTEST_SKIP() << "the file system holds no file of 1 TB: " << std::strerror(nError);
    }
    CQarn_TestWatchdog watchdog(WATCHDOG_SECONDS);
    for (int nWorkers : {1, 8}) {
        CQarn_LogParser parser;
        parser.SetWorkers(nWorkers);
        EXPECT_EQ(parser.Open(sPath.c_str()), 1002);
        EXPECT_EQ(Detail(parser, sPath), "too large to read: 1099511627776 bytes.");
        LogElement st{};
        EXPECT_EQ(parser.GetLogElement(st), 1003);
    }
}
