// qarnlog's words for a day file that the parser could not read now (locked, too large), kept
// apart from those for a file that is not a day file.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "QarnReadableFile.h"
#include "QarnlogProcess.h"
#include "ToolFixture.h"

namespace {
// The parser's text of a failed Open, and the line qarnlog makes of it.
struct FailureLineCase
{
    const char* pcName;
    const char* pcPath;
    // The parser's whole message, as qarnlog would get it after a failed Open.
    const char* pcWhy;
    // The complete expected output, with the program's prefix and the final line feed.
    const char* pcLine;
};
// GoogleTest finds this function by the argument's type; without it a failure would print the raw
// bytes of the struct.
void PrintTo(const FailureLineCase& rCase, std::ostream* pOut) { *pOut << rCase.pcName; }

// Nothing to set up: the cases hand over two texts, and no file is created for them.
class FailureLineTest : public ::testing::TestWithParam<FailureLineCase>
{
};

TEST_P(FailureLineTest, SaysWhatTheFileIs)
{
    EXPECT_EQ(QarnOpenFailureLine(GetParam().pcPath, GetParam().pcWhy), GetParam().pcLine);
}

INSTANTIATE_TEST_SUITE_P(
    Reasons, FailureLineTest,
    ::testing::Values(
        FailureLineCase{"locked", "a-05.xml",
                        "Error parsing log file a-05.xml : locked by another process.",
                        "qarnlog: a-05.xml cannot be read: locked by another process\n"},
        FailureLineCase{"too_large", "/v/a-05.xml",
                        "Error parsing log file /v/a-05.xml : too large to read: 8192 bytes.",
                        "qarnlog: /v/a-05.xml is too large to read: 8192 bytes\n"},
        FailureLineCase{"out_of_memory", "a-05.xml",
                        "Error parsing log file a-05.xml : out of memory.",
                        "qarnlog: a-05.xml cannot be read: out of memory\n"},
        FailureLineCase{"read_error", "a-05.xml",
                        "Error parsing log file a-05.xml : Input/output error.",
                        "qarnlog: a-05.xml cannot be read: Input/output error\n"},
        FailureLineCase{"not_a_regular_file", "a-05.xml",
                        "Error parsing log file a-05.xml : not a regular file.",
                        "qarnlog: a-05.xml cannot be read: not a regular file\n"},
        FailureLineCase{"name_with_the_separator", "a : b-05.xml",
                        "Error parsing log file a : b-05.xml : locked by another process.",
                        "qarnlog: a : b-05.xml cannot be read: locked by another process\n"},
        FailureLineCase{"not_well_formed", "a-05.xml",
                        "Error parsing log file a-05.xml : invalid document structure at line 1.",
                        "qarnlog: a-05.xml is not a day file: Error parsing log file a-05.xml : "
                        "invalid document structure at line 1.\n"},
        FailureLineCase{"reason_of_another_name", "a-05.xml",
                        "Error parsing log file b-05.xml : locked by another process.",
                        "qarnlog: a-05.xml is not a day file: Error parsing log file b-05.xml : "
                        "locked by another process.\n"},
        FailureLineCase{"no_document", "a-05.xml", "Document a-05.xml not parsed.",
                        "qarnlog: a-05.xml is not a day file: Document a-05.xml not parsed.\n"},
        FailureLineCase{"no_text", "a-05.xml", "",
                        "qarnlog: a-05.xml is not a day file: it is not a well-formed XML "
                        "document\n"}),
    [](const auto& rInfo) { return std::string(rInfo.param.pcName); });

// The real program on a file that another process keeps locked, and on one larger than any
// memory (a sparse file of a tebibyte), alone and among the files of a merge.
enum class Trouble
{
    // Another open file description holds an exclusive lock on the file.
    LOCKED,
    // The file is extended to TEBIBYTE bytes.
    TOO_LARGE
};
struct ReadFailureCase
{
    const char* pcName;
    Trouble eTrouble;
    bool bMerged;  // listed together with a good file
    // Follows the path directly, so it begins with a space; the test adds the line feed.
    const char* pcReason;
};
void PrintTo(const ReadFailureCase& rCase, std::ostream* pOut) { *pOut << rCase.pcName; }

// The 1 is widened before the shift, since shifting a plain int by 40 is undefined. The value is
// 1099511627776, the number the expected messages contain.
constexpr off_t TEBIBYTE = off_t{1} << 40;

// WithParamInterface adds only the parameter. TestWithParam would bring in a second testing::Test
// base beside the one ToolTest already has.
class ReadFailureTest : public ToolTest, public ::testing::WithParamInterface<ReadFailureCase>
{
protected:
    // Runs even when an ASSERT has left the test early, so the lock is released in that case too,
    // and before the base class cleans up.
    void TearDown() override
    {
        if (m_fdLock >= 0) {
            EXPECT_EQ(close(m_fdLock), 0);
        }
        ToolTest::TearDown();
    }

