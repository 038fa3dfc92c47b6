// The platform layer: runtime helpers, INI values, paths, creation times, locks and the clock.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "CQarn_Clock.h"
#include "CQarn_FileLock.h"
#include "CQarn_LogWriter.h"
#include "DayFileFixture.h"
#include "QarnFileTime.h"
#include "QarnPath.h"
#include "QarnProfile.h"
#include "QarnString.h"

// Exercises the platform helpers one by one: number and path conversion, INI lookup, file creation
// times, the replaceable clock and the file lock with a time limit. The tests that need files
// create them in the fixture's directory. Those about configuration also put a file where
// theLogWriter looks for its own, and expect the writer to arrive at the same value as the direct
// lookup. The clock and the writer are shared by the whole process, so a pinned time has to be
// released and a configuration file removed again.
TEST(RuntimeTest, LtoaWritesSignedDecimals)
{
    char pcBuffer[40];
    EXPECT_STREQ(_ltoa(0, pcBuffer, 10), "0");
    EXPECT_STREQ(_ltoa(-1000, pcBuffer, 10), "-1000");
    EXPECT_STREQ(_ltoa(0x2005, pcBuffer, 10), "8197");
    // LONG_MIN has no positive counterpart in long, so a conversion that simply negates the value
    // would go wrong here.
    EXPECT_STREQ(_ltoa(LONG_MIN, pcBuffer, 10), std::to_string(LONG_MIN).c_str());
    EXPECT_STREQ(_ltoa(255, pcBuffer, 16), "ff");
    EXPECT_EQ(_stricmp("TYPE", "type"), 0);
    EXPECT_NE(_stricmp("types", "type"), 0);
}

// Radix 2 gives the longest text: 64 digits and the NUL take 65 of the 66 bytes. The expected
// strings assume a 64-bit long.
TEST(RuntimeTest, LtoaFitsEveryLongInRadixTwo)
{
    // Exactly the documented size on the heap, so that AddressSanitizer sees a byte beyond it.
    const auto pcBuffer = std::make_unique<char[]>(QARN_LTOA_BUFFER_SIZE);
    EXPECT_EQ(QARN_LTOA_BUFFER_SIZE, 66u);
    // Radix 2 and 16 show the bit pattern without a sign, so -1 is 64 ones or 16 times f, while
    // radix 10 writes a minus. The std::string on the right makes the macro compare characters and
    // not pointers.
    EXPECT_EQ(_ltoa(LONG_MIN, pcBuffer.get(), 2), "1" + std::string(63, '0'));
    EXPECT_EQ(_ltoa(-1, pcBuffer.get(), 2), std::string(64, '1'));
    EXPECT_EQ(_ltoa(LONG_MAX, pcBuffer.get(), 2), std::string(63, '1'));
    EXPECT_EQ(_ltoa(LONG_MIN, pcBuffer.get(), 10), std::string("-9223372036854775808"));
    EXPECT_EQ(_ltoa(-1, pcBuffer.get(), 16), std::string(16, 'f'));
    EXPECT_EQ(_ltoa(35, pcBuffer.get(), 36), std::string("z"));
    // Ten digits and 26 letters end at radix 36; a radix beyond that yields an empty string.
    EXPECT_STREQ(_ltoa(5, pcBuffer.get(), 37), "");
}

TEST(PathTest, RemoveFileSpecAndRoot)
{
    char pcPath[64] = "/opt/app/bin/tool";
    EXPECT_TRUE(PathRemoveFileSpecA(pcPath));
    EXPECT_STREQ(pcPath, "/opt/app/bin");
    char pcTop[64] = "/tool";
    PathRemoveFileSpecA(pcTop);
    // The root's own slash stays, since cutting it as well would leave an empty path.
    EXPECT_STREQ(pcTop, "/");
    EXPECT_TRUE(PathIsRootA("/"));
    EXPECT_FALSE(PathIsRootA("/tmp"));
    EXPECT_FALSE(PathIsRootA(""));
    EXPECT_TRUE(PathIsDirectoryA("/tmp"));
    char pcExe[MAX_PATH];
    EXPECT_GT(GetModuleFileNameA(nullptr, pcExe, MAX_PATH), 0u);
    char pcTiny[4];
    // Four bytes cannot take the executable's path. The call then returns 0 and leaves an empty
    // string, not a cut path that might name something else.
    EXPECT_EQ(GetModuleFileNameA(nullptr, pcTiny, sizeof pcTiny), 0u);
    EXPECT_STREQ(pcTiny, "");
}

class ProfileTest : public DayFileTest
{
};

