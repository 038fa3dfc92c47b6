// CQarn_LogWriter: file bytes, routing by type word and debug level, monthly reuse, paths.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "CQarn_Clock.h"
#include "CQarn_LogWriter.h"
#include "DayFileFixture.h"

namespace {
// Drives theLogWriter and compares the day files it leaves, byte for byte where the layout
// matters. The type word of a record and the debug level from the configuration file decide
// whether it reaches the customer file, the debug file, both or neither. Tests change the clock,
// the configuration, the directory or the name between writes, because the writer must act on what
// is in force at the moment of the write. Routing and monthly reuse are checked from tables of
// cases.
const std::string HEAD_ON_DISK =
    "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\r\n<messages>\r\n";
// Records are given with bare LF line ends; OnDisk turns them into the CR LF form expected in the
// file.
const std::string RECORD_1 = "<msg id=\"1\">\nfirst\n</msg>\n";
const std::string RECORD_2 = "<msg id=\"2\">\nsecond\nline\n</msg>\n";
}  // namespace

using WriterTest = DayFileTest;

// The skeleton has two line ends, and each grows by one byte on disk: 66 + 2 = 68. The part up to
// the first record takes 57 bytes and the end tag 11.
TEST_F(WriterTest, SkeletonIs66CharactersAnd68BytesOnDisk)
{
    EXPECT_EQ(std::string(QARN_XML_HEAD).size(), QARN_XML_HEAD_LENGTH);
    EXPECT_EQ(OnDisk(QARN_XML_HEAD).size(), QARN_XML_HEAD_DISK_SIZE);
    EXPECT_EQ(OnDisk(QARN_XML_HEAD), HEAD_ON_DISK + "</messages>");
}

TEST_F(WriterTest, FileBytesAfterOneAndTwoRecords)
{
    theLogWriter.Write(QARN_MSG_CUSTOMER, RECORD_1.c_str());
    EXPECT_EQ(ReadBytes(DayFile(5)), HEAD_ON_DISK + OnDisk(RECORD_1) + "\r\n</messages>");
    theLogWriter.Write(QARN_MSG_CUSTOMER, RECORD_2.c_str());
    // The second record takes the place of the old end tag, and the line end before that tag
    // stays. That is why an empty line separates the two records.
    EXPECT_EQ(ReadBytes(DayFile(5)),
              HEAD_ON_DISK + OnDisk(RECORD_1) + "\r\n" + OnDisk(RECORD_2) + "\r\n</messages>");
}

// Only a bare LF gains a CR. A CR LF pair that was translated again would come out as CR CR LF.
TEST_F(WriterTest, LineEndsAlreadyWrittenAsCrLfStayOneLineEnd)
{
    const std::string sRecord = "<msg id=\"3\">\r\ntwo\r\nlines\n</msg>\n";
    ASSERT_EQ(theLogWriter.Write(QARN_MSG_CUSTOMER, sRecord.c_str()), 0);
    EXPECT_EQ(ReadBytes(DayFile(5)),
              HEAD_ON_DISK + "<msg id=\"3\">\r\ntwo\r\nlines\r\n</msg>\r\n\r\n</messages>");
}

// The two writes are one second apart but cross midnight at the end of a month, so the file name
// goes from day 31 to day 1. GetPath then gives the path of the latest write.
TEST_F(WriterTest, DayOfTheFileNameIsTheUtcDayOfTheMonth)
{
    CQarn_Clock::SetFixedUtc(2004, 3, 31, 23, 59, 59);
    theLogWriter.Write(QARN_MSG_CUSTOMER, RECORD_1.c_str());
    EXPECT_TRUE(FileExists(DayFile(31)));
    CQarn_Clock::SetFixedUtc(2004, 4, 1, 0, 0, 0);
    theLogWriter.Write(QARN_MSG_CUSTOMER, RECORD_1.c_str());
    EXPECT_TRUE(FileExists(DayFile(1)));
    EXPECT_STREQ(theLogWriter.GetPath(), DayFile(1).c_str());
}

