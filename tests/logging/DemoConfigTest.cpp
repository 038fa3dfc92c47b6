// qarn-demo --debug-level: the level set in the configuration file, every other setting kept.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "DemoConfigText.h"
#include "QarnTestFiles.h"

namespace {
struct DemoConfigCase
{
    const char* name;
    // The whole file text before the change; pcAfter is the whole text expected, so a change to
    // any other byte fails the row.
    const char* pcBefore;
    int nLevel;
    const char* pcAfter;
};

class DemoConfigTextTest : public ::testing::TestWithParam<DemoConfigCase>
{
};
}  // namespace

TEST_P(DemoConfigTextTest, SetsTheLevelAndKeepsTheRest)
{
    const DemoConfigCase& row = GetParam();
    EXPECT_EQ(SetDebugLevelInConfig(row.pcBefore, row.nLevel), row.pcAfter);
}

// A level line that is found is rewritten where it stands: "  Debug Level = 2" with CR LF becomes
// "debug level=0" with the same line end, while the header keeps its spelling. A missing key goes
// directly below the [General] header, and a missing section goes at the end. "[other]\nkey=v"
// first gets the line end it lacks, so that the new header starts a line of its own.
INSTANTIATE_TEST_SUITE_P(
    Files, DemoConfigTextTest,
    ::testing::Values(
        DemoConfigCase{"no_file", "", 3, "[General]\ndebug level=3\n"},
        DemoConfigCase{"level_only", "[General]\ndebug level=1\n", 5, "[General]\ndebug level=5\n"},
        DemoConfigCase{"lock_wait_kept_in_its_place",
                       "[General]\nlock wait ms=200\ndebug level=1\nother=x\n", -1,
                       "[General]\nlock wait ms=200\ndebug level=-1\nother=x\n"},
        DemoConfigCase{"key_missing_goes_after_the_header", "[General]\nlock wait ms=200\n", 4,
                       "[General]\ndebug level=4\nlock wait ms=200\n"},
        DemoConfigCase{"section_and_key_in_any_case", "[ general ]\r\n  Debug Level = 2\r\n", 0,
                       "[ general ]\r\ndebug level=0\r\n"},
        DemoConfigCase{"other_sections_and_comments_untouched",
                       "; mine\n[other]\ndebug level=9\n\n[General]\nlock wait ms=50\n", 2,
                       "; mine\n[other]\ndebug level=9\n\n[General]\ndebug level=2\n"
                       "lock wait ms=50\n"},
        DemoConfigCase{"no_general_section_appended", "[other]\nkey=v", 1,
                       "[other]\nkey=v\n[General]\ndebug level=1\n"},
        DemoConfigCase{"header_without_line_end", "[General]", 3, "[General]\ndebug level=3\n"}),
    [](const auto& row) { return std::string(row.param.name); });

#ifdef QARN_DEMO_PROGRAM
// Runs the real program in a child process and compares the configuration file byte for byte
// afterwards.
TEST(DemoConfigTest, DebugLevelOptionKeepsTheLockWait)
{
    // The test program's own home: qarn-demo writes into $XDG_CONFIG_HOME, there being no
    // file of this name beside it.
    const char* pcConfigHome = std::getenv("XDG_CONFIG_HOME");
    // Without this stop, a null pointer would go into the path and string constructors below.
    ASSERT_NE(pcConfigHome, nullptr);
    std::filesystem::create_directories(pcConfigHome);
    // The process id keeps test programs that run at the same time from sharing a configuration
    // file or log directory.
    const std::string sName = "demo-config-" + std::to_string(getpid());
    const std::string sConfig = std::string(pcConfigHome) + "/" + sName + ".config";
    // The logs go beside the configuration directory: with /t/xdg and the name demo-config-7 they
    // are in /t/logs-demo-config-7.
    const std::filesystem::path pathLogs =
        std::filesystem::path(pcConfigHome).parent_path() / ("logs-" + sName);
    // The level stands between another key and another section, so a loss on either side of it
    // shows in the comparison.
    WriteBytes(sConfig, "[General]\nlock wait ms=250\ndebug level=1\n[other]\nkey=v\n");
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        if (std::freopen("/dev/null", "w", stdout) == nullptr) {
            _exit(127);
        }
        // The end marker is cast because execl takes variable arguments and needs a null of
        // pointer type. The call returns only when it fails.
        execl(QARN_DEMO_PROGRAM, "qarn-demo", "--debug-level", "4", "--records", "2", "--name",
              sName.c_str(), pathLogs.c_str(), static_cast<char*>(nullptr));
        // _exit leaves the child without running the exit handlers or flushing the buffers it
        // inherited from the test program. The status 127 then fails the check in the parent.
        _exit(127);
    }
    int nStatus = 0;
    ASSERT_EQ(waitpid(pid, &nStatus, 0), pid);
    EXPECT_TRUE(WIFEXITED(nStatus) && WEXITSTATUS(nStatus) == 0) << nStatus;
    EXPECT_EQ(ReadBytes(sConfig), "[General]\nlock wait ms=250\ndebug level=4\n[other]\nkey=v\n");
    // With an error code these calls report failure without throwing, so a failed removal does not
    // fail the test.
    std::error_code ec;
    std::filesystem::remove_all(pathLogs, ec);
    std::filesystem::remove(sConfig, ec);
}
#endif
