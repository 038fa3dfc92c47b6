// qarnlog in a hostile world: names that look like URIs are paths, nothing is ever fetched,
// and running out of memory ends the program with a message, never with a signal.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "QarnTestListener.h"
#include "QarnlogProcess.h"
#include "ToolFixture.h"

// The sanitizers reserve terabytes of address space: no address-space limit can apply there.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define QARN_TEST_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define QARN_TEST_SANITIZED 1
#endif
#endif

namespace {
// "%DIR%" stands for the test's directory (also the program's current directory), "%URL%"
// for http://127.0.0.1:<the listener's port>, "%SURL%" for the same with https.
struct HostileNameCase
{
    const char* pcName;
    const char* pcFile;  // the name given to list
    int nExitCode;
    const char* pcError;  // the whole of standard error
};

const HostileNameCase HOSTILE_NAMES[] = {
    {"file_uri_of_fifo", "file://%DIR%/pipe-05.xml", 1,
     "qarnlog: file://%DIR%/pipe-05.xml: No such file or directory\n"},
    {"file_uri_of_day_file", "file://%DIR%/good-05.xml", 1,
     "qarnlog: file://%DIR%/good-05.xml: No such file or directory\n"},
    {"http_url", "%URL%/good-05.xml", 1, "qarnlog: %URL%/good-05.xml: No such file or directory\n"},
    {"https_url", "%SURL%/good-05.xml", 1,
     "qarnlog: %SURL%/good-05.xml: No such file or directory\n"},
    {"percent_00", "file://%DIR%/good-05.xml%00.xml", 1,
     "qarnlog: file://%DIR%/good-05.xml%00.xml: No such file or directory\n"},
    {"relative_file_x", "file:x", 0, ""},
};

std::string Replace(std::string s, const std::string& sFrom, const std::string& sTo)
{
    for (std::size_t n = s.find(sFrom); n != std::string::npos; n = s.find(sFrom, n + sTo.size())) {
        s.replace(n, sFrom.size(), sTo);
    }
    return s;
}

class HostileNameTest : public ToolTest, public ::testing::WithParamInterface<HostileNameCase>
{
protected:
    std::string Expand(const std::string& s) const
    {
        return Replace(
            Replace(Replace(s, "%DIR%", m_sDirectory), "%SURL%", m_listener.Url("https", "")),
            "%URL%", m_listener.Url("http", ""));
    }

    CQarn_TestListener m_listener;
};

TEST_P(HostileNameTest, ListOpensAPathAndFetchesNothing)
{
    const HostileNameCase& rCase = GetParam();
    const std::string sDay = DayFileBytes({{"05/03/2024 08:00:00.000", 0x8000, 1, "from a file"}});
    WriteFile("good-05.xml", sDay);
    WriteFile("file:x", sDay);
    ASSERT_EQ(mkfifo(PathOf("pipe-05.xml").c_str(), 0600), 0) << std::strerror(errno);
    for (const char* pcWorkers : {"1", "8"}) {
        SCOPED_TRACE(std::string("workers ") + pcWorkers);
        const QarnlogResult result =
            RunQarnlog({"list", Expand(rCase.pcFile), "--json"},
                       {{"QUORVEL_READER_WORKERS", pcWorkers}}, {m_sDirectory, 0});
        EXPECT_EQ(result.nExitCode, rCase.nExitCode) << result.sErr;
        EXPECT_EQ(result.sErr, Expand(rCase.pcError));
        if (rCase.nExitCode == 0) {
            EXPECT_NE(result.sOut.find("\"text\":\"from a file\""), std::string::npos)
                << result.sOut;
        }
        EXPECT_FALSE(m_listener.WasConnected()) << "the name reached a URL resolver";
    }
}

INSTANTIATE_TEST_SUITE_P(Names, HostileNameTest, ::testing::ValuesIn(HOSTILE_NAMES),
                         [](const auto& rInfo) { return std::string(rInfo.param.pcName); });

// ---------------------------------------------------------------------------------------------
// Too little memory: a clean failure, whatever part of the program meets it

class MemoryLimitTest : public ToolTest, public ::testing::WithParamInterface<int>
{
};

TEST_P(MemoryLimitTest, EndsWithAMessageNeverASignal)
{
#if defined(QARN_TEST_SANITIZED)
    GTEST_SKIP() << "the sanitizers need more address space than any limit leaves";
#else
    // About 20 MB of records: a file that eight workers split, in a process of GetParam() MB.
    std::vector<FixtureRecord> records;
    for (int i = 0; i < 70000; ++i) {
        records.push_back({"05/03/2024 08:00:00.000", 0x4000, i, std::string(200, 'm')});
    }
    const std::string sFile = WriteFile("big-05.xml", DayFileBytes(records));
    const std::uint64_t nLimit = static_cast<std::uint64_t>(GetParam()) << 20;
    const QarnlogResult result =
        RunQarnlog({"list", sFile}, {{"QUORVEL_READER_WORKERS", "8"}}, {"", nLimit});
    EXPECT_EQ(result.nSignal, 0) << result.sErr;
    ASSERT_TRUE(result.nExitCode == 0 || result.nExitCode == 1)
        << "exit " << result.nExitCode << ": " << result.sErr;
    if (result.nExitCode == 1) {
        // The parser's refusal (its number, then why), or the program's one line.
        const std::vector<std::string> lines = Lines(result.sErr);
        ASSERT_FALSE(lines.empty());
        const bool bRefused =
            lines.size() == 2 && lines[0] == "Error opening log file (error 1002)";
        const bool bOneLine = lines.size() == 1 && lines[0].rfind("qarnlog: ", 0) == 0;
        EXPECT_TRUE(bRefused || bOneLine) << result.sErr;
        if (bOneLine) {
            EXPECT_EQ(lines[0], "qarnlog: out of memory");
        }
    } else {
        EXPECT_NE(result.sOut.find("70000 lines"), std::string::npos);
    }
#endif
}

// From a refusal of the file (too large for what is left), through memory that runs out
// while the records are kept and printed (about 112 MB here), to enough.
INSTANTIATE_TEST_SUITE_P(Megabytes, MemoryLimitTest,
                         ::testing::Values(64, 96, 104, 108, 112, 116, 120, 128, 192, 384),
                         [](const auto& rInfo) { return std::to_string(rInfo.param) + "_mb"; });
}  // namespace