TEST_F(ProfileTest, IntegerValuesWithDefaults)
{
    const std::string sFile = m_sDirectory + "/p.config";
    // The file does not exist yet, so the default comes back.
    EXPECT_EQ(GetPrivateProfileIntA("General", "debug level", -1, sFile.c_str()), -1);
    WriteBytes(sFile, "[general]\nDEBUG LEVEL = -3\nother=12ab\nword=abc\n[General]\nlate=1\n");
    // Section and key match without regard to case, and the blanks around the equals sign do not
    // count.
    EXPECT_EQ(GetPrivateProfileIntA("General", "debug level", -1, sFile.c_str()), -3);
    EXPECT_EQ(GetPrivateProfileIntA("General", "other", -1, sFile.c_str()), 12);
    // The default is for a missing key, section or file only. A key whose text has no leading
    // digits gives 0, and 12ab above gives 12.
    EXPECT_EQ(GetPrivateProfileIntA("General", "word", -1, sFile.c_str()), 0);
    EXPECT_EQ(GetPrivateProfileIntA("General", "missing", 7, sFile.c_str()), 7);
    EXPECT_EQ(GetPrivateProfileIntA("Other", "debug level", 9, sFile.c_str()), 9);
}

TEST_F(ProfileTest, TextValuesWithDefaultsCutToTheBuffer)
{
    const std::string sFile = m_sDirectory + "/p.config";
    char pcValue[8];
    // The result counts the characters stored without the NUL, also when they come from the
    // default.
    EXPECT_EQ(
        GetPrivateProfileStringA("General", "wait", "dflt", pcValue, sizeof pcValue, sFile.c_str()),
        4u);
    EXPECT_STREQ(pcValue, "dflt");
    WriteBytes(sFile, "[general]\nWAIT = 12ab \nlong=0123456789\nwait=2\n");
    // The blank after 12ab is trimmed, and the first of two keys that differ only in case wins, so
    // the later value 2 is not seen.
    EXPECT_EQ(
        GetPrivateProfileStringA("General", "wait", "", pcValue, sizeof pcValue, sFile.c_str()),
        4u);
    EXPECT_STREQ(pcValue, "12ab");
    // Eight bytes hold seven characters and the NUL: 0123456789 is cut to 0123456 and the result
    // is 7.
    EXPECT_EQ(
        GetPrivateProfileStringA("General", "long", "", pcValue, sizeof pcValue, sFile.c_str()),
        7u);
    EXPECT_STREQ(pcValue, "0123456");
    // A null default counts as an empty one.
    EXPECT_EQ(
        GetPrivateProfileStringA("Other", "wait", nullptr, pcValue, sizeof pcValue, sFile.c_str()),
        0u);
    EXPECT_STREQ(pcValue, "");
}

// A configuration file is read only from a regular file of at most 64 KB; anything else at
// its name counts as no file, and reading it never blocks.
struct ConfigFileCase
{
    const char* name;
    // Creates the object under test at the given path. It returns void because the ASSERT macros
    // used in the rows need a function without a result.
    std::function<void(const std::string&)> make;
    // Either 3, the level in the file, or -1, the default given to the lookup.
    int nExpected;
    friend void PrintTo(const ConfigFileCase& c, std::ostream* os) { *os << c.name; }
};

class ConfigFileTest : public DayFileTest, public ::testing::WithParamInterface<ConfigFileCase>
{
protected:
    void SetUp() override
    {
        DayFileTest::SetUp();
        alarm(20);  // a read that blocks ends the test run instead of hanging it
    }
    void TearDown() override
    {
        // Disarmed first, so that the signal cannot end the run during the clean-up or a later
        // test.
        alarm(0);
        DayFileTest::TearDown();
    }
};

namespace {
const std::string LEVEL_3 = "[General]\ndebug level=3\n";

// The level line first, then comment lines up to nSize bytes.
void WritePadded(const std::string& sPath, std::size_t nSize)
{
    std::string sText = LEVEL_3;
    while (sText.size() < nSize) {
        // The newline is counted in, so the text ends exactly at nSize. For 65536 bytes, 24 are
        // the level line, 1073 full lines of 61 follow, and the last line has 58 semicolons and
        // its newline.
        sText += std::string(std::min<std::size_t>(60, nSize - sText.size() - 1), ';') + "\n";
    }
    WriteBytes(sPath, sText);
}
}  // namespace

