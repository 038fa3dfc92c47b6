// qarnlog list: filters, order, counts and the layout of the rows, through the real program.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "QarnlogProcess.h"
#include "ToolFixture.h"

namespace {
// The five records of the viewer's own example, oldest first: customer, warning, error,
// info level 2, info level 5.
std::vector<FixtureRecord> FiveRecords()
{
    // The ids rise with the timestamps, so a list of ids shows the order. Two layout tests search
    // the file's bytes for the timestamps ending in 08:00:03 and 08:00:04; changing those here
    // breaks their searches.
    return {
        {"05/03/2024 08:00:00.000", 0x8000, 101, "Order 17 confirmed.", "COrderService", "Confirm"},
        {"05/03/2024 08:00:01.000", 0x1000, 102, "Stock low for article 4711.", "CStock",
         "Reserve"},
        {"05/03/2024 08:00:02.000", 0x4000, 103, "Payment refused by the bank.", "CPayment",
         "Charge"},
        {"05/03/2024 08:00:03.000", 0x2002, 104, "Cache warmed.", "CCache", "Load"},
        {"05/03/2024 08:00:04.000", 0x2005, 105, "Query plan chosen.", "CStore", "Query"},
    };
}

// Records of several days, and the words that combine bits: 0xC000 (customer and error, an
// error), 0x5000 (error and warning, a warning), 0x3000 (info level 0 and warning, a warning).
std::vector<FixtureRecord> DatedRecords()
{
    // Record 204 has the earliest date but stands last in the file. The unfiltered case expects
    // 204, 203, 202, 201, so a single file is listed in reverse file order and not sorted by
    // timestamp. Moving a record here changes the expected ids.
    return {
        {"05/03/2024 09:00:00.000", 0xC000, 201, "Payment service down."},
        {"06/03/2024 09:00:00.000", 0x5000, 202, "Retrying the payment."},
        {"05/04/2024 09:00:00.000", 0x2003, 203, "Nightly export done."},
        {"05/04/2023 09:00:00.000", 0x3000, 204, "No log file found for the 5 of the month."},
    };
}

// The ids of the rows in the order printed: the number that ends in the heading's "Nb" column,
// on every line that starts a record (continuation lines start with spaces).
std::vector<int> RowIds(const std::string& sOut)
{
    // Reads the ids by their position in the row, since a message may hold numbers too. Positions
    // are counted in bytes, which equal columns for ASCII text only; rows with other characters
    // before the id need a comparison of the whole output instead.
    std::vector<int> ids;
    const std::vector<std::string> lines = Lines(sOut);
    // Without rows there is just the status line, and that is no failure.
    if (lines.size() < 2) {
        return ids;
    }
    const std::size_t nNb = lines.front().find(" Nb ");
    if (nNb == std::string::npos) {
        // ADD_FAILURE notes the failure and goes on, so it can be used in a function that returns
        // a value, where the ASSERT macros cannot.
        ADD_FAILURE() << "no heading in:\n" << sOut;
        return ids;
    }
    // The match starts at the blank before "Nb", so three further is the offset just behind the
    // "b", where the right-aligned ids end.
    const std::size_t nEnd = nNb + 3;
    // Starts behind the heading and stops before the last line, which is the status line.
    for (std::size_t i = 1; i + 1 < lines.size(); ++i) {
        const std::string& rs = lines[i];
        if (rs.empty() || rs[0] == ' ') {
            continue;
        }
        // Walks back from the end of the column until a character is neither a digit nor a minus
        // sign. For "  103" the start moves three places left, and the blank ends the walk. The
        // minus sign is taken in because ids can be negative.
        std::size_t nStart = nEnd;
        while (nStart > 0 && (std::isdigit(static_cast<unsigned char>(rs[nStart - 1])) ||
                              rs[nStart - 1] == '-')) {
            --nStart;
        }
        ids.push_back(std::stoi(rs.substr(nStart, nEnd - nStart)));
    }
    return ids;
}

// The ids of qarnlog's JSON lines, in order.
std::vector<int> JsonIds(const std::string& sOut)
{
    // Each line must parse as an object with an id. A status line among them is no such object and
    // would fail the test.
    std::vector<int> ids;
    for (const std::string& sLine : Lines(sOut)) {
        JsonValue value;
        std::string sError;
        if (!ParseJson(sLine, value, sError)) {
            ADD_FAILURE() << sError << " in " << sLine;
            // The bad line is left out after its failure is noted, so the ids of the other lines
            // are still compared.
            continue;
        }
        ids.push_back(std::stoi(value.members["id"].sNumber));
    }
    return ids;
}

// Output without a line gives an empty string, which matches no expected status; back() on an
// empty vector would be undefined.
std::string LastLine(const std::string& sOut)
{
    const std::vector<std::string> lines = Lines(sOut);
    return lines.empty() ? "" : lines.back();
}

// Names the record set a case is run on, so the table of cases need not repeat the records.
enum class Fixture
{
    // One record for each of customer, warning and error, and two info levels, so a filter on a
    // kind shows directly in the ids.
    FIVE,
    DATED
};

// One command line and what it must print. The same ids are expected from the table and from the
// JSON lines.
struct ListCase
{
    // Used as the gtest name, so letters, digits and underscores only, and no two alike.
    const char* pcName;
    Fixture eFixture;
    // Passed as separate arguments behind the file name. An option's value may be the next
    // argument or follow an equals sign; the cases use both forms.
    std::vector<std::string> options;
    std::vector<int> ids;  // in the order printed
    // The entire last line. The counts cover the rows listed, not the whole file, and the wording
    // stays "1 lines" for a single row.
    const char* pcStatus;
};

// Test names and failure messages show the case by its name.
void PrintTo(const ListCase& rCase, std::ostream* pOut) { *pOut << rCase.pcName; }

class ListFilterTest : public ToolTest, public ::testing::WithParamInterface<ListCase>
{
};

// Runs the program twice with the same filters, first for the table and then for JSON, and holds
// both to the same ids. A filter that worked in one output form alone would fail here.
TEST_P(ListFilterTest, RowsAndStatusLine)
{
    const ListCase& rCase = GetParam();
    const std::string sFile =
        WriteFile("app-05.xml",
                  DayFileBytes(rCase.eFixture == Fixture::FIVE ? FiveRecords() : DatedRecords()));
    std::vector<std::string> arguments = {"list", sFile};
    arguments.insert(arguments.end(), rCase.options.begin(), rCase.options.end());

    const QarnlogResult result = RunQarnlog(arguments);
    EXPECT_EQ(result.nExitCode, 0) << result.sErr;
    EXPECT_EQ(result.sErr, "");
    EXPECT_EQ(RowIds(result.sOut), rCase.ids) << result.sOut;
    EXPECT_EQ(LastLine(result.sOut), rCase.pcStatus);
    // RowIds() gives no ids both for a lone status line and for a heading without rows, so the
    // full output is compared to tell them apart.
    if (rCase.ids.empty()) {
        EXPECT_EQ(result.sOut, std::string(rCase.pcStatus) + "\n") << "no heading without rows";
    }

    // The same records, in the same order, as JSON lines; no status line there.
    arguments.emplace_back("--json");
    const QarnlogResult json = RunQarnlog(arguments);
    EXPECT_EQ(json.nExitCode, 0) << json.sErr;
    // For a case without ids this means no JSON line at all.
    EXPECT_EQ(JsonIds(json.sOut), rCase.ids) << json.sOut;
}

// Bits of the type word: 0x8000 customer, 0x4000 error, 0x2000 info with its level in the low
// digits, 0x1000 warning. Kinds given together widen the list, while --date narrows it: "2024"
// with --warning drops 204, which has the bit but is of 2023. --info passes levels up to its
// number, so 0 passes 0x3000 but not 0x2003. A filter looks at the single bits, the status line
// counts by category: 201 (0xC000) passes --customer and is counted as an error.
INSTANTIATE_TEST_SUITE_P(
    Filters, ListFilterTest,
    ::testing::Values(
        ListCase{"newest_first_by_default",
                 Fixture::FIVE,
                 {},
                 {105, 104, 103, 102, 101},
                 "5 lines : 1 warnings - 1 errors"},
        ListCase{"oldest_first",
                 Fixture::FIVE,
                 {"--oldest-first"},
                 {101, 102, 103, 104, 105},
                 "5 lines : 1 warnings - 1 errors"},
        ListCase{"info_level_2_passes_level_2_only",
                 Fixture::FIVE,
                 {"--info", "2"},
                 {104},
                 "1 lines : 0 warnings - 0 errors"},
        ListCase{"info_level_5_passes_every_level",
                 Fixture::FIVE,
                 {"--info=5"},
                 {105, 104},
                 "2 lines : 0 warnings - 0 errors"},
        ListCase{"info_level_0_passes_no_higher_level",
                 Fixture::FIVE,
                 {"--info", "0"},
                 {},
                 "0 lines : 0 warnings - 0 errors"},
        ListCase{
            "customer", Fixture::FIVE, {"--customer"}, {101}, "1 lines : 0 warnings - 0 errors"},
        ListCase{"error", Fixture::FIVE, {"--error"}, {103}, "1 lines : 0 warnings - 1 errors"},
        ListCase{"warning", Fixture::FIVE, {"--warning"}, {102}, "1 lines : 1 warnings - 0 errors"},
        ListCase{"kinds_combine",
                 Fixture::FIVE,
                 {"--customer", "--oldest-first", "--error"},
                 {101, 103},
                 "2 lines : 0 warnings - 1 errors"},
        ListCase{"all_kinds",
                 Fixture::FIVE,
                 {"--customer", "--error", "--warning", "--info", "5"},
                 {105, 104, 103, 102, 101},
                 "5 lines : 1 warnings - 1 errors"},
        ListCase{"combined_words_counted_by_category",
                 Fixture::DATED,
                 {},
                 {204, 203, 202, 201},
                 "4 lines : 2 warnings - 1 errors"},
        ListCase{"customer_and_error_word_passes_customer",
                 Fixture::DATED,
                 {"--customer"},
                 {201},
                 "1 lines : 0 warnings - 1 errors"},
        ListCase{"info_and_warning_word_passes_info_0",
                 Fixture::DATED,
                 {"--info", "0"},
                 {204},
                 "1 lines : 1 warnings - 0 errors"},
        ListCase{"warning_bit_in_combined_words",
                 Fixture::DATED,
                 {"--warning"},
                 {204, 202},
                 "2 lines : 2 warnings - 0 errors"},
        ListCase{"date_of_one_day",
                 Fixture::DATED,
                 {"--date", "05/03/2024"},
                 {201},
                 "1 lines : 0 warnings - 1 errors"},
        ListCase{"date_of_one_month",
                 Fixture::DATED,
                 {"--date=03/2024"},
                 {202, 201},
                 "2 lines : 1 warnings - 1 errors"},
        ListCase{"date_of_one_year",
                 Fixture::DATED,
                 {"--date", "2024"},
                 {203, 202, 201},
                 "3 lines : 1 warnings - 1 errors"},
        ListCase{"date_and_kind",
                 Fixture::DATED,
                 {"--date", "2024", "--warning"},
                 {202},
                 "1 lines : 1 warnings - 0 errors"},
        ListCase{"date_that_matches_nothing",
                 Fixture::DATED,
                 {"--date", "2022"},
                 {},
                 "0 lines : 0 warnings - 0 errors"}),
    [](const auto& rInfo) { return std::string(rInfo.param.pcName); });

// Compares whole outputs where padding, wrapping or the absence of further lines matters, which
// ids alone would not show.
class ListLayoutTest : public ToolTest
{
};

// A column is as wide as its widest cell or heading, with two blanks between columns: "customer"
// makes the first one eight wide, so "Timestamp" starts at offset ten. The ids are aligned to the
// right, the other columns to the left.
TEST_F(ListLayoutTest, AlignsTheColumnsOfEveryRow)
{
    const std::string sFile = WriteFile("app-05.xml", DayFileBytes(FiveRecords()));
    const QarnlogResult result = RunQarnlog({"list", sFile});
    EXPECT_EQ(result.nExitCode, 0);
    // The rows as the terminal shows them.
    // clang-format off
    const char* const pcExpected =
        "Kind      Timestamp                Message                        Nb  Class          Method\n"
        "info 5    05/03/2024 08:00:04.000  Query plan chosen.            105  CStore         Query\n"
        "info 2    05/03/2024 08:00:03.000  Cache warmed.                 104  CCache         Load\n"
        "error     05/03/2024 08:00:02.000  Payment refused by the bank.  103  CPayment       Charge\n"
        "warning   05/03/2024 08:00:01.000  Stock low for article 4711.   102  CStock         Reserve\n"
        "customer  05/03/2024 08:00:00.000  Order 17 confirmed.           101  COrderService  Confirm\n"
        "5 lines : 1 warnings - 1 errors\n";
    // clang-format on
    EXPECT_EQ(result.sOut, pcExpected);
}

// Of the 80 columns, kind and timestamp take 33 with their gaps, and the part from the gap before
// the id to the end of "Method" takes 20. That leaves 27 for the message, exactly the length of
// "Disk full on /var/lib/store".
TEST_F(ListLayoutTest, WrapsAndIndentsMessagesWithinTheWidth)
{
    // The second message is short enough not to wrap, but its own line feeds must start new lines,
    // and its tab must become eight blanks, counted from the start of the message column.
    const std::string sFile = WriteFile(
        "app-05.xml",
        DayFileBytes({
            {"05/03/2024 10:00:00.000", 0x4000, 7,
             "Disk full on /var/lib/store while saving order 17; retrying in 5 seconds.", "CStore",
             "Save"},
            {"05/03/2024 10:00:01.000", 0x2001, 12, "Saved.\n\tsize: 4 KB\nend", "CStore", "Save"},
        }));
    const QarnlogResult result = RunQarnlog({"list", sFile, "--oldest-first"}, {{"COLUMNS", "80"}});
    EXPECT_EQ(result.nExitCode, 0);
    // The rows as the terminal shows them.
    // clang-format off
    const char* const pcExpected =
        "Kind    Timestamp                Message                      Nb  Class   Method\n"
        "error   05/03/2024 10:00:00.000  Disk full on /var/lib/store   7  CStore  Save\n"
        "                                 while saving order 17;\n"
        "                                 retrying in 5 seconds.\n"
        "info 1  05/03/2024 10:00:01.000  Saved.                       12  CStore  Save\n"
        "                                         size: 4 KB\n"
        "                                 end\n"
        "2 lines : 0 warnings - 1 errors\n";
    // clang-format on
    EXPECT_EQ(result.sOut, pcExpected);
}

TEST_F(ListLayoutTest, CountsTheWideCharactersOfTheLocale)
{
    // Two ideographs take two columns each: four columns, padded to the heading's seven.
    const std::string sFile = WriteFile(
        "app-05.xml",
        DayFileBytes({{"05/03/2024 10:00:00.000", 0x8000, 1, "&#26481;&#20140;", "C", "M"},
                      {"05/03/2024 10:00:01.000", 0x8000, 2, "Tokyo", "C", "M"}}));
    // The two ideographs are six bytes but four columns. Padding by bytes would add one blank
    // where three are needed, and the id would no longer stand under "Nb".
    const QarnlogResult result = RunQarnlog({"list", sFile, "--oldest-first"});
    // The rows as the terminal shows them.
    // clang-format off
    const char* const pcExpected =
        "Kind      Timestamp                Message  Nb  Class  Method\n"
        "customer  05/03/2024 10:00:00.000  \xE6\x9D\xB1\xE4\xBA\xAC      1  C      M\n"
        "customer  05/03/2024 10:00:01.000  Tokyo     2  C      M\n"
        "2 lines : 0 warnings - 0 errors\n";
    // clang-format on
    EXPECT_EQ(result.sOut, pcExpected);
}

// A day file without records is a valid file: exit code 0, nothing on standard error, and no
// heading.
TEST_F(ListLayoutTest, SkeletonAloneGivesTheStatusLineOnly)
{
    const std::string sFile = WriteFile("app-05.xml", DayFileBytes({}));
    const QarnlogResult result = RunQarnlog({"list", sFile});
    EXPECT_EQ(result.nExitCode, 0);
    EXPECT_EQ(result.sOut, "0 lines : 0 warnings - 0 errors\n");
    EXPECT_EQ(result.sErr, "");
}

TEST_F(ListLayoutTest, ElementsThatAreNotRecordsArePassedOverWithANote)
{
    // The inserted element has type 16384, the error word 0x4000, so counting it would turn the
    // status line's one error into two. If the timestamp searched for were absent, insert() would
    // throw and fail the test rather than leave the file unchanged.
    std::string sBytes = DayFileBytes(FiveRecords());
    // An element without its id between the records, as the viewer passes it over.
    sBytes.insert(sBytes.find("<msg timestamp=\"05/03/2024 08:00:03"),
                  "<msg timestamp=\"05/03/2024 08:00:02.500\" class=\"C\" method=\"M\" "
                  "threadid=\"1\" type=\"16384\">\r\nno id\r\n</msg>\r\n\r\n");
    const std::string sFile = WriteFile("app-05.xml", sBytes);
    const QarnlogResult result = RunQarnlog({"list", sFile});
    EXPECT_EQ(result.nExitCode, 0);
    EXPECT_EQ(RowIds(result.sOut), (std::vector<int>{105, 104, 103, 102, 101}));
    EXPECT_EQ(LastLine(result.sOut), "5 lines : 1 warnings - 1 errors");
    // The note goes to standard error, so standard output holds the records and status line alone,
    // and the exit code stays 0.
    EXPECT_EQ(result.sErr,
              "qarnlog: " + sFile + ": 1 elements that are not log records were passed over\n");
}

TEST_F(ListLayoutTest, BeforeDamageListsTheRecordsBeforeTheDamageAndSaysWhere)
{
    // The 40 characters kept of the fifth record are 16 up to the opening quote, 23 of timestamp
    // and the closing quote. The file thus ends inside a start tag, with four whole records before
    // it.
    std::string sBytes = DayFileBytes(FiveRecords());
    // The file ends in the middle of its fifth record.
    sBytes.resize(sBytes.find("<msg timestamp=\"05/03/2024 08:00:04") + 40);
    const std::string sFile = WriteFile("app-05.xml", sBytes);
    // Without --before-damage the same file must be refused outright, with no row printed, even
    // though four records could be read.
    const QarnlogResult refused = RunQarnlog({"list", sFile, "--oldest-first"});
    EXPECT_EQ(refused.nExitCode, 1);
    EXPECT_EQ(refused.sOut, "");
    const QarnlogResult result = RunQarnlog({"list", sFile, "--oldest-first", "--before-damage"});
    EXPECT_EQ(result.nExitCode, 0) << result.sErr;
    EXPECT_EQ(RowIds(result.sOut), (std::vector<int>{101, 102, 103, 104}));
    // rfind() with position 0 tests for a prefix. The text ends before the line number, so the
    // test does not depend on how many lines the fixture writes.
    EXPECT_EQ(result.sErr.rfind("qarnlog: " + sFile + " is damaged at line ", 0), 0u)
        << result.sErr;
    EXPECT_NE(result.sErr.find(": only the records before the damage were listed\n"),
              std::string::npos)
        << result.sErr;
    // A whole file reads as it always does, without a word on stderr.
    const std::string sWhole = WriteFile("whole-05.xml", DayFileBytes(FiveRecords()));
    // The option must change nothing for an undamaged file, including the default order, newest
    // first.
    const QarnlogResult whole = RunQarnlog({"list", sWhole, "--before-damage"});
    EXPECT_EQ(whole.nExitCode, 0);
    EXPECT_EQ(RowIds(whole.sOut), (std::vector<int>{105, 104, 103, 102, 101}));
    EXPECT_EQ(whole.sErr, "");
    // Following a file is reading it whole, again and again.
    EXPECT_EQ(RunQarnlog({"list", sFile, "--before-damage", "--follow"}).nExitCode, 2);
}
}  // namespace
