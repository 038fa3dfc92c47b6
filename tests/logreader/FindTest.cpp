// Find: the day file of a day, by its name and by the month of its creation.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "CQarn_Clock.h"
#include "QarnFileTime.h"
#include "ReaderFixture.h"

// Rows of cases print by their names, wherever they are declared in this file.
using qarn_test::operator<<;

namespace {
using qarn_test::operator<<;

// Find takes a bare pointer with no length, so this must match the room it assumes: up to 259
// characters and the terminator.
constexpr std::size_t PATH_SIZE = 260;

// A path buffer that is not clear to begin with, so that clearing shows.
struct PathBuffer
{
    PathBuffer() { std::memset(pc, 'x', sizeof pc); }
    // Looks at the whole buffer, not just the first byte. A lone terminator at the front would
    // leave the other 259 bytes at 'x' and count as not cleared.
    bool IsAllZero() const
    {
        for (char c : pc) {
            if (c != '\0') {
                return false;
            }
        }
        return true;
    }
    char pc[PATH_SIZE];
};
}  // namespace

// Files are made in the test's own directory with a chosen creation time, because Find judges a
// file by its name and by that time. The tests then compare the result code and the path buffer.
class FindTest : public ReaderTest
{
protected:
    // A day file of this test's name for nDay, created at the given UTC date.
    std::string MakeDayFile(int nDay, int nYear, int nMonth, int nCreatedDay = 1,
                            bool bDebug = false)
    {
        char pcName[64];
        // The day is padded to two digits: 5 gives "app-05.xml", or "app-05-d.xml" with bDebug.
        EXPECT_GT(std::snprintf(pcName, sizeof pcName, "app-%02d%s.xml", nDay, bDebug ? "-d" : ""),
                  0);
        std::string sPath = TempPath(pcName);
        WriteBytes(sPath, DayFileBytes({}));
        const int fd = ::open(sPath.c_str(), O_RDONLY);
        EXPECT_GE(fd, 0);
        // Without this the file would carry the real date of the test run, and Find would compare
        // that with the fixed clock. nCreatedDay defaults to 1 whatever nDay is, so the month
        // decides the outcome.
        EXPECT_TRUE(
            QarnSetFileCreationTime(fd, CQarn_Clock::UtcToTime(nYear, nMonth, nCreatedDay)));
        ::close(fd);
        return sPath;
    }
    int Find(int nDay, PathBuffer& rPath, unsigned char bDebug = 0)
    {
        return m_parser.Find(m_sDirectory.c_str(), "app", static_cast<short>(nDay), rPath.pc,
                             bDebug);
    }
    CQarn_LogParser m_parser;
};

// ---------------------------------------------------------------------------------------------
// Which file of a day belongs to the current month

struct MonthCase
{
    const char* name;
    int nYear, nMonth, nToday;  // now
    int nDay;                   // the day asked for
    int nCreatedYear, nCreatedMonth;
    // 0 when the file is accepted, -1000 when it counts as missing although it exists.
    int nResult;
};

class FindMonthTest : public FindTest, public ::testing::WithParamInterface<MonthCase>
{
};

// A day up to today's belongs to this month, a later one to the month before. On 10 March, day 5
// must come from March and day 20 from February.
TEST_P(FindMonthTest, AcceptsOnlyTheFileOfTheLatestOccurrenceOfTheDay)
{
    const MonthCase& r = GetParam();
    // The clock must be set before Find runs, since both the day and the month of "now" decide
    // which creation month is accepted.
    CQarn_Clock::SetFixedUtc(r.nYear, r.nMonth, r.nToday, 0, 30);
    const std::string sPath = MakeDayFile(r.nDay, r.nCreatedYear, r.nCreatedMonth);
    PathBuffer path;
    EXPECT_EQ(Find(r.nDay, path), r.nResult);
    if (r.nResult == 0) {
        EXPECT_EQ(std::string(path.pc), sPath);
    } else {
        EXPECT_TRUE(path.IsAllZero());
    }
}