TEST_P(ConfigFileTest, IsReadOnlyFromASmallRegularFile)
{
    const ConfigFileCase& c = GetParam();
    const std::string sFile = m_sDirectory + "/c.config";
    c.make(sFile);
    EXPECT_EQ(GetPrivateProfileIntA("General", "debug level", -1, sFile.c_str()), c.nExpected);
    // The writer, with this as its configuration file beside the executable.
    std::remove(m_sConfigPath.c_str());
    // rename moves the object itself, so a FIFO, a symbolic link or a directory stays what it is
    // at the new path.
    ASSERT_EQ(rename(sFile.c_str(), m_sConfigPath.c_str()), 0);
    // An info record of level 3. It reaches the debug file only if the level was read as 3; with
    // -1 it is skipped, and skipping also returns 0.
    EXPECT_EQ(theLogWriter.Write(0x2003, "<msg id=\"1\">\nx\n</msg>\n"), 0);
    EXPECT_EQ(theLogWriter.GetDebugLevel(), c.nExpected);
    EXPECT_EQ(FileExists(DayFile(5, true)), c.nExpected == 3);
    // Nothing may stay at this path, or a later test's writer could take its settings from it.
    std::remove(m_sConfigPath.c_str());
    rmdir(m_sConfigPath.c_str());
}

