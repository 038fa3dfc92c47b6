// qarnlog's answers to bad input: a clear message on standard error and a non-zero status.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ostream>
#include <regex>
#include <string>
#include <vector>

#include "QarnlogProcess.h"
#include "ToolFixture.h"

namespace {
// One bad command line; "%DIR%" in arguments and messages stands for the test's directory,
// which holds the files that SetUp writes.
struct BadInputCase
{
    // Used as the last part of the test's name, so it must be unique among the cases and hold only
    // letters, digits and underscores.
    const char* pcName;
    std::vector<std::string> arguments;
    // In the cases below, 2 stands for a wrong command line and 1 for a file that cannot be read
    // as a day file.
    int nExitCode;
    // A dot does not match a line feed in this syntax, so a pattern that spans lines needs \n or
    // (.|\n)*. Literal dots, brackets and question marks need a backslash.
    const char* pcErrorPattern;  // a regular expression for the whole of standard error
};

// Test names and failure messages show the case by its name.
void PrintTo(const BadInputCase& rCase, std::ostream* pOut) { *pOut << rCase.pcName; }

const char* const NOT_XML = "This is a plain text file.\n";
// Stops inside a record's text, with both msg and messages still open. The text "half" stands on
// the fourth line, the one the expected message names.
const char* const CUT_FILE =
    "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\r\n<messages>\r\n<msg timestamp=\"05/03/2024 "
    "08:00:00.000\" class=\"C\" method=\"M\" threadid=\"1\" type=\"16384\" id=\"3\">\r\nhalf";
// Well-formed, so the parser accepts it and the failure has to come from the lack of records.
// Below the root it holds body and p, the 2 elements the message counts; the class attribute on p
// does not make it a record.
const char* const OTHER_XML =
    "<?xml version=\"1.0\"?>\r\n<html>\r\n<body/>\r\n<p class=\"x\">text</p>\r\n</html>";

// Replaces every occurrence. The search goes on behind the inserted text, so an sTo that contains
// sFrom is not replaced again. sFrom must not be empty: an empty string is found at every position
// and the loop would never end.
std::string Replace(std::string s, const std::string& sFrom, const std::string& sTo)
{
    for (std::size_t n = s.find(sFrom); n != std::string::npos; n = s.find(sFrom, n + sTo.size())) {
        s.replace(n, sFrom.size(), sTo);
    }
    return s;
}

// Puts a backslash before each character that has a meaning in a regular expression, so that the
// result matches s literally: "/tmp/a.b" becomes "/tmp/a\.b". In the replacement, $& stands for
// the character that was found.
std::string EscapeRegex(const std::string& s)
{
    static const std::regex special(R"([.^$|()\[\]{}*+?\\])");
    return std::regex_replace(s, special, R"(\$&)");
}

class BadInputTest : public ToolTest, public ::testing::WithParamInterface<BadInputCase>
{
protected:
    // Every case gets the full set of files, whether it uses them or not. The base class is set up
    // first because the helpers called here come from it.
    void SetUp() override
    {
        ToolTest::SetUp();
        // A valid file with one record, so that the cases which combine it with a wrong option can
        // fail only because of that option.
        WriteFile("good-05.xml", DayFileBytes({{"05/03/2024 08:00:00.000", 0x8000, 1, "ok"}}));
        WriteFile("text-05.xml", NOT_XML);
        WriteFile("empty-05.xml", "");
        WriteFile("cut-05.xml", CUT_FILE);
        WriteFile("other-05.xml", OTHER_XML);
        // ASSERT rather than EXPECT: without the folder or the pipe, the cases that name them
        // would get a different message, and SetUp ends here instead.
        ASSERT_EQ(mkdir(PathOf("folder").c_str(), 0755), 0);
        ASSERT_EQ(mkfifo(PathOf("pipe-05.xml").c_str(), 0644), 0);  // no writer: opens block
    }
};

// Runs qarnlog once for each case and checks all three results: exit status, empty standard output
// and the text on standard error.
TEST_P(BadInputTest, SaysWhatIsWrongAndFails)
{
    const BadInputCase& rCase = GetParam();
    std::vector<std::string> arguments;
    for (const std::string& s : rCase.arguments) {
        // The arguments take the directory as it is, while the pattern below takes it escaped,
        // since there it is part of a regular expression.
        arguments.push_back(Replace(s, "%DIR%", m_sDirectory));
    }
    const QarnlogResult result = RunQarnlog(arguments);
    EXPECT_EQ(result.nExitCode, rCase.nExitCode) << result.sErr;
    EXPECT_EQ(result.sOut, "") << "nothing on standard output";
    const std::string sPattern = Replace(rCase.pcErrorPattern, "%DIR%", EscapeRegex(m_sDirectory));
    // regex_match has to cover the whole text, so an extra line before or after the expected
    // message fails the case too.
    EXPECT_TRUE(std::regex_match(result.sErr, std::regex(sPattern))) << "standard error:\n"
                                                                     << result.sErr << "pattern:\n"
                                                                     << sPattern;
}

// The viewer's words for a file it cannot open, then why.
#define OPEN_FAILED "Error opening log file \\(error 100[12]\\)\n"
// Starts with a line feed because it ends the message line before it. Written right after a string
// literal it is joined to it, so each pattern that uses it expects exactly two lines.
#define TRY_HELP "\nTry 'qarnlog --help'\\.\n"

// Cases with status 2 end in TRY_HELP, except no_arguments, which gets the whole usage text. Cases
// with status 1 concern the file itself: OPEN_FAILED comes first where the parser refuses the
// content, but not where the file is missing, is not a regular file, or is XML without records.
// The function at the end names each test after its case, as in
// Cases/BadInputTest.SaysWhatIsWrongAndFails/fifo.
INSTANTIATE_TEST_SUITE_P(
    Cases, BadInputTest,
    ::testing::Values(
        BadInputCase{"no_arguments", {}, 2, "Usage: qarnlog list FILE(.|\n)*"},
        BadInputCase{
            "unknown_command", {"show", "x"}, 2, "qarnlog: unknown command 'show'" TRY_HELP},
        BadInputCase{"unknown_option",
                     {"list", "%DIR%/good-05.xml", "--colour"},
                     2,
                     "qarnlog: unknown option '--colour'" TRY_HELP},
        BadInputCase{"option_of_the_other_command",
                     {"list", "%DIR%/good-05.xml", "--debug"},
                     2,
                     "qarnlog: option --debug does not apply to list" TRY_HELP},
        BadInputCase{"level_above_5",
                     {"list", "%DIR%/good-05.xml", "--info", "6"},
                     2,
                     "qarnlog: --info needs a level from 0 to 5, not '6'" TRY_HELP},
        BadInputCase{"level_below_0",
                     {"list", "%DIR%/good-05.xml", "--info=-1"},
                     2,
                     "qarnlog: --info needs a level from 0 to 5, not '-1'" TRY_HELP},
        BadInputCase{"level_not_a_number",
                     {"list", "%DIR%/good-05.xml", "--info", "2x"},
                     2,
                     "qarnlog: --info needs a level from 0 to 5, not '2x'" TRY_HELP},
        BadInputCase{"level_missing",
                     {"list", "%DIR%/good-05.xml", "--info"},
                     2,
                     "qarnlog: --info needs a value" TRY_HELP},
        BadInputCase{"value_for_a_switch",
                     {"list", "%DIR%/good-05.xml", "--json=yes"},
                     2,
                     "qarnlog: option --json takes no value" TRY_HELP},
        BadInputCase{"date_too_long",
                     {"list", "%DIR%/good-05.xml", "--date", "05/03/2024 08:00"},
                     2,
                     "qarnlog: --date takes at most 15 characters, such as 05/03/2024" TRY_HELP},
        BadInputCase{"list_without_file",
                     {"list", "--json"},
                     2,
                     "qarnlog: list needs the day file to read" TRY_HELP},
        BadInputCase{"follow_two_files",
                     {"list", "%DIR%/good-05.xml", "%DIR%/good-05.xml", "--follow"},
                     2,
                     "qarnlog: --follow follows one day file, without --day" TRY_HELP},
        BadInputCase{"follow_a_day",
                     {"list", "--follow", "--day", "%DIR%/good-05.xml"},
                     2,
                     "qarnlog: --follow follows one day file, without --day" TRY_HELP},
        BadInputCase{
            "day_of_a_file_that_is_no_day_file",
            {"list", "--day", "%DIR%/folder"},
            2,
            "qarnlog: --day needs day files such as app-05\\.xml, not '%DIR%/folder'" TRY_HELP},
        BadInputCase{"missing_file",
                     {"list", "%DIR%/absent-05.xml"},
                     1,
                     "qarnlog: %DIR%/absent-05\\.xml: No such file or directory\n"},
        BadInputCase{
            "directory", {"list", "%DIR%/folder"}, 1, "qarnlog: %DIR%/folder: Is a directory\n"},
        BadInputCase{"not_a_regular_file",
                     {"list", "/dev/null"},
                     1,
                     "qarnlog: /dev/null: not a regular file\n"},
        BadInputCase{"fifo",
                     {"list", "%DIR%/pipe-05.xml"},
                     1,
                     "qarnlog: %DIR%/pipe-05\\.xml: not a regular file\n"},
        BadInputCase{"follow_fifo",
                     {"list", "%DIR%/pipe-05.xml", "--follow"},
                     1,
                     "qarnlog: %DIR%/pipe-05\\.xml: not a regular file\n"},
        BadInputCase{"empty_name",
                     {"list", ""},
                     1,
                     "Error opening log file \\(error 1000\\)\nqarnlog: .*\n"},
        BadInputCase{"not_xml",
                     {"list", "%DIR%/text-05.xml"},
                     1,
                     OPEN_FAILED "qarnlog: %DIR%/text-05\\.xml is not a day file: Error parsing "
                                 "log file %DIR%/text-05\\.xml : .*line 1, column 1.*\n"},
        BadInputCase{"empty_file",
                     {"list", "%DIR%/empty-05.xml"},
                     1,
                     OPEN_FAILED "qarnlog: %DIR%/empty-05\\.xml is not a day file: .+\n"},
        BadInputCase{"cut_off_file",
                     {"list", "%DIR%/cut-05.xml", "--json"},
                     1,
                     OPEN_FAILED "qarnlog: %DIR%/cut-05\\.xml is not a day file: Error parsing "
                                 "log file %DIR%/cut-05\\.xml : .*line 4.*\n"},
        BadInputCase{"xml_without_records",
                     {"list", "%DIR%/other-05.xml"},
                     1,
                     "qarnlog: %DIR%/other-05\\.xml is not a day file: none of its 2 elements "
                     "is a log record\n"},
        BadInputCase{"xml_without_records_filtered",
                     {"list", "%DIR%/other-05.xml", "--error"},
                     1,
                     "qarnlog: %DIR%/other-05\\.xml is not a day file: none of its 2 elements "
                     "is a log record\n"},
        BadInputCase{"follow_missing_file",
                     {"list", "%DIR%/absent-05.xml", "--follow"},
                     1,
                     "qarnlog: %DIR%/absent-05\\.xml: No such file or directory\n"},
        BadInputCase{"find_without_day",
                     {"find", "%DIR%", "app"},
                     2,
                     "qarnlog: find needs DIR NAME DAY" TRY_HELP},
        BadInputCase{"find_day_0",
                     {"find", "%DIR%", "app", "0"},
                     2,
                     "qarnlog: DAY must be a day of the month from 1 to 31, not '0'" TRY_HELP},
        BadInputCase{"find_day_32",
                     {"find", "%DIR%", "app", "32"},
                     2,
                     "qarnlog: DAY must be a day of the month from 1 to 31, not '32'" TRY_HELP},
        BadInputCase{"find_day_not_a_number",
                     {"find", "%DIR%", "app", "5th"},
                     2,
                     "qarnlog: DAY must be a day of the month from 1 to 31, not '5th'" TRY_HELP},
        BadInputCase{"find_with_list_option",
                     {"find", "%DIR%", "app", "5", "--json"},
                     2,
                     "qarnlog: option --json does not apply to find" TRY_HELP}),
    [](const auto& rInfo) { return std::string(rInfo.param.pcName); });

// Adds nothing to ToolTest; it gives this test a suite name of its own, apart from the
// parameterised cases.
class UnreadableFileTest : public ToolTest
{
};

TEST_F(UnreadableFileTest, SaysPermissionDenied)
{
    // Permission bits do not stop root, so qarnlog would read the file and the expected error
    // would not come.
    if (geteuid() == 0) {
        GTEST_SKIP() << "root reads every file";
    }
    const std::string sFile =
        WriteFile("good-05.xml", DayFileBytes({{"05/03/2024 08:00:00.000", 0x8000, 1, "ok"}}));
    // Mode 0 shuts out the owner as well. The file can still be deleted afterwards, because that
    // depends on the directory's permissions.
    ASSERT_EQ(chmod(sFile.c_str(), 0), 0);
    const QarnlogResult result = RunQarnlog({"list", sFile});
    EXPECT_EQ(result.nExitCode, 1);
    EXPECT_EQ(result.sErr, "qarnlog: " + sFile + ": Permission denied\n");
}

// Help that was asked for is a success: status 0 and standard output, unlike the usage text for an
// empty command line, which goes to standard error with status 2.
TEST(HelpTest, HelpAndVersionGoToStandardOutput)
{
    for (const std::vector<std::string>& arguments :
         std::vector<std::vector<std::string>>{{"--help"}, {"-h"}, {"help"}, {"list", "--help"}}) {
        const QarnlogResult result = RunQarnlog(arguments);
        EXPECT_EQ(result.nExitCode, 0) << arguments.back();
        // rfind with position 0 tries only the start of the text, so the result is 0 when the
        // output begins with the usage line and npos otherwise.
        EXPECT_EQ(result.sOut.rfind("Usage: qarnlog list FILE", 0), 0u) << arguments.back();
        EXPECT_EQ(result.sErr, "");
    }
    const QarnlogResult version = RunQarnlog({"--version"});
    EXPECT_EQ(version.nExitCode, 0);
    // Accepts any three numbers, such as "qarnlog 1.2.3", and nothing after the line feed; the
    // next test compares the exact version.
    EXPECT_TRUE(std::regex_match(version.sOut, std::regex("qarnlog [0-9]+\\.[0-9]+\\.[0-9]+\n")))
        << version.sOut;
}

TEST(HelpTest, VersionIsTheProjectsVersion)
{
    const QarnlogResult version = RunQarnlog({"--version"});
    EXPECT_EQ(version.nExitCode, 0);
    // QARN_PROJECT_VERSION must expand to a string literal, since it is joined to its neighbours
    // at compile time.
    EXPECT_EQ(version.sOut, "qarnlog " QARN_PROJECT_VERSION "\n");
    EXPECT_EQ(version.sErr, "");
    // Only as the whole command line: after a command it is an unknown option.
    const QarnlogResult late = RunQarnlog({"list", "x.xml", "--version"});
    // A missing file gives status 1, so 2 shows that the options are judged before x.xml is looked
    // for.
    EXPECT_EQ(late.nExitCode, 2);
    EXPECT_EQ(late.sOut, "");
}
}  // namespace
