// The platform layer: runtime helpers, INI values, paths, creation times and the clock.
#include <fcntl.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <climits>
#include <string>

#include "CQarn_Clock.h"
#include "DayFileFixture.h"
#include "QarnFileTime.h"
#include "QarnPath.h"
#include "QarnProfile.h"
#include "QarnString.h"

TEST(RuntimeTest, LtoaWritesSignedDecimals)
{
    char pcBuffer[40];
    EXPECT_STREQ(_ltoa(0, pcBuffer, 10), "0");
    EXPECT_STREQ(_ltoa(-1000, pcBuffer, 10), "-1000");
    EXPECT_STREQ(_ltoa(0x2005, pcBuffer, 10), "8197");
    EXPECT_STREQ(_ltoa(LONG_MIN, pcBuffer, 10), std::to_string(LONG_MIN).c_str());
    EXPECT_STREQ(_ltoa(255, pcBuffer, 16), "ff");
    EXPECT_EQ(_stricmp("TYPE", "type"), 0);
    EXPECT_NE(_stricmp("types", "type"), 0);
}

TEST(PathTest, RemoveFileSpecAndRoot)
{
    char pcPath[64] = "/opt/app/bin/tool";
    EXPECT_TRUE(PathRemoveFileSpecA(pcPath));
    EXPECT_STREQ(pcPath, "/opt/app/bin");
    char pcTop[64] = "/tool";
    PathRemoveFileSpecA(pcTop);
    EXPECT_STREQ(pcTop, "/");
    EXPECT_TRUE(PathIsRootA("/"));
    EXPECT_FALSE(PathIsRootA("/tmp"));
    EXPECT_FALSE(PathIsRootA(""));
    EXPECT_TRUE(PathIsDirectoryA("/tmp"));
    char pcExe[MAX_PATH];
    EXPECT_GT(GetModuleFileNameA(nullptr, pcExe, MAX_PATH), 0u);
    char pcTiny[4];
    EXPECT_EQ(GetModuleFileNameA(nullptr, pcTiny, sizeof pcTiny), 0u);
    EXPECT_STREQ(pcTiny, "");
}

class ProfileTest : public DayFileTest
{
};

TEST_F(ProfileTest, IntegerValuesWithDefaults)
{
    const std::string sFile = m_sDirectory + "/p.config";
    EXPECT_EQ(GetPrivateProfileIntA("General", "debug level", -1, sFile.c_str()), -1);
    WriteBytes(sFile, "[general]\nDEBUG LEVEL = -3\nother=12ab\nword=abc\n[General]\nlate=1\n");
    EXPECT_EQ(GetPrivateProfileIntA("General", "debug level", -1, sFile.c_str()), -3);
    EXPECT_EQ(GetPrivateProfileIntA("General", "other", -1, sFile.c_str()), 12);
    EXPECT_EQ(GetPrivateProfileIntA("General", "word", -1, sFile.c_str()), 0);
    EXPECT_EQ(GetPrivateProfileIntA("General", "missing", 7, sFile.c_str()), 7);
    EXPECT_EQ(GetPrivateProfileIntA("Other", "debug level", 9, sFile.c_str()), 9);
}

TEST_F(ProfileTest, CreationTimeIsRecordedElseTheBirthTime)
{
    const std::string sFile = m_sDirectory + "/f.xml";
    WriteBytes(sFile, "x");
    const int fd = open(sFile.c_str(), O_RDWR);
    ASSERT_GE(fd, 0);
    const std::time_t tMarch = CQarn_Clock::UtcToTime(2004, 3, 5);
    ASSERT_TRUE(QarnSetFileCreationTime(fd, tMarch));
    std::time_t tRead = 0;
    ASSERT_TRUE(QarnGetFileCreationTime(fd, &tRead));
    EXPECT_EQ(tRead, tMarch);
    // Without the attribute the file system's birth time answers: the real moment of creation.
    ASSERT_EQ(fremovexattr(fd, QARN_CREATION_XATTR), 0);
    if (QarnGetFileCreationTime(fd, &tRead)) {
        EXPECT_LE(std::llabs(static_cast<long long>(tRead - std::time(nullptr))), 600);
    }
    close(fd);
}

TEST(ClockTest, FixedTimeAndRelease)
{
    CQarn_Clock::SetFixedUtc(2004, 3, 5, 14, 7, 9, 250);
    SYSTEMTIME st{};
    GetSystemTime(&st);
    EXPECT_EQ(st.wYear, 2004);
    EXPECT_EQ(st.wMonth, 3);
    EXPECT_EQ(st.wDay, 5);
    EXPECT_EQ(st.wHour, 14);
    EXPECT_EQ(st.wMilliseconds, 250);
    EXPECT_EQ(QarnTime(nullptr), CQarn_Clock::UtcToTime(2004, 3, 5, 14, 7, 9));
    CQarn_Clock::Release();
    EXPECT_LE(std::llabs(static_cast<long long>(QarnTime(nullptr) - std::time(nullptr))), 2);
}
