// The name of a held day file looked up under its lock, or before a lock that another process
// keeps, and the path composed once for the same settings and day.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "CQarn_LogWriter.h"
#include "DayFileFixture.h"

namespace {
const std::string FIRST = "<msg id=\"1\">\nfirst\n</msg>\n";
const std::string SECOND = "<msg id=\"2\">\nsecond\n</msg>\n";

std::vector<std::string> TextsOf(const std::string& sPath)
{
    std::vector<std::string> vTexts;
    for (const ParsedRecord& record : ParseDayFile(sPath)) {
        vTexts.push_back(record.sText);
    }
    return vTexts;
}
}  // namespace

using HeldNameTest = DayFileTest;

TEST_F(HeldNameTest, RenamedWhileAnotherProcessKeepsItsLockIsNotWaitedFor)
{
    // A short wait: were the held file's lock waited for, the record would end in ETIMEDOUT.
    WriteBytes(m_sConfigPath, "[General]\nlock wait ms=200\n");
    const std::string sDayFile = DayFile(5);
    const std::string sAside = m_sDirectory + "/aside.xml";
    ASSERT_EQ(theLogWriter.Write(0x8000, FIRST.c_str()), 0);
    // Another open file of the same file, as another process has it, keeps the lock.
    const int fd = open(sDayFile.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(flock(fd, LOCK_EX), 0);
    ASSERT_EQ(std::rename(sDayFile.c_str(), sAside.c_str()), 0);
    const std::string sAsideBefore = ReadBytes(sAside);
    EXPECT_EQ(theLogWriter.Write(0x8000, SECOND.c_str()), 0);
    EXPECT_EQ(close(fd), 0);
    EXPECT_EQ(TextsOf(sDayFile), std::vector<std::string>{"\nsecond\n"});
    EXPECT_EQ(ReadBytes(sAside), sAsideBefore);
}

TEST_F(HeldNameTest, LockKeptByAnotherProcessOnTheFileAtTheNameIsWaitedForAndGivesUp)
{
    WriteBytes(m_sConfigPath, "[General]\nlock wait ms=50\n");
    const std::string sDayFile = DayFile(5);
    ASSERT_EQ(theLogWriter.Write(0x8000, FIRST.c_str()), 0);
    const int fd = open(sDayFile.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(flock(fd, LOCK_EX), 0);
    const std::string sBefore = ReadBytes(sDayFile);
    EXPECT_EQ(theLogWriter.Write(0x8000, SECOND.c_str()), ETIMEDOUT);
    EXPECT_EQ(ReadBytes(sDayFile), sBefore);
    EXPECT_EQ(close(fd), 0);
    // The lock gone, the same held file takes the next record.
    EXPECT_EQ(theLogWriter.Write(0x8000, SECOND.c_str()), 0);
    EXPECT_EQ(TextsOf(sDayFile), (std::vector<std::string>{"\nfirst\n", "\nsecond\n"}));
}

TEST_F(HeldNameTest, AnotherNameBetweenRecordsComposesItsOwnPath)
{
    const std::string sName = m_sName;
    ASSERT_EQ(theLogWriter.Write(0x8000, FIRST.c_str()), 0);
    ASSERT_EQ(theLogWriter.SetName((sName + "-other").c_str()), 0);
    ASSERT_EQ(theLogWriter.Write(0x8000, SECOND.c_str()), 0);
    EXPECT_EQ(std::string(theLogWriter.GetPath()), m_sDirectory + "/" + sName + "-other-05.xml");
    ASSERT_EQ(theLogWriter.SetName(sName.c_str()), 0);
    ASSERT_EQ(theLogWriter.Write(0x8000, SECOND.c_str()), 0);
    EXPECT_EQ(std::string(theLogWriter.GetPath()), DayFile(5));
    EXPECT_EQ(TextsOf(DayFile(5)), (std::vector<std::string>{"\nfirst\n", "\nsecond\n"}));
    EXPECT_EQ(TextsOf(m_sDirectory + "/" + sName + "-other-05.xml"),
              std::vector<std::string>{"\nsecond\n"});
}