// The cases cover both sides of today and today itself. In January a later day must come from
// December, so the month wraps from 1 to 12. The year is not compared: a file of March 2001 passes
// in March 2004. Days 0 and 32 follow the same comparison, 0 as earlier than today and 32 as
// later.
INSTANTIATE_TEST_SUITE_P(
    Months, FindMonthTest,
    ::testing::Values(
        MonthCase{"on_10th_day_5_created_this_month", 2004, 3, 10, 5, 2004, 3, 0},
        MonthCase{"on_10th_day_5_created_last_month", 2004, 3, 10, 5, 2004, 2, -1000},
        MonthCase{"on_10th_day_20_created_last_month", 2004, 3, 10, 20, 2004, 2, 0},
        MonthCase{"on_10th_day_20_created_two_months_ago", 2004, 3, 10, 20, 2004, 1, -1000},
        MonthCase{"on_10th_day_20_created_this_month", 2004, 3, 10, 20, 2004, 3, -1000},
        MonthCase{"on_10th_day_10_created_this_month", 2004, 3, 10, 10, 2004, 3, 0},
        MonthCase{"on_10_january_day_20_created_in_december", 2004, 1, 10, 20, 2003, 12, 0},
        MonthCase{"on_10_january_day_5_created_in_december", 2004, 1, 10, 5, 2003, 12, -1000},
        MonthCase{"on_31st_day_31_created_this_month", 2004, 3, 31, 31, 2004, 3, 0},
        MonthCase{"same_month_of_an_earlier_year", 2004, 3, 10, 5, 2001, 3, 0},
        MonthCase{"day_0_created_this_month", 2004, 3, 10, 0, 2004, 3, 0},
        MonthCase{"day_32_created_last_month", 2004, 3, 10, 32, 2004, 2, 0},
        MonthCase{"day_32_created_this_month", 2004, 3, 10, 32, 2004, 3, -1000}),
    CaseName());

// ---------------------------------------------------------------------------------------------
// The path and the debug flag

struct PathCase
{
    const char* name;
    // Only the value 1 selects the debug file; 2 still gives the customer file, so this is not a
    // plain true or false test.
    unsigned char bDebug;
    const char* pcFile;
};

class FindPathTest : public FindTest, public ::testing::WithParamInterface<PathCase>
{
};

TEST_P(FindPathTest, ComposesTheDayFilesName)
{
    // Both files exist, so a wrong choice still returns 0 and only the path comparison reveals it.
    MakeDayFile(5, YEAR, MONTH, 1, false);
    MakeDayFile(5, YEAR, MONTH, 1, true);
    PathBuffer path;
    ASSERT_EQ(Find(5, path, GetParam().bDebug), 0);
    EXPECT_EQ(std::string(path.pc), TempPath(GetParam().pcFile));
}

INSTANTIATE_TEST_SUITE_P(Flags, FindPathTest,
                         ::testing::Values(PathCase{"debug_flag_1", 1, "app-05-d.xml"},
                                           PathCase{"flag_0_customer", 0, "app-05.xml"},
                                           PathCase{"flag_2_customer", 2, "app-05.xml"}),
                         CaseName());

TEST_F(FindTest, MissingFileGivesMinus1000AndAClearBuffer)
{
    // Has to come before Find, because the record is written during that call.
    SetDebugLevel(0);
    PathBuffer path;
    EXPECT_EQ(Find(7, path), -1000);
    EXPECT_TRUE(path.IsAllZero());
    // 0x3000 goes only to the debug file, and only with a debug level of 0 or more.
    EXPECT_TRUE(Logged().empty());
    const std::vector<LogElement> logged = Logged(DAY, true);
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_EQ(Class(logged[0]), "CQarn_LogParser");
    EXPECT_EQ(Method(logged[0]), "Find");
    EXPECT_EQ(logged[0].lType, 0x3000);
    EXPECT_EQ(logged[0].lId, -1000);
    EXPECT_EQ(Text(logged[0]), "No log file found for the 7 of the month.");
}