// Which files a record reaches for a debug level (-1: no configuration file at all).
struct RoutingCase
{
    const char* name;
    // Bits of the type word as the table uses them: 0x8000 customer, 0x4000 error, 0x2000
    // information, 0x1000 warning. For information the low digit is its detail level, so 0xA005 is
    // a customer record with information of level 5.
    int lType;
    int nDebugLevel;
    bool bCustomer;
    bool bDebug;
    // GoogleTest finds this function by argument-dependent lookup and shows the name of the case
    // in its messages.
    friend void PrintTo(const RoutingCase& c, std::ostream* os) { *os << c.name; }
};

class RoutingTest : public DayFileTest, public ::testing::WithParamInterface<RoutingCase>
{
};

TEST_P(RoutingTest, ReachesTheFilesOfItsTypeWordAndLevel)
{
    const RoutingCase& c = GetParam();
    if (c.nDebugLevel == -1) {
        RemoveConfig();
    } else {
        SetDebugLevel(c.nDebugLevel);
    }
    // The result is 0 even for a record that no file takes, such as one with type word 0.
    EXPECT_EQ(theLogWriter.Write(c.lType, RECORD_1.c_str()), 0);
    EXPECT_EQ(FileExists(DayFile(5, false)), c.bCustomer);
    EXPECT_EQ(FileExists(DayFile(5, true)), c.bDebug);
}

// Information reaches the debug file when its digit does not exceed the level: at level 3, 0x2003
// is written and 0x2004 is not. Errors and warnings need just a level of 0 or more. The customer
// file does not depend on the level, so 0xA004 at level 3 reaches that file alone.
INSTANTIATE_TEST_SUITE_P(
    Table, RoutingTest,
    ::testing::Values(RoutingCase{"zero_word_goes_nowhere", 0, 5, false, false},
                      RoutingCase{"customer_no_config", 0x8000, -1, true, false},
                      RoutingCase{"customer_level0", 0x8000, 0, true, true},
                      RoutingCase{"customer_error_no_config", 0xC000, -1, true, false},
                      RoutingCase{"customer_error_level0", 0xC000, 0, true, true},
                      RoutingCase{"error_no_config", 0x4000, -1, false, false},
                      RoutingCase{"error_level0", 0x4000, 0, false, true},
                      RoutingCase{"warning_no_config", 0x1000, -1, false, false},
                      RoutingCase{"warning_level0", 0x1000, 0, false, true},
                      RoutingCase{"info_warning_level0", 0x3000, 0, false, true},
                      RoutingCase{"info_warning_no_config", 0x3000, -1, false, false},
                      RoutingCase{"info0_level0", 0x2000, 0, false, true},
                      RoutingCase{"info1_level0", 0x2001, 0, false, false},
                      RoutingCase{"info3_level3", 0x2003, 3, false, true},
                      RoutingCase{"info4_level3", 0x2004, 3, false, false},
                      RoutingCase{"info5_level3", 0x2005, 3, false, false},
                      RoutingCase{"info5_level5", 0x2005, 5, false, true},
                      RoutingCase{"info0_no_config", 0x2000, -1, false, false},
                      RoutingCase{"customer_info2_level3", 0xA002, 3, true, true},
                      RoutingCase{"customer_info4_level3", 0xA004, 3, true, false},
                      RoutingCase{"customer_info5_level5", 0xA005, 5, true, true},
                      RoutingCase{"customer_info5_no_config", 0xA005, -1, true, false},
                      RoutingCase{"negative_level_in_file", 0x4000, -3, false, false}),
    [](const auto& row) { return std::string(row.param.name); });

