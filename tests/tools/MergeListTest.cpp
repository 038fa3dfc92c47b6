// qarnlog list of several files and of a day (--day), through the real program: the order,
// the File column, the "file" member, and files that cannot be read beside those that can.
#include <gtest/gtest.h>

#include <ostream>
#include <regex>
#include <string>
#include <vector>

#include "QarnlogProcess.h"
#include "ToolFixture.h"

namespace {
// A day of program "app" (its customer and debug file, as the writer fills them at debug
// level 1) and the customer file of a program "web" of the same day.
std::vector<FixtureRecord> AppCustomer()
{
    // Record 1 is also in AppDebug() with the same content and must come out as one row naming
    // both files. Record 3 is in this file alone.
    return {{"05/03/2024 08:00:00.000", 0x8000, 1, "Order 17 confirmed."},
            {"05/03/2024 08:00:02.000", 0x8000, 3, "Order 17 shipped."}};
}

std::vector<FixtureRecord> AppDebug()
{
    // Record 4 has the same timestamp as record 3 of the customer file, so their order in the list
    // shows how ties between files are settled. A change to record 1 must be made in both
    // functions, or the two stop being merged.
    return {{"05/03/2024 08:00:00.000", 0x8000, 1, "Order 17 confirmed."},
            {"05/03/2024 08:00:01.000", 0x4000, 2, "Payment refused by the bank."},
            {"05/03/2024 08:00:02.000", 0x2001, 4, "Label printed."}};
}

std::vector<FixtureRecord> WebCustomer()
{
    // Record 10 is half a second earlier than anything of "app", so a merged list must start in
    // this file, whatever its place among the arguments. Record 11 shares its timestamp with
    // record 2.
    return {{"05/03/2024 07:59:59.500", 0x1000, 10, "Slow answer.", "CHttp", "Serve"},
            {"05/03/2024 08:00:01.000", 0x8000, 11, "Page shown.", "CHttp", "Serve"}};
}

// The search resumes behind the inserted text, so an sTo that contains sFrom is not replaced
// again. sFrom must not be empty: it would be found at every step and the loop would not end.
std::string Replace(std::string s, const std::string& sFrom, const std::string& sTo)
{
    for (std::size_t n = s.find(sFrom); n != std::string::npos; n = s.find(sFrom, n + sTo.size())) {
        s.replace(n, sFrom.size(), sTo);
    }
    return s;
}

// Puts a backslash before the characters with a meaning in a regular expression, so that a
// directory name matches itself: "/tmp/a.b" becomes "/tmp/a\.b".
std::string EscapeRegex(const std::string& s)
{
    static const std::regex special(R"([.^$|()\[\]{}*+?\\])");
    // In the replacement, $& stands for the character matched and the backslash before it is taken
    // literally.
    return std::regex_replace(s, special, R"(\$&)");
}

// The rows printed, each as "file#id": the first word of every line that starts a record,
// and the number that ends under the heading's "Nb".
std::vector<std::string> Rows(const std::string& sOut)
{
    // Unlike RowIds() in the list tests, this also requires the File column and puts the file name
    // before the id, so a row credited to the wrong file fails.
    std::vector<std::string> rows;
    const std::vector<std::string> lines = Lines(sOut);
    if (lines.size() < 2) {
        return rows;
    }
    // The match includes the blank before "Nb"; the offset plus three is where the right-aligned
    // ids end.
    const std::size_t nNb = lines.front().find(" Nb ");
    if (lines.front().rfind("File ", 0) != 0 || nNb == std::string::npos) {
        ADD_FAILURE() << "no heading with a File column in:\n" << sOut;
        return rows;
    }
    const std::size_t nEnd = nNb + 3;
    for (std::size_t i = 1; i + 1 < lines.size(); ++i) {
        const std::string& rs = lines[i];
        // Continuation lines of a wrapped message have an empty File cell and so start with a
        // blank.
        if (rs.empty() || rs[0] == ' ') {
            continue;
        }
        std::size_t nStart = nEnd;
        while (nStart > 0 && std::isdigit(static_cast<unsigned char>(rs[nStart - 1]))) {
            --nStart;
        }
        // The File cell ends at the first blank. Merged names are joined by "+" without blanks, so
        // "app-05.xml+app-05-d.xml#1" comes out whole.
        rows.push_back(rs.substr(0, rs.find(' ')) + "#" + rs.substr(nStart, nEnd - nStart));
    }
    return rows;
}

// The same from JSON lines: "file#id".
std::vector<std::string> JsonRows(const std::string& sOut)
{
    std::vector<std::string> rows;
    for (const std::string& sLine : Lines(sOut)) {
        JsonValue value;
        std::string sError;
        if (!ParseJson(sLine, value, sError)) {
            ADD_FAILURE() << sError << " in " << sLine;
            continue;
        }
        // Nine members: the eight of a single file's list and "file", which must come last.
        EXPECT_EQ(value.memberOrder.size(), 9u) << sLine;
        EXPECT_EQ(value.memberOrder.back(), "file") << "the file after the eight fields";
        rows.push_back(value.members["file"].sValue + "#" + value.members["id"].sNumber);
    }
    return rows;
}

// One command line with the rows, status line, exit code and standard error it must give.
struct MergeCase
{
    const char* pcName;
    std::vector<std::string> arguments;  // after "list"; %DIR% is the test's directory
    std::vector<std::string> rows;       // "file#id" in the order printed
    const char* pcStatus;
    // 1 as soon as a named file cannot be read, even if the others are listed. A debug file
    // missing under --day is merely noted and leaves it 0.
    int nExitCode;
    // Has to match standard error from start to end, so an empty pattern demands silence. Dots in
    // file names need their own escape; the directory is escaped by the test.
    const char* pcErrorPattern;  // standard error, a regular expression; %DIR% as above
};

void PrintTo(const MergeCase& rCase, std::ostream* pOut) { *pOut << rCase.pcName; }

// Also serves the plain TEST_F tests below. Those have no parameter, so they must not call
// GetParam().
class MergeListTest : public ToolTest, public ::testing::WithParamInterface<MergeCase>
{
protected:
    // Runs before each test, so a test may overwrite one of the files without affecting the
    // others.
    void SetUp() override
    {
        ToolTest::SetUp();
        WriteFile("app-05.xml", DayFileBytes(AppCustomer()));
        WriteFile("app-05-d.xml", DayFileBytes(AppDebug()));
        // There is no web-05-d.xml; the cases that expect the note about a missing debug file
        // depend on that.
        WriteFile("web-05.xml", DayFileBytes(WebCustomer()));
        // Cut short: not well-formed.
        const std::string sWhole = DayFileBytes(AppCustomer());
        // Half of the bytes leave the document without its end, so the parser must report an
        // error.
        WriteFile("bad-05.xml", sWhole.substr(0, sWhole.size() / 2));
    }
};

// Checks the table in full and then the same rows as JSON. The second run must end with the same
// exit code, so an unreadable file counts there too.
TEST_P(MergeListTest, RowsFilesAndStatus)
{
    const MergeCase& rCase = GetParam();
    std::vector<std::string> arguments = {"list"};
    for (const std::string& s : rCase.arguments) {
        // The cases are built before a test has its directory, which is why they hold %DIR% and
        // the path is put in here.
        arguments.push_back(Replace(s, "%DIR%", m_sDirectory));
    }
    const QarnlogResult result = RunQarnlog(arguments);
    EXPECT_EQ(result.nExitCode, rCase.nExitCode) << result.sErr;
    // Here the path becomes part of a regular expression, so it is escaped first, unlike in the
    // arguments above.
    const std::string sPattern = Replace(rCase.pcErrorPattern, "%DIR%", EscapeRegex(m_sDirectory));
    // regex_match() takes the whole text, and a dot does not match a line feed: ".*\n" stands for
    // the rest of one line, and a further line fails.
    EXPECT_TRUE(std::regex_match(result.sErr, std::regex(sPattern))) << "standard error:\n"
                                                                     << result.sErr;
    EXPECT_EQ(Rows(result.sOut), rCase.rows) << result.sOut;
    const std::vector<std::string> lines = Lines(result.sOut);
    // The status line is expected even when no file could be read, with three zeros.
    EXPECT_EQ(lines.empty() ? "" : lines.back(), rCase.pcStatus);

    arguments.emplace_back("--json");
    const QarnlogResult json = RunQarnlog(arguments);
    EXPECT_EQ(json.nExitCode, rCase.nExitCode) << json.sErr;
    EXPECT_EQ(JsonRows(json.sOut), rCase.rows) << json.sOut;
}

// --day leads to the same pair from either file and puts the customer file first, so both cases
// name "app-05.xml+app-05-d.xml". Five records give four rows, because record 1 is merged. With
// files named singly, their order decides ties and the joined name: debug file first gives
// "app-05-d.xml+app-05.xml", and 4 before 3. Newest first is the exact reverse of oldest first,
// ties included. --date also matches a time, as "08:00:01" shows.
INSTANTIATE_TEST_SUITE_P(
    Merges, MergeListTest,
    ::testing::Values(
        // The customer record in both files once; at 08:00:02 the customer file first.
        MergeCase{"day_from_customer_file",
                  {"--day", "%DIR%/app-05.xml", "--oldest-first"},
                  {"app-05.xml+app-05-d.xml#1", "app-05-d.xml#2", "app-05.xml#3", "app-05-d.xml#4"},
                  "4 lines : 0 warnings - 1 errors",
                  0,
                  ""},
        MergeCase{"day_from_debug_file",
                  {"--oldest-first", "--day", "%DIR%/app-05-d.xml"},
                  {"app-05.xml+app-05-d.xml#1", "app-05-d.xml#2", "app-05.xml#3", "app-05-d.xml#4"},
                  "4 lines : 0 warnings - 1 errors",
                  0,
                  ""},
        MergeCase{"two_files_newest_first",
                  {"%DIR%/app-05.xml", "%DIR%/app-05-d.xml"},
                  {"app-05-d.xml#4", "app-05.xml#3", "app-05-d.xml#2", "app-05.xml+app-05-d.xml#1"},
                  "4 lines : 0 warnings - 1 errors",
                  0,
                  ""},
        // Among equal timestamps the files come in the order given.
        MergeCase{"three_files_of_two_programs",
                  {"%DIR%/app-05-d.xml", "%DIR%/web-05.xml", "%DIR%/app-05.xml", "--oldest-first"},
                  {"web-05.xml#10", "app-05-d.xml+app-05.xml#1", "app-05-d.xml#2", "web-05.xml#11",
                   "app-05-d.xml#4", "app-05.xml#3"},
                  "6 lines : 1 warnings - 1 errors",
                  0,
                  ""},
        MergeCase{"filters_apply_to_every_file",
                  {"--error", "%DIR%/app-05.xml", "%DIR%/app-05-d.xml", "%DIR%/web-05.xml",
                   "--warning", "--oldest-first"},
                  {"web-05.xml#10", "app-05-d.xml#2"},
                  "2 lines : 1 warnings - 1 errors",
                  0,
                  ""},
        MergeCase{"day_of_two_programs",
                  {"--day", "%DIR%/app-05.xml", "%DIR%/web-05.xml", "--date", "08:00:01"},
                  {"web-05.xml#11", "app-05-d.xml#2"},
                  "2 lines : 0 warnings - 1 errors",
                  0,
                  "qarnlog: %DIR%/web-05-d\\.xml: no such file, the day is listed without it\n"},
        MergeCase{"day_without_debug_file",
                  {"--day", "%DIR%/web-05.xml"},
                  {"web-05.xml#11", "web-05.xml#10"},
                  "2 lines : 1 warnings - 0 errors",
                  0,
                  "qarnlog: %DIR%/web-05-d\\.xml: no such file, the day is listed without it\n"},
        MergeCase{"missing_file_said_others_listed",
                  {"%DIR%/absent-05.xml", "%DIR%/web-05.xml"},
                  {"web-05.xml#11", "web-05.xml#10"},
                  "2 lines : 1 warnings - 0 errors",
                  1,
                  "qarnlog: %DIR%/absent-05\\.xml: No such file or directory\n"},
        MergeCase{"damaged_file_said_others_listed",
                  {"%DIR%/web-05.xml", "%DIR%/bad-05.xml", "--oldest-first"},
                  {"web-05.xml#10", "web-05.xml#11"},
                  "2 lines : 1 warnings - 0 errors",
                  1,
                  "Error opening log file \\(error 1002\\)\nqarnlog: %DIR%/bad-05\\.xml is not a "
                  "day file: Error parsing log file %DIR%/bad-05\\.xml : .*\n"},
        MergeCase{"nothing_readable",
                  {"%DIR%/absent-05.xml", "%DIR%/bad-05.xml"},
                  {},
                  "0 lines : 0 warnings - 0 errors",
                  1,
                  "qarnlog: %DIR%/absent-05\\.xml: No such file or directory\nError opening log "
                  "file \\(error 1002\\)\nqarnlog: .*\n"}),
    [](const auto& rInfo) { return std::string(rInfo.param.pcName); });

// The whole output of a day on a terminal of 120 columns: the File column first, the
// message wrapped in what the terminal leaves, its continuation under the message column.
TEST_F(MergeListTest, DayTableOnANarrowTerminal)
{
    std::vector<FixtureRecord> debug = AppDebug();
    // Long enough to need three lines in the message column.
    debug[1].sText =
        "Payment refused by the bank: the card has expired and no other card is known.";
    // Replaces the debug file that SetUp() wrote.
    WriteFile("app-05-d.xml", DayFileBytes(debug));
    // File, kind and timestamp take 60 columns with their gaps, and the part after the message
    // takes 27, which leaves 33. "Payment refused by the bank: the" has 32, so "card" moves to the
    // next line, indented by 60.
    const QarnlogResult result =
        RunQarnlog({"list", "--day", PathOf("app-05.xml"), "--oldest-first"}, {{"COLUMNS", "120"}});
    EXPECT_EQ(result.nExitCode, 0) << result.sErr;
    EXPECT_EQ(result.sErr, "");
    EXPECT_EQ(result.sOut,
              "File                     Kind      Timestamp                Message                 "
              "           Nb  Class          Method\n"
              "app-05.xml+app-05-d.xml  customer  05/03/2024 08:00:00.000  Order 17 confirmed.     "
              "            1  COrderService  Ship\n"
              "app-05-d.xml             error     05/03/2024 08:00:01.000  Payment refused by the "
              "bank: the    2  COrderService  Ship\n"
              "                                                            card has expired and no "
              "other\n"
              "                                                            card is known.\n"
              "app-05.xml               customer  05/03/2024 08:00:02.000  Order 17 shipped.       "
              "            3  COrderService  Ship\n"
              "app-05-d.xml             info 1    05/03/2024 08:00:02.000  Label printed.          "
              "            4  COrderService  Ship\n"
              "4 lines : 0 warnings - 1 errors\n");
}

// One file alone keeps its output: no File column, no "file" member.
TEST_F(MergeListTest, OneFileHasNoFileColumn)
{
    const QarnlogResult result = RunQarnlog({"list", PathOf("app-05.xml")});
    // "Kind" at the very start of the output shows that no column comes before it.
    EXPECT_EQ(result.sOut.rfind("Kind ", 0), 0u) << result.sOut;
    const QarnlogResult json = RunQarnlog({"list", PathOf("app-05.xml"), "--json"});
    EXPECT_EQ(json.sOut.find("\"file\""), std::string::npos) << json.sOut;
}
}  // namespace
