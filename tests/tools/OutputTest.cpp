// qarnlog's pieces on their own: the filter word of the options, wrapping, JSON strings.
#include <gtest/gtest.h>

#include <clocale>
#include <ostream>
#include <string>
#include <vector>

#include "QarnToolOptions.h"
#include "QarnToolOutput.h"
#include "ToolFixture.h"

namespace {
// Checks option parsing, wrapping, JSON quoting, the status line and the category names against
// exact expected values. The first three are table driven: a case struct goes from
// INSTANTIATE_TEST_SUITE_P into a TEST_P body through GetParam(). Its pcName becomes the test
// name, so the names within one table must differ and hold letters, digits and underscores only.
// Wrapping depends on the process-wide LC_CTYPE locale, so WrapTest sets it before each case and
// puts "C" back afterwards.
struct FilterWordCase
{
    const char* pcName;
    std::vector<const char*> arguments;  // after "list FILE"
    int lFilter;
};

// Test names and failure messages show the case by its name.
void PrintTo(const FilterWordCase& rCase, std::ostream* pOut) { *pOut << rCase.pcName; }

class FilterWordTest : public ::testing::TestWithParam<FilterWordCase>
{
};

TEST_P(FilterWordTest, IsTheViewersWord)
{
    // The argument list begins at the subcommand; there is no program name in front of it.
    std::vector<const char*> argv = {"list", "app-05.xml"};
    argv.insert(argv.end(), GetParam().arguments.begin(), GetParam().arguments.end());
    CQarn_ToolOptions options;
    std::string sError;
    // A failed parse ends the test here, so the filter word is not taken from options that were
    // only partly filled.
    ASSERT_EQ(QarnParseToolOptions(static_cast<int>(argv.size()), argv.data(), options, sError),
              QARN_EXIT_OK)
        << sError;
    EXPECT_EQ(QarnToolFilterWord(options), GetParam().lFilter);
}

// The kinds are single bits that are ORed, with the info level in the low bits: --error with
// --info 2 gives 0x4000 | 0x2000 | 2 = 0x6002. The order of the options does not matter. A
// repeated --info replaces the level, so 1 and then 4 gives 0x2004; merging the levels would give
// 0x2005.
INSTANTIATE_TEST_SUITE_P(
    Options, FilterWordTest,
    ::testing::Values(
        FilterWordCase{"none_passes_everything", {}, 0},
        FilterWordCase{"customer", {"--customer"}, 0x8000},
        FilterWordCase{"error", {"--error"}, 0x4000},
        FilterWordCase{"warning", {"--warning"}, 0x1000},
        FilterWordCase{"info_0", {"--info", "0"}, 0x2000},
        FilterWordCase{"info_5", {"--info=5"}, 0x2005},
        FilterWordCase{"error_and_info_2", {"--error", "--info", "2"}, 0x6002},
        FilterWordCase{"all_four", {"--warning", "--info", "3", "--customer", "--error"}, 0xF003},
        FilterWordCase{"last_level_wins", {"--info", "1", "--info", "4"}, 0x2004}),
    [](const auto& rInfo) { return std::string(rInfo.param.pcName); });

struct WrapCase
{
    const char* pcName;
    const char* pcText;
    // Counted in display columns, not bytes; 0 means no limit.
    std::size_t nWidth;
    std::vector<std::string> lines;
};

// Test names and failure messages show the case by its name.
void PrintTo(const WrapCase& rCase, std::ostream* pOut) { *pOut << rCase.pcName; }

class WrapTest : public ::testing::TestWithParam<WrapCase>
{
protected:
    // Without a UTF-8 locale the multibyte cases could not be decoded or measured in columns. If
    // the locale is missing, the fatal assertion keeps the test body from running.
    void SetUp() override { ASSERT_NE(std::setlocale(LC_CTYPE, "C.UTF-8"), nullptr); }
    void TearDown() override { static_cast<void>(std::setlocale(LC_CTYPE, "C")); }
};

TEST_P(WrapTest, BreaksIntoTheColumn)
{
    EXPECT_EQ(QarnWrapText(GetParam().pcText, GetParam().nWidth), GetParam().lines);
}

// The space at a break is dropped: "Disk full" takes 9 of 10 columns and "on /var" starts the next
// line. Tab stops lie 8 columns apart, so "a\tb" gets 7 spaces, and "\tretrying" at width 10 has
// room for 8 spaces and "re". Three wide characters at width 4 split two and one. Some literals
// are cut in two after a byte such as \x9B, because a hex escape would also swallow the digits
// that follow it.
INSTANTIATE_TEST_SUITE_P(
    Texts, WrapTest,
    ::testing::Values(
        WrapCase{"empty_text_is_one_empty_line", "", 10, {""}},
        WrapCase{"fits", "Disk full.", 10, {"Disk full."}},
        WrapCase{"no_limit",
                 "a long line that is never broken",
                 0,
                 {"a long line that is never broken"}},
        WrapCase{"breaks_after_a_space", "Disk full on /var", 10, {"Disk full", "on /var"}},
        WrapCase{"words_that_fill_the_column", "abcde fghij klmno", 11, {"abcde fghij", "klmno"}},
        WrapCase{"long_word_cut", "abcdefghijklmnop", 6, {"abcdef", "ghijkl", "mnop"}},
        WrapCase{"line_feeds_kept", "one\ntwo\n\nfour", 10, {"one", "two", "", "four"}},
        WrapCase{"final_line_feed_gives_an_empty_line", "one\n", 10, {"one", ""}},
        WrapCase{"tab_to_the_next_stop", "a\tb", 0, {"a       b"}},
        WrapCase{"indent_kept_on_the_first_piece", "\tretrying", 10, {"        re", "trying"}},
        WrapCase{"control_characters_as_spaces", "cr\rend", 0, {"cr end"}},
        WrapCase{"wide_characters_take_two_columns",
                 "\xE6\x9D\xB1\xE4\xBA\xAC\xE9\x83\xBD",
                 4,
                 {"\xE6\x9D\xB1\xE4\xBA\xAC", "\xE9\x83\xBD"}},
        WrapCase{"never_inside_a_character",
                 "\xC3\xA9\xC3\xA9\xC3\xA9",
                 2,
                 {"\xC3\xA9\xC3\xA9", "\xC3\xA9"}},
        WrapCase{"c1_controls_as_spaces",
                 "\xC2\x9B"
                 "31mred\xC2\x80\xC2\x9F!",
                 0,
                 {" 31mred  !"}},
        WrapCase{"lone_c1_byte_as_space",
                 "a\x9B"
                 "2Jb",
                 0,
                 {"a 2Jb"}},
        WrapCase{"c1_control_breaks_like_a_space",
                 "abcd\xC2\x85"
                 "efgh",
                 5,
                 {"abcd", "efgh"}}),
    [](const auto& rInfo) { return std::string(rInfo.param.pcName); });

struct JsonStringCase
{
    const char* pcName;
    // A std::string, unlike the texts of the other tables, because one case holds a NUL byte in
    // the middle.
    std::string sText;
    const char* pcJson;
};

// Test names and failure messages show the case by its name.
void PrintTo(const JsonStringCase& rCase, std::ostream* pOut) { *pOut << rCase.pcName; }

class JsonStringTest : public ::testing::TestWithParam<JsonStringCase>
{
};

TEST_P(JsonStringTest, IsValidJson)
{
    std::string sOut;
    QarnAppendJsonString(sOut, GetParam().sText);
    EXPECT_EQ(sOut, GetParam().pcJson);
    JsonValue value;
    std::string sError;
    // The exact comparison above shows the bytes; this shows that a JSON parser accepts them too.
    // Both are EXPECTs, so one failure does not hide the other.
    EXPECT_TRUE(ParseJson(sOut, value, sError)) << sError;
}

INSTANTIATE_TEST_SUITE_P(
    Strings, JsonStringTest,
    ::testing::Values(
        JsonStringCase{"plain", "Disk full.", "\"Disk full.\""},
        JsonStringCase{"quote_and_backslash", "a\"b\\c", "\"a\\\"b\\\\c\""},
        JsonStringCase{"short_escapes", "\n\r\t\b\f", "\"\\n\\r\\t\\b\\f\""},
        JsonStringCase{"other_controls", std::string("\x01\x1f\0x", 4),
                       "\"\\u0001\\u001f\\u0000x\""},
        JsonStringCase{"utf8_kept",
                       "Gr\xC3\xBC\xC3\x9F"
                       "e \xF0\x9F\x98\x80",
                       "\"Gr\xC3\xBC\xC3\x9F"
                       "e \xF0\x9F\x98\x80\""},
        JsonStringCase{"line_separators_escaped", "\xE2\x80\xA8\xE2\x80\xA9", "\"\\u2028\\u2029\""},
        JsonStringCase{"c1_controls_escaped", "a\xC2\x80\xC2\x9B\xC2\x9F\xC2\xA0",
                       "\"a\\u0080\\u009b\\u009f\xC2\xA0\""},
        JsonStringCase{"latin1_byte_replaced", "caf\xE9", "\"caf\\ufffd\""},
        JsonStringCase{"cut_sequence_replaced", "ab\xE6\x9D", "\"ab\\ufffd\\ufffd\""},
        JsonStringCase{"overlong_replaced", "\xC0\xAF", "\"\\ufffd\\ufffd\""},
        JsonStringCase{"surrogate_replaced", "\xED\xA0\x80", "\"\\ufffd\\ufffd\\ufffd\""}),
    [](const auto& rInfo) { return std::string(rInfo.param.pcName); });

TEST(WrapAsciiLocaleTest, C1ControlsOfTheParsersUtf8AsSpaces)
{
    // In a plain ASCII locale the parser writes UTF-8, which the locale cannot read.
    ASSERT_NE(std::setlocale(LC_CTYPE, "C"), nullptr);
    // The pair C2 9B becomes one space, not two, while C3 A9 passes through unchanged although the
    // locale cannot decode it.
    EXPECT_EQ(QarnWrapText("a\xC2\x9B"
                           "2J\xC3\xA9",
                           0),
              std::vector<std::string>{"a 2J\xC3\xA9"});
}

TEST(StatusLineTest, CountsAsTheViewerDoes)
{
    CQarn_RecordTally tally;
    EXPECT_EQ(tally.StatusLine(), "0 lines : 0 warnings - 0 errors");
    // Eight categories give eight lines; 1 comes twice (warnings) and 2 three times (errors),
    // while 0, 3 and 8 count as lines only.
    for (const int nCategory : {0, 1, 2, 3, 8, 1, 2, 2}) {
        tally.Add(nCategory);
    }
    EXPECT_EQ(tally.StatusLine(), "8 lines : 2 warnings - 3 errors");
}

TEST(KindNameTest, NamesEveryCategory)
{
    // The index is the category, so an info level n stands at n + 3: category 8 is "info 5". The
    // loop bound below must follow the size of this table.
    const char* const pcNames[] = {"customer", "warning", "error",  "info 0", "info 1",
                                   "info 2",   "info 3",  "info 4", "info 5"};
    for (int n = 0; n < 9; ++n) {
        EXPECT_STREQ(QarnKindName(n), pcNames[n]);
    }
    // The nearest values outside the range on either side must give a name too, not read beyond a
    // table.
    EXPECT_STREQ(QarnKindName(9), "?");
    EXPECT_STREQ(QarnKindName(-1), "?");
}
}  // namespace