// The two rows around the limit begin with the same level line, so only the size decides: 65536
// bytes are read, 65537 are not. A FIFO without a writer would block a plain open for reading, and
// /dev/zero never reaches an end.
INSTANTIATE_TEST_SUITE_P(
    Kinds, ConfigFileTest,
    ::testing::Values(
        ConfigFileCase{"regular_file", [](const std::string& s) { WriteBytes(s, LEVEL_3); }, 3},
        ConfigFileCase{"exactly_64_kb", [](const std::string& s) { WritePadded(s, 65536); }, 3},
        ConfigFileCase{"one_byte_over_64_kb", [](const std::string& s) { WritePadded(s, 65537); },
                       -1},
        ConfigFileCase{"sparse_1_gb",
                       [](const std::string& s) {
                           WriteBytes(s, LEVEL_3);
                           // Extends the file without writing data. Its start is still a valid
                           // level line, so only a check of the size can give -1.
                           ASSERT_EQ(truncate(s.c_str(), 1LL << 30), 0);
                       },
                       -1},
        ConfigFileCase{"fifo", [](const std::string& s) { ASSERT_EQ(mkfifo(s.c_str(), 0600), 0); },
                       -1},
        ConfigFileCase{"symlink_to_dev_zero",
                       [](const std::string& s) { ASSERT_EQ(symlink("/dev/zero", s.c_str()), 0); },
                       -1},
        ConfigFileCase{"directory",
                       [](const std::string& s) { ASSERT_EQ(mkdir(s.c_str(), 0700), 0); }, -1}),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(ProfileTest, DevZeroItselfCountsAsNoFile)
{
    // ProfileTest does not arm the alarm in its SetUp as ConfigFileTest does, so this test sets
    // its own.
    alarm(20);
    EXPECT_EQ(GetPrivateProfileIntA("General", "debug level", -1, "/dev/zero"), -1);
    alarm(0);
}

// Values beyond the 32-bit range saturate, as a 32-bit conversion of the text gives them.
struct SaturationCase
{
    const char* name;
    const char* pcValue;
    int nExpected;
    friend void PrintTo(const SaturationCase& c, std::ostream* os) { *os << c.name; }
};

class SaturationTest : public DayFileTest, public ::testing::WithParamInterface<SaturationCase>
{
};

TEST_P(SaturationTest, LevelIsClampedToTheIntRange)
{
    const SaturationCase& c = GetParam();
    // Written to the writer's own path, so that the direct lookup and the writer read the same
    // text.
    WriteBytes(m_sConfigPath, std::string("[General]\ndebug level=") + c.pcValue + "\n");
    EXPECT_EQ(GetPrivateProfileIntA("General", "debug level", -1, m_sConfigPath.c_str()),
              c.nExpected);
    theLogWriter.LoadDebugLevel();
    EXPECT_EQ(theLogWriter.GetDebugLevel(), c.nExpected);
}

// 4294967299 is 2 to the 32 plus 3: cutting it to 32 bits would give the believable level 3
// instead of INT_MAX. Twenty nines exceed 64 bits too, so the conversion must also saturate before
// it narrows.
INSTANTIATE_TEST_SUITE_P(
    Limits, SaturationTest,
    ::testing::Values(SaturationCase{"int_max", "2147483647", INT_MAX},
                      SaturationCase{"int_max_plus_1", "2147483648", INT_MAX},
                      SaturationCase{"two_to_32_plus_3", "4294967299", INT_MAX},
                      SaturationCase{"twenty_nines", "99999999999999999999", INT_MAX},
                      SaturationCase{"int_min", "-2147483648", INT_MIN},
                      SaturationCase{"int_min_minus_1", "-2147483649", INT_MIN},
                      SaturationCase{"minus_two_to_32_plus_3", "-4294967299", INT_MIN},
                      SaturationCase{"minus_twenty_nines", "-99999999999999999999", INT_MIN},
                      SaturationCase{"sign_and_leading_digits", " +12abc", 12},
                      SaturationCase{"no_digits", "abc", 0}),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(ProfileTest, CreationTimeIsRecordedElseTheBirthTime)
{
    const std::string sFile = m_sDirectory + "/f.xml";
    WriteBytes(sFile, "x");
    const int fd = open(sFile.c_str(), O_RDWR);
    ASSERT_GE(fd, 0);
    const std::time_t tMarch = CQarn_Clock::UtcToTime(2004, 3, 5);
    // The time goes into the attribute QARN_CREATION_XATTR; its removal below must succeed, which
    // proves that it was stored there.
    ASSERT_TRUE(QarnSetFileCreationTime(fd, tMarch));
    std::time_t tRead = 0;
    ASSERT_TRUE(QarnGetFileCreationTime(fd, &tRead));
    EXPECT_EQ(tRead, tMarch);
    // Without the attribute the file system's birth time answers: the real moment of creation.
    ASSERT_EQ(fremovexattr(fd, QARN_CREATION_XATTR), 0);
    // Not every file system reports a birth time, so a failed call is accepted. A reported time
    // must be near now, far from the March 2004 set before.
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
    // QarnTime counts whole seconds, so the 250 ms are dropped.
    EXPECT_EQ(QarnTime(nullptr), CQarn_Clock::UtcToTime(2004, 3, 5, 14, 7, 9));
    // Without this the whole process would stay in March 2004.
    CQarn_Clock::Release();
    EXPECT_LE(std::llabs(static_cast<long long>(QarnTime(nullptr) - std::time(nullptr))), 2);
}

// A bounded wait gives up on a lock that another open file keeps, takes one that is free or
// compatible, and takes it as soon as the holder lets go.
struct BoundedLockCase
{
    const char* name;
    int nHeld;  // the other file's flock operation, 0 for none
    CQarn_FileLock::Mode eWanted;
    int nExpected;
};

class BoundedLockTest : public DayFileTest, public ::testing::WithParamInterface<BoundedLockCase>
{
};

TEST_P(BoundedLockTest, GivesUpOnlyOnAConflictingHolder)
{
    const BoundedLockCase& c = GetParam();
    const std::string sFile = m_sDirectory + "/locked.xml";
    WriteBytes(sFile, "x");
    // Opened twice on purpose: flock belongs to the open file, so two opens conflict even within
    // one process, while a duplicated descriptor would share the lock.
    const int fdHolder = open(sFile.c_str(), O_RDONLY);
    const int fd = open(sFile.c_str(), O_RDONLY);
    ASSERT_GE(fdHolder, 0);
    ASSERT_GE(fd, 0);
    if (c.nHeld != 0) {
        ASSERT_EQ(flock(fdHolder, c.nHeld), 0);
    }
    // Waits at most 30 ms, which keeps the rows that time out short.
    EXPECT_EQ(CQarn_FileLock::AcquireWithin(fd, c.eWanted, 30), c.nExpected);
    close(fd);
    close(fdHolder);
}

INSTANTIATE_TEST_SUITE_P(
    Holders, BoundedLockTest,
    ::testing::Values(
        BoundedLockCase{"free_exclusive", 0, CQarn_FileLock::EXCLUSIVE, 0},
        BoundedLockCase{"shared_beside_shared", LOCK_SH, CQarn_FileLock::SHARED, 0},
        BoundedLockCase{"shared_under_exclusive", LOCK_EX, CQarn_FileLock::SHARED, ETIMEDOUT},
        BoundedLockCase{"exclusive_under_shared", LOCK_SH, CQarn_FileLock::EXCLUSIVE, ETIMEDOUT}),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(DayFileTest, BoundedLockIsTakenOnceTheHolderLetsGo)
{
    const std::string sFile = m_sDirectory + "/locked.xml";
    WriteBytes(sFile, "x");
    const int fdHolder = open(sFile.c_str(), O_RDONLY);
    const int fd = open(sFile.c_str(), O_RDONLY);
    ASSERT_GE(fdHolder, 0);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(flock(fdHolder, LOCK_EX), 0);
    // Lets go after 50 ms, while the main thread is already waiting or about to.
    std::thread releaser([fdHolder] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        static_cast<void>(flock(fdHolder, LOCK_UN));
    });
    // The generous limit keeps a slow machine from failing the test. This is an EXPECT because an
    // early return would destroy a thread not yet joined, which ends the process.
    EXPECT_EQ(CQarn_FileLock::AcquireWithin(fd, CQarn_FileLock::EXCLUSIVE, 60000), 0);
    releaser.join();
    // Shows that fd really holds the exclusive lock: even a shared one is now refused to the
    // former holder.
    EXPECT_EQ(CQarn_FileLock::TryAcquire(fdHolder, CQarn_FileLock::SHARED), EWOULDBLOCK);
    close(fd);
    close(fdHolder);
}