    // Kept in the fixture so that it stays open during the whole run, since closing it would drop
    // the lock. It remains -1 in the too-large cases.
    int m_fdLock = -1;
};

TEST_P(ReadFailureTest, SaysWhyItCannotBeReadNotThatItIsNoDayFile)
{
    const ReadFailureCase& rCase = GetParam();
    const std::string sGood =
        WriteFile("good-05.xml", DayFileBytes({{"05/03/2024 08:00:00.000", 0x8000, 1, "ok"}}));
    // The content is a proper day file, so the lock or the size is the only thing that can stop it
    // from being read.
    const std::string sBad =
        WriteFile("bad-06.xml", DayFileBytes({{"06/03/2024 08:00:00.000", 0x8000, 2, "no"}}));
    if (rCase.eTrouble == Trouble::LOCKED) {
        // Held by this process's own open file description: the program's shared lock waits
        // its five seconds for it and gives up.
        m_fdLock = open(sBad.c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(m_fdLock, 0) << std::strerror(errno);
        // The lock belongs to this open file description. The program opens the file anew and gets
        // a description of its own, so its shared lock conflicts with this exclusive one.
        ASSERT_EQ(flock(m_fdLock, LOCK_EX), 0) << std::strerror(errno);
    } else {
        // Growing a file with truncate writes no data, so the test needs a file system that allows
        // sparse files of this size, but not the space.
        ASSERT_EQ(truncate(sBad.c_str(), TEBIBYTE), 0) << std::strerror(errno);
    }
    std::vector<std::string> arguments = {"list"};
    if (rCase.bMerged) {
        arguments.push_back(sGood);
    }
    arguments.push_back(sBad);
    const QarnlogResult result = RunQarnlog(arguments);
    // One unreadable file is enough for exit status 1, even when another file was listed.
    EXPECT_EQ(result.nExitCode, 1) << result.sErr;
    // The whole text is compared, so an additional line calling it no day file would fail the
    // test.
    EXPECT_EQ(result.sErr,
              "Error opening log file (error 1002)\nqarnlog: " + sBad + rCase.pcReason + "\n");
    if (rCase.bMerged) {
        // Exactly one record is counted: the good file's. The record in the bad file must not
        // appear in the tally.
        EXPECT_NE(result.sOut.find("1 lines : 0 warnings - 0 errors"), std::string::npos)
            << "the good file is listed: " << result.sOut;
    } else {
        // With no readable file nothing is printed at all, not even a status line of zeros.
        EXPECT_EQ(result.sOut, "");
    }
}

// Each trouble is tried alone and in a merge, with the same reason expected both times. The two
// locked cases take their time, because the program waits for the lock before it gives up.
INSTANTIATE_TEST_SUITE_P(
    Files, ReadFailureTest,
    ::testing::Values(ReadFailureCase{"locked", Trouble::LOCKED, false,
                                      " cannot be read: locked by another process"},
                      ReadFailureCase{"locked_among_others", Trouble::LOCKED, true,
                                      " cannot be read: locked by another process"},
                      ReadFailureCase{"too_large", Trouble::TOO_LARGE, false,
                                      " is too large to read: 1099511627776 bytes"},
                      ReadFailureCase{"too_large_among_others", Trouble::TOO_LARGE, true,
                                      " is too large to read: 1099511627776 bytes"}),
    [](const auto& rInfo) { return std::string(rInfo.param.pcName); });
}  // namespace