// The first write is dropped because 3 exceeds level 0. After the change the same record passes
// without any restart, and the count of 1 shows that the dropped one was not kept for later.
TEST_F(WriterTest, ConfigurationIsReadAgainForEveryRecord)
{
    SetDebugLevel(0);
    theLogWriter.Write(0x2003, RECORD_1.c_str());
    EXPECT_FALSE(FileExists(DayFile(5, true)));
    SetDebugLevel(3);
    theLogWriter.Write(0x2003, RECORD_1.c_str());
    EXPECT_EQ(CountRecords(ReadBytes(DayFile(5, true))), 1);
    EXPECT_EQ(theLogWriter.GetDebugLevel(), 3);
}

TEST_F(WriterTest, ConfigurationSectionAndKeyIgnoreCase)
{
    // The level 0 in the other section comes first and must not count: with it, information of
    // level 4 would be dropped and no debug file would appear.
    WriteBytes(m_sConfigPath, "; comment\n[other]\ndebug level=0\n[GENERAL]\nDebug Level = 4\n");
    theLogWriter.Write(0x2004, RECORD_1.c_str());
    EXPECT_TRUE(FileExists(DayFile(5, true)));
    // Without a general section the level falls back to -1. Neither the 5 in the other section nor
    // the 4 read before may remain.
    WriteBytes(m_sConfigPath, "[other]\ndebug level=5\n");
    theLogWriter.Write(0x4000, RECORD_1.c_str());
    EXPECT_EQ(theLogWriter.GetDebugLevel(), -1);
}

TEST_F(WriterTest, CustomerAndDebugFilesGetTheSameText)
{
    SetDebugLevel(0);
    theLogWriter.Write(0xC000, RECORD_2.c_str());
    EXPECT_EQ(ReadBytes(DayFile(5, false)), ReadBytes(DayFile(5, true)));
}

// Monthly reuse: the file of a day serves the month in which it was created.
struct ReuseCase
{
    const char* name;
    int nCreatedYear, nCreatedMonth;
    int nWrittenYear, nWrittenMonth;
    // 2 when the second write appended to the file, 1 when it replaced the file.
    int nRecordsAfter;
    friend void PrintTo(const ReuseCase& c, std::ostream* os) { *os << c.name; }
};

class MonthlyReuseTest : public DayFileTest, public ::testing::WithParamInterface<ReuseCase>
{
};

TEST_P(MonthlyReuseTest, ReplacedOnlyInAnotherMonth)
{
    const ReuseCase& c = GetParam();
    CQarn_Clock::SetFixedUtc(c.nCreatedYear, c.nCreatedMonth, 5);
    theLogWriter.Write(QARN_MSG_CUSTOMER, RECORD_1.c_str());
    CQarn_Clock::SetFixedUtc(c.nWrittenYear, c.nWrittenMonth, 5);
    theLogWriter.Write(QARN_MSG_CUSTOMER, RECORD_2.c_str());
    const std::string sBytes = ReadBytes(DayFile(5));
    EXPECT_EQ(CountRecords(sBytes), c.nRecordsAfter);
    EXPECT_NE(sBytes.find("second"), std::string::npos);
    // A replaced file records its new creation time, so the next write appends.
    theLogWriter.Write(QARN_MSG_CUSTOMER, RECORD_1.c_str());
    // After a replacement the count goes from 1 to 2. Had the file kept its old creation month,
    // this write would replace it again and the count would stay at 1.
    EXPECT_EQ(CountRecords(ReadBytes(DayFile(5))), c.nRecordsAfter + 1);
}

