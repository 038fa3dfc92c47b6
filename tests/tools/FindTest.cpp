// qarnlog find: the day file of a day of the current month, through the real program.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <ctime>
#include <string>

#include "CQarn_Clock.h"
#include "QarnFileTime.h"
#include "QarnlogProcess.h"
#include "ToolFixture.h"

namespace {
// The program runs on the real clock, so the cases are placed around today (UTC).
struct Today
{
    int nYear;
    int nMonth;  // 1 to 12
    int nDay;
};

Today TodayUtc()
{
    const std::time_t tNow = std::time(nullptr);
    std::tm st{};
    gmtime_r(&tNow, &st);
    // tm_year counts from 1900 and tm_mon from 0: March 2024 arrives as 124 and 2 and leaves as
    // 2024 and 3.
    return {st.tm_year + 1900, st.tm_mon + 1, st.tm_mday};
}

// The 15th of the month nMonthsBack months before this one.
std::time_t MonthsAgo(const Today& rToday, int nMonthsBack)
{
    int nMonth = rToday.nMonth - nMonthsBack;
    int nYear = rToday.nYear;
    // A month below 1 lies in an earlier year: two months before January 2024 gives -1, then 11
    // with the year 2023.
    while (nMonth < 1) {
        nMonth += 12;
        --nYear;
    }
    // Every month has a 15th, so the date is valid whatever today's day is.
    return CQarn_Clock::UtcToTime(nYear, nMonth, 15);
}

// Two digits as in the file name: 5 gives "05", 12 stays "12". The command line gets the day
// without the zero.
std::string DayText(int nDay) { return (nDay < 10 ? "0" : "") + std::to_string(nDay); }

class FindTest : public ToolTest
{
protected:
    // A day file of day nDay whose creation time is tCreated, as the writer records it.
    std::string DayFile(int nDay, const std::string& sSuffix, std::time_t tCreated)
    {
        // The record inside has the same date in every case, so only the file's name and creation
        // time decide what find answers.
        std::string sPath = WriteFile("app-" + DayText(nDay) + sSuffix + ".xml",
                                      DayFileBytes({{"05/03/2024 08:00:00.000", 0x8000, 1, "ok"}}));
        const int fd = open(sPath.c_str(), O_RDWR | O_CLOEXEC);
        // ASSERT_GE would not compile in a function that returns a string, so a failure is noted
        // here and the test goes on.
        EXPECT_GE(fd, 0);
        EXPECT_TRUE(QarnSetFileCreationTime(fd, tCreated)) << "user extended attributes needed";
        close(fd);
        return sPath;
    }

    // Read once per test, so the file name, the argument and the expected message all speak of the
    // same day.
    Today m_today = TodayUtc();
};

TEST_F(FindTest, TodaysCustomerFileOfThisMonth)
{
    const std::string sPath = DayFile(m_today.nDay, "", std::time(nullptr));
    const QarnlogResult result =
        RunQarnlog({"find", m_sDirectory, "app", std::to_string(m_today.nDay)});
    EXPECT_EQ(result.nExitCode, 0) << result.sErr;
    EXPECT_EQ(result.sOut, sPath + "\n");
    EXPECT_EQ(result.sErr, "");
}

TEST_F(FindTest, DebugFileWithDebug)
{
    // Both files exist, so a find that ignored --debug would print the plain file's path and fail
    // the test.
    DayFile(m_today.nDay, "", std::time(nullptr));
    const std::string sDebug = DayFile(m_today.nDay, "-d", std::time(nullptr));
    const QarnlogResult result =
        RunQarnlog({"find", m_sDirectory, "app", std::to_string(m_today.nDay), "--debug"});
    EXPECT_EQ(result.nExitCode, 0) << result.sErr;
    EXPECT_EQ(result.sOut, sDebug + "\n");
}

TEST_F(FindTest, MissingFileGivesTheLookupsId)
{
    DayFile(m_today.nDay, "-d", std::time(nullptr));  // only the debug file exists
    const std::string sDay = std::to_string(m_today.nDay);
    const QarnlogResult result = RunQarnlog({"find", m_sDirectory, "app", sDay});
    EXPECT_EQ(result.nExitCode, 1);
    EXPECT_EQ(result.sOut, "");
    // The lookup's number comes first, then the reason, which repeats the day as typed but gives
    // the path with the day in two digits.
    EXPECT_EQ(result.sErr, "Error finding log file (error -1000)\nqarnlog: no day file for day " +
                               sDay + ": " + PathOf("app-" + DayText(m_today.nDay) + ".xml") +
                               " does not exist\n");
}

TEST_F(FindTest, FileOfAnEarlierMonthIsNotTodays)
{
    // Today's day has already come round this month, so a file from last month is as stale as an
    // older one. The second pass writes the same path again with a creation time one month further
    // back.
    for (const int nMonthsBack : {1, 2}) {
        const std::string sPath = DayFile(m_today.nDay, "", MonthsAgo(m_today, nMonthsBack));
        const std::string sDay = std::to_string(m_today.nDay);
        const QarnlogResult result = RunQarnlog({"find", m_sDirectory, "app", sDay});
        EXPECT_EQ(result.nExitCode, 1) << nMonthsBack;
        EXPECT_EQ(result.sOut, "");
        std::string sExpected = "Error finding log file (error -1000)\nqarnlog: " + sPath;
        sExpected += " holds the records of an earlier month, not of day " + sDay;
        sExpected += " of this one\n";
        EXPECT_EQ(result.sErr, sExpected);
    }
}

TEST_F(FindTest, DayStillToComeIsLastMonths)
{
    if (m_today.nDay == 31) {
        GTEST_SKIP() << "on the 31st no day of the month is still to come";
    }
    // Tomorrow's number has not come up yet this month, so its newest possible file is last
    // month's: on the 10th, day 11 means the 11th of the month before.
    const int nDay = m_today.nDay + 1;
    const std::string sPath = DayFile(nDay, "", MonthsAgo(m_today, 1));
    const QarnlogResult result = RunQarnlog({"find", m_sDirectory, "app", std::to_string(nDay)});
    EXPECT_EQ(result.nExitCode, 0) << result.sErr;
    EXPECT_EQ(result.sOut, sPath + "\n");

    DayFile(nDay, "", MonthsAgo(m_today, 2));  // two months back: gone by
    EXPECT_EQ(RunQarnlog({"find", m_sDirectory, "app", std::to_string(nDay)}).nExitCode, 1);
}
}  // namespace