TEST_F(FindTest, DaysOutsideTheMonthComposeTheirNames)
{
    // Nothing refuses them; the files are missing, so both give -1000.
    PathBuffer path;
    EXPECT_EQ(Find(0, path), -1000);
    EXPECT_TRUE(path.IsAllZero());
    EXPECT_EQ(Find(32, path), -1000);
    EXPECT_TRUE(path.IsAllZero());
    // Day 0 is not later than today, so the file must be created in the current month to be
    // accepted.
    MakeDayFile(0, YEAR, MONTH);
    EXPECT_EQ(Find(0, path), 0);
    EXPECT_EQ(std::string(path.pc), TempPath("app-00.xml"));
}

TEST_F(FindTest, UnreadableCreationTimeGives1010)
{
    // A file whose creation time is known nowhere: no recorded time, no birth time.
    const std::string sPath = TempPath("app-05.xml");
    // The link has the name Find composes, so the file is found and the failure comes from its
    // creation time. That gives 1010 rather than the -1000 of a missing file.
    ASSERT_EQ(::symlink("/proc/self/status", sPath.c_str()), 0);
    PathBuffer path;
    EXPECT_EQ(Find(5, path), 1010);
    EXPECT_TRUE(path.IsAllZero());
    const std::vector<LogElement> logged = Logged();
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_EQ(Method(logged[0]), "Find");
    EXPECT_EQ(logged[0].lType, 0xC000);
    EXPECT_EQ(logged[0].lId, 1010);
    // Only the start of the text is compared, as the error number after it depends on the system.
    const std::string sPrefix =
        "Unable to retreive timestamp from the log file " + sPath + " (error ";
    EXPECT_EQ(Text(logged[0]).substr(0, sPrefix.size()), sPrefix);
}

TEST_F(FindTest, PathTooLongForTheBufferIsNoDayFile)
{
    // 250 + 11 = 261 characters, two more than the 259 that fit beside the terminator.
    const std::string sDirectory(250, 'd');
    PathBuffer path;
    EXPECT_EQ(m_parser.Find(sDirectory.c_str(), "app", 5, path.pc, 0), -1000);
    EXPECT_TRUE(path.IsAllZero());
    // 259 characters still fit: directory + "/app-05.xml" (11).
    const std::string sFits = m_sDirectory + "/" + std::string(247 - m_sDirectory.size(), 'f');
    ASSERT_EQ(sFits.size() + 11, 259u);
    ASSERT_EQ(::mkdir(sFits.c_str(), 0700), 0);
    const std::string sFile = sFits + "/app-05.xml";
    WriteBytes(sFile, DayFileBytes({}));
    const int fd = ::open(sFile.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    // The creation month must be the current one here too, or -1000 would come from the date and
    // say nothing about the length.
    ASSERT_TRUE(QarnSetFileCreationTime(fd, CQarn_Clock::UtcToTime(YEAR, MONTH, 1)));
    ::close(fd);
    EXPECT_EQ(m_parser.Find(sFits.c_str(), "app", 5, path.pc, 0), 0);
    EXPECT_EQ(std::string(path.pc), sFile);
}

TEST_F(FindTest, LeavesTheOpenDocumentAlone)
{
    MakeDayFile(5, YEAR, MONTH);
    ASSERT_EQ(m_parser.Open(FixturePath("two_records.xml").c_str()), 0);
    LogElement st{};
    // Takes the first record, so that the parser stands in the middle of its document when Find is
    // called.
    ASSERT_EQ(m_parser.GetLogElement(st), 0);
    PathBuffer path;
    // One successful and one failing Find, since neither way out may move or release the document.
    EXPECT_EQ(Find(5, path), 0);
    EXPECT_EQ(Find(6, path), -1000);
    ASSERT_EQ(m_parser.GetLogElement(st), 0);
    // The id of the second record: reading went on where it had stopped.
    EXPECT_EQ(st.lId, 7);
}
