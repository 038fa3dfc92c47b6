// The bounded wait for a day file's lock: its setting, and a record given up while another
// process keeps the lock.
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <string>

#include "CQarn_LogWriter.h"
#include "DayFileFixture.h"

namespace {
std::string Record(int nId)
{
    return "<msg timestamp=\"05/03/2004 14:07:09.250\" class=\"CLock\" method=\"Wait\" "
           "threadid=\"1\" type=\"32768\" id=\"" +
           std::to_string(nId) + "\">\nrecord " + std::to_string(nId) + "\n</msg>\n";
}

constexpr uid_t NOBODY = 65534;
}  // namespace

// What the configuration file says, and the wait the writer takes from it.
struct LockWaitSettingCase
{
    const char* name;
    const char* pcConfig;  // null: no configuration file
    int nExpected;
};

class LockWaitSettingTest : public DayFileTest,
                            public ::testing::WithParamInterface<LockWaitSettingCase>
{
};

TEST_P(LockWaitSettingTest, IsReadWithTheDebugLevel)
{
    const LockWaitSettingCase& c = GetParam();
    if (c.pcConfig != nullptr) {
        WriteBytes(m_sConfigPath, c.pcConfig);
    }
    EXPECT_EQ(theLogWriter.Write(QARN_MSG_CUSTOMER, Record(1).c_str()), 0);
    EXPECT_EQ(theLogWriter.GetLockWaitMs(), c.nExpected);
    EXPECT_EQ(ParseDayFile(DayFile(5)).size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Values, LockWaitSettingTest,
    ::testing::Values(
        LockWaitSettingCase{"no_configuration_file", nullptr, 5000},
        LockWaitSettingCase{"no_key", "[General]\ndebug level=2\n", 5000},
        LockWaitSettingCase{"short_wait", "[General]\nlock wait ms=200\n", 200},
        LockWaitSettingCase{"no_wait", "[General]\nlock wait ms = 0\n", 0},
        LockWaitSettingCase{"negative", "[General]\nlock wait ms=-5\n", 5000},
        LockWaitSettingCase{"letters", "[General]\nlock wait ms=soon\n", 5000},
        LockWaitSettingCase{"digits_then_letters", "[General]\nlock wait ms=200ms\n", 5000},
        LockWaitSettingCase{"empty", "[General]\nlock wait ms=\n", 5000},
        LockWaitSettingCase{"beyond_the_maximum", "[General]\nlock wait ms=700000\n", 600000},
        LockWaitSettingCase{"beyond_any_integer",
                            "[General]\nlock wait ms=99999999999999999999999\n", 600000},
        LockWaitSettingCase{"other_section", "[Other]\nlock wait ms=200\n", 5000}),
    [](const auto& row) { return std::string(row.param.name); });

// Who holds the day file's lock in the other process.
struct LockHolderCase
{
    const char* name;
    bool bOtherUser;
};

class LockHeldTest : public DayFileTest, public ::testing::WithParamInterface<LockHolderCase>
{
};

TEST_P(LockHeldTest, RecordIsGivenUpWithETimedOutAndTheNextOneIsWritten)
{
    const LockHolderCase& c = GetParam();
    if (c.bOtherUser && geteuid() != 0) {
        GTEST_SKIP() << "needs root to hold the lock as another user";
    }
    WriteBytes(m_sConfigPath, "[General]\nlock wait ms=200\n");
    ASSERT_EQ(theLogWriter.Write(QARN_MSG_CUSTOMER, Record(1).c_str()), 0);
    ASSERT_EQ(chmod(m_sDirectory.c_str(), 0755), 0);  // for the other user to open the file
    const std::string sBefore = ReadBytes(DayFile(5));

    int anToChild[2];
    int anToParent[2];
    ASSERT_EQ(pipe(anToChild), 0);
    ASSERT_EQ(pipe(anToParent), 0);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        close(anToChild[1]);
        close(anToParent[0]);
        if (c.bOtherUser &&
            (setgroups(0, nullptr) != 0 || setgid(NOBODY) != 0 || setuid(NOBODY) != 0)) {
            _exit(2);
        }
        const int fd = open(DayFile(5).c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0 || flock(fd, LOCK_EX) != 0 || write(anToParent[1], "L", 1) != 1) {
            _exit(3);
        }
        // Held until the parent says so; a writer that waited without bound gets the lock
        // after 20 s instead of hanging the run, and then fails the test.
        pollfd stPoll{anToChild[0], POLLIN, 0};
        _exit(poll(&stPoll, 1, 20000) == 1 ? 0 : 4);
    }
    close(anToChild[0]);
    close(anToParent[1]);
    char cLocked = 0;
    ASSERT_EQ(read(anToParent[0], &cLocked, 1), 1) << "the child could not lock the file";

    EXPECT_EQ(theLogWriter.Write(QARN_MSG_CUSTOMER, Record(2).c_str()), ETIMEDOUT);
    EXPECT_EQ(ReadBytes(DayFile(5)), sBefore);
    int nStatus = 0;
    EXPECT_EQ(waitpid(pid, &nStatus, WNOHANG), 0) << "the lock was given up before the write";

    // A child that has already gone (the failure above) must not end the test run: no SIGPIPE.
    void (*pOldHandler)(int) = std::signal(SIGPIPE, SIG_IGN);
    EXPECT_EQ(write(anToChild[1], "R", 1), 1);
    std::signal(SIGPIPE, pOldHandler);
    ASSERT_EQ(waitpid(pid, &nStatus, 0), pid);
    EXPECT_TRUE(WIFEXITED(nStatus) && WEXITSTATUS(nStatus) == 0) << nStatus;
    close(anToChild[1]);
    close(anToParent[0]);

    EXPECT_EQ(theLogWriter.Write(QARN_MSG_CUSTOMER, Record(3).c_str()), 0);
    const auto records = ParseDayFile(DayFile(5));
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].attributes.at("id"), "1");
    EXPECT_EQ(records[1].attributes.at("id"), "3");
}

INSTANTIATE_TEST_SUITE_P(Holders, LockHeldTest,
                         ::testing::Values(LockHolderCase{"same_user", false},
                                           LockHolderCase{"other_user", true}),
                         [](const auto& row) { return std::string(row.param.name); });