// Only the number of the month decides, not the year: a file from March 2003 is still appended to
// in March 2004.
INSTANTIATE_TEST_SUITE_P(
    Months, MonthlyReuseTest,
    ::testing::Values(ReuseCase{"same_month_appends", 2004, 3, 2004, 3, 2},
                      ReuseCase{"march_then_april_replaces", 2004, 3, 2004, 4, 1},
                      ReuseCase{"march_a_year_earlier_appends", 2003, 3, 2004, 3, 2},
                      ReuseCase{"december_then_january_replaces", 2003, 12, 2004, 1, 1}),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(WriterTest, CreatesEveryMissingDirectoryLevel)
{
    const std::string sDeep = m_sDirectory + "/a/b/c";
    ASSERT_EQ(theLogWriter.SetDirectory(sDeep.c_str()), 0);
    theLogWriter.Write(QARN_MSG_CUSTOMER, RECORD_1.c_str());
    EXPECT_TRUE(FileExists(sDeep + "/" + m_sName + "-05.xml"));
    // The same works for a directory given with a slash at its end, and for a change of directory
    // between two writes.
    ASSERT_EQ(theLogWriter.SetDirectory((m_sDirectory + "/x/y/").c_str()), 0);
    theLogWriter.Write(QARN_MSG_CUSTOMER, RECORD_1.c_str());
    EXPECT_TRUE(FileExists(m_sDirectory + "/x/y/" + m_sName + "-05.xml"));
}

TEST_F(WriterTest, UnsetDirectoryOrNameWritesNothing)
{
    theLogWriter.SetDirectory("");
    EXPECT_EQ(theLogWriter.AppendRecord(RECORD_1.c_str(), 0), CQarn_LogWriter::EMPTY_DIRECTORY);
    theLogWriter.SetDirectory(m_sDirectory.c_str());
    theLogWriter.SetName("");
    EXPECT_EQ(theLogWriter.AppendRecord(RECORD_1.c_str(), 0), CQarn_LogWriter::EMPTY_NAME);
    // AppendRecord reports the missing name, but Write returns 0 for the same state.
    EXPECT_EQ(theLogWriter.Write(QARN_MSG_CUSTOMER, RECORD_1.c_str()), 0);
    EXPECT_TRUE(std::filesystem::is_empty(m_sDirectory));
}

// A name of 254 characters is accepted and one of 255 is refused, which leaves the earlier setting
// in force.
TEST_F(WriterTest, TextsBeyondTheirFieldsAreRefused)
{
    const std::string s254(254, 'n');
    const std::string s255(255, 'n');
    EXPECT_EQ(theLogWriter.SetName(s255.c_str()), ENAMETOOLONG);
    EXPECT_EQ(theLogWriter.SetDirectory(s255.c_str()), ENAMETOOLONG);
    // The refused settings are left as they were.
    EXPECT_EQ(theLogWriter.AppendRecord(RECORD_1.c_str(), 0), 0);
    // Each setting fits alone, but the composed path does not.
    ASSERT_EQ(theLogWriter.SetName(s254.c_str()), 0);
    // The name and "-05.xml" alone make 254 + 7 = 261 characters, too many before the directory is
    // even added. The path is then left empty, not cut short.
    EXPECT_EQ(theLogWriter.BuildFilePath(0), ENAMETOOLONG);
    EXPECT_STREQ(theLogWriter.GetPath(), "");
    // The configuration path beside the executable does not fit its 260 bytes either.
    EXPECT_EQ(theLogWriter.LoadDebugLevel(), ENAMETOOLONG);
    EXPECT_EQ(theLogWriter.GetDebugLevel(), -1);
}

TEST_F(WriterTest, UnwritableDirectoryGivesTheSystemErrorNumber)
{
    // Permission bits do not stop root, so the write would succeed there and the expected error
    // would not come.
    if (geteuid() == 0) {
        GTEST_SKIP() << "root writes everywhere";
    }
    ASSERT_EQ(chmod(m_sDirectory.c_str(), 0500), 0);
    EXPECT_EQ(theLogWriter.AppendRecord(RECORD_1.c_str(), 0), EACCES);
    // The owner needs write permission again before any entry of this directory can be removed.
    chmod(m_sDirectory.c_str(), 0700);
}

TEST_F(WriterTest, PathIsAFileNotADirectory)
{
    WriteBytes(m_sDirectory + "/plain", "x");
    ASSERT_EQ(theLogWriter.SetDirectory((m_sDirectory + "/plain").c_str()), 0);
    EXPECT_EQ(theLogWriter.AppendRecord(RECORD_1.c_str(), 0), ENOTDIR);
}
