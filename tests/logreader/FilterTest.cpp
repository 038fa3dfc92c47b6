// The type and date filters, set through SetFilter and applied by GetLogElement.
#include <functional>
#include <string>
#include <vector>

#include "ReaderFixture.h"

// Rows of cases print by their names, wherever they are declared in this file.
using qarn_test::operator<<;

namespace {
using qarn_test::operator<<;

// Keeps the ids in the order the records were read, so one comparison with an expected list also
// catches a missing, repeated or misplaced record.
std::vector<int> Ids(const std::vector<LogElement>& records)
{
    std::vector<int> ids;
    ids.reserve(records.size());
    for (const LogElement& st : records) {
        ids.push_back(st.lId);
    }
    return ids;
}
}  // namespace

// ---------------------------------------------------------------------------------------------
// Type filter word against record word, and the record's display category

struct TypeCase
{
    const char* name;
    // Written into the day file as decimal text, so 0xC000 becomes "49152".
    int lType;    // the record's word
    // 0 means no filter and lets every word pass, even 0.
    int lFilter;  // the filter word
    bool bPasses;
    // Compared only when the record passes; in skipped rows it just documents the word. The rows
    // show a precedence: 0x1000 gives 1 even beside 0x4000 (0x5000), 0x4000 gives 2 even beside
    // 0x8000 (0xC000), 0x8000 gives 0 even beside 0x2000 (0xA002), and 0x2000 alone gives 3 plus
    // the level, so 0x2003 gives 6.
    short nCategory;
};

// WithParamInterface rather than TestWithParam, because ReaderTest already brings in
// ::testing::Test and a second copy of that base would be ambiguous.
class TypeFilterTest : public ReaderTest, public ::testing::WithParamInterface<TypeCase>
{
};

TEST_P(TypeFilterTest, PassesOrSkipsTheRecord)
{
    const TypeCase& rCase = GetParam();
    const std::string sPath =
        WriteDayFile("type.xml", {RecordSpec().Type(std::to_string(rCase.lType)).Id("5")});
    CQarn_LogParser parser;
    // Set before Open on purpose: the filter belongs to the parser and must survive the opening of
    // a file.
    parser.SetFilter("type", static_cast<long>(rCase.lFilter));
    ASSERT_EQ(parser.Open(sPath.c_str()), 0);
    LogElement st{};
    const int nResult = parser.GetLogElement(st);
    if (rCase.bPasses) {
        ASSERT_EQ(nResult, 0);
        EXPECT_EQ(st.lType, rCase.lType);
        EXPECT_EQ(st.nCategory, rCase.nCategory);
        // The file holds a single record, so the next call has to report the end.
        EXPECT_EQ(parser.GetLogElement(st), -1);
    } else {
        // A skipped record gives no result of its own: the call moves on to the next element and
        // here meets the end, so a caller sees the same -1 as after the last record.
        EXPECT_EQ(nResult, -1);
    }
    EXPECT_TRUE(Logged().empty()) << "a filtered record is not a failure";
}

// The level occupies the low three bits, so n must stay within 0 to 7; 8 would carry into a bit
// outside them. LEVEL(5) is 0x2005.
constexpr int LEVEL(int n) { return 0x2000 + n; }
// 0xF005: each of the four class bits plus the highest level, so it passes any record that has at
// least one class bit. Word 0 has none and is still skipped.
constexpr int ALL_BITS_LEVEL_5 = 0x8000 | 0x4000 | 0x1000 | LEVEL(5);

// A nonzero filter passes a record if the two words share 0x8000, 0x4000 or 0x1000, or if both
// have 0x2000 and the record's level is not above the filter's. Low bits 6 count as level 4 and 7
// as level 5, so 0x2006 passes 0x2004 but not 0x2003. Without 0x2000 the low bits mean nothing:
// 0x0005 is skipped by 0x2005.
INSTANTIATE_TEST_SUITE_P(
    Words, TypeFilterTest,
    ::testing::Values(
        TypeCase{"no_filter_passes_0xC000", 0xC000, 0, true, 2},
        TypeCase{"customer_error_passes_customer", 0xC000, 0x8000, true, 2},
        TypeCase{"customer_error_passes_error", 0xC000, 0x4000, true, 2},
        TypeCase{"customer_error_skipped_by_warning", 0xC000, 0x1000, false, 2},
        TypeCase{"customer_error_skipped_by_level_5", 0xC000, LEVEL(5), false, 2},
        TypeCase{"info0_warning_passes_warning", 0x3000, 0x1000, true, 1},
        TypeCase{"info0_warning_passes_level_0", 0x3000, LEVEL(0), true, 1},
        TypeCase{"info0_warning_passes_level_5", 0x3000, LEVEL(5), true, 1},
        TypeCase{"info0_warning_skipped_by_customer", 0x3000, 0x8000, false, 1},
        TypeCase{"info0_warning_skipped_by_error", 0x3000, 0x4000, false, 1},
        TypeCase{"info3_passes_level_3", LEVEL(3), LEVEL(3), true, 6},
        TypeCase{"info3_passes_level_4", LEVEL(3), LEVEL(4), true, 6},
        TypeCase{"info3_passes_level_5", LEVEL(3), LEVEL(5), true, 6},
        TypeCase{"info3_skipped_by_level_0", LEVEL(3), LEVEL(0), false, 6},
        TypeCase{"info3_skipped_by_level_2", LEVEL(3), LEVEL(2), false, 6},
        TypeCase{"bits_110_are_level_4", 0x2006, LEVEL(4), true, 7},
        TypeCase{"bits_110_skipped_by_level_3", 0x2006, LEVEL(3), false, 7},
        TypeCase{"bits_111_are_level_5", 0x2007, LEVEL(5), true, 8},
        TypeCase{"level_bits_without_info_bit", 0x0005, LEVEL(5), false, 0},
        TypeCase{"level_bits_without_info_bit_no_filter", 0x0005, 0, true, 0},
        TypeCase{"word_0_skipped", 0, ALL_BITS_LEVEL_5, false, 0},
        TypeCase{"word_0_no_filter", 0, 0, true, 0},
        TypeCase{"customer_info2_passes_customer", 0x8000 | LEVEL(2), 0x8000, true, 0},
        TypeCase{"customer_info2_passes_level_2", 0x8000 | LEVEL(2), LEVEL(2), true, 0},
        TypeCase{"customer_info2_skipped_by_level_1", 0x8000 | LEVEL(2), LEVEL(1), false, 0},
        TypeCase{"customer_low_bits_no_info_bit", 0x8002, LEVEL(2), false, 0},
        TypeCase{"error_and_warning_is_warning", 0x5000, 0x4000, true, 1},
        TypeCase{"level_0_passes_0x2000", 0x2000, LEVEL(0), true, 3},
        TypeCase{"level_0_skips_0x2001", 0x2001, LEVEL(0), false, 4},
        TypeCase{"all_bits_pass_warning", 0x1000, ALL_BITS_LEVEL_5, true, 1},
        TypeCase{"all_bits_pass_info5", LEVEL(5), ALL_BITS_LEVEL_5, true, 8},
        TypeCase{"all_bits_pass_customer", 0x8000, ALL_BITS_LEVEL_5, true, 0}),
    CaseName());

// ---------------------------------------------------------------------------------------------
// Date filter: a text that the timestamp must contain

struct DateCase
{
    const char* name;
    const char* pcFilter;
    // In file order; an empty list means that no record may pass.
    std::vector<int> ids;  // the records of dates.xml that pass
};

class DateFilterTest : public ReaderTest, public ::testing::WithParamInterface<DateCase>
{
};

TEST_P(DateFilterTest, PassesTheTimestampsThatContainTheText)
{
    CQarn_LogParser parser;
    parser.SetFilter("date", GetParam().pcFilter);
    const ReadResult result = ReadFile(parser, FixturePath("dates.xml"));
    EXPECT_EQ(Ids(result.records), GetParam().ids);
    // Reading must finish with the ordinary end, also when the filter lets nothing through.
    EXPECT_EQ(result.nLast, -1);
}

// The text may stand anywhere in the timestamp, as "14:07" does, and is compared character by
// character, so the same date written in another order finds nothing. The empty text is contained
// in every timestamp and therefore switches the filter off.
INSTANTIATE_TEST_SUITE_P(
    Filters, DateFilterTest,
    ::testing::Values(DateCase{"one_day", "05/03/2004", {2, 3}},
                      DateCase{"one_year", "2004", {1, 2, 3, 4}},
                      DateCase{"empty_passes_all", "", {1, 2, 3, 4, 5}},
                      DateCase{"hour_and_minute", "14:07", {3}},
                      DateCase{"no_timestamp_matches", "05/03/2005", {}},
                      DateCase{"case_and_order_matter", "2004/03/05", {}},
                      // Over 15 characters: cut to "05/03/2004 14:0".
                      DateCase{"overlong_is_cut_to_15", "05/03/2004 14:07:09.999", {3}}),
    CaseName());

// ---------------------------------------------------------------------------------------------
// SetFilter: keys without regard to case, unknown keys, text and number forms

struct SetFilterCase
{
    const char* name;
    // Runs on a fresh parser before the file is read; the results of SetFilter are checked inside
    // it.
    std::function<void(CQarn_LogParser&)> set;
    std::vector<int> ids;  // the records of the mixed file that pass
};

class SetFilterTest : public ReaderTest, public ::testing::WithParamInterface<SetFilterCase>
{
};

TEST_P(SetFilterTest, SetsWhatTheKeyNames)
{
    // In hexadecimal the words are 0x8000, 0x4000, 0x2002, 0x2005 and 0x1000. Types and days are
    // spread so that each filter below picks a different, recognisable set: records 1 and 2 share
    // a day, as do 3 and 4.
    const std::string sPath = WriteDayFile(
        "mixed.xml", {RecordSpec().Id("1").Type("32768").TimeStamp("05/03/2004 10:00:00.000"),
                      RecordSpec().Id("2").Type("16384").TimeStamp("05/03/2004 11:00:00.000"),
                      RecordSpec().Id("3").Type("8194").TimeStamp("06/03/2004 12:00:00.000"),
                      RecordSpec().Id("4").Type("8197").TimeStamp("06/03/2004 13:00:00.000"),
                      RecordSpec().Id("5").Type("4096").TimeStamp("07/03/2004 14:00:00.000")});
    CQarn_LogParser parser;
    GetParam().set(parser);
    const ReadResult result = ReadFile(parser, sPath);
    EXPECT_EQ(Ids(result.records), GetParam().ids);
}

// An unknown key also returns 0, so only the records read show that it had no effect. For the
// number 5 as a date, the digit 5 occurs in the timestamps of records 1 and 2 alone.
INSTANTIATE_TEST_SUITE_P(
    Keys, SetFilterTest,
    ::testing::Values(
        SetFilterCase{"nothing_set", [](CQarn_LogParser&) {}, {1, 2, 3, 4, 5}},
        SetFilterCase{"type_in_capitals",
                      [](CQarn_LogParser& p) { EXPECT_EQ(p.SetFilter("TYPE", "16384"), 0); },
                      {2}},
        SetFilterCase{"unknown_key_changes_nothing",
                      [](CQarn_LogParser& p) { EXPECT_EQ(p.SetFilter("level", "16384"), 0); },
                      {1, 2, 3, 4, 5}},
        SetFilterCase{"type_text_abc_is_0",
                      [](CQarn_LogParser& p) {
                          // A real filter first: if "abc" were ignored instead of being taken as
                          // 0, this one would remain and only record 2 would pass.
                          p.SetFilter("type", "16384");
                          EXPECT_EQ(p.SetFilter("type", "abc"), 0);
                      },
                      {1, 2, 3, 4, 5}},
        SetFilterCase{"number_of_level_5_passes_every_info",
                      [](CQarn_LogParser& p) { EXPECT_EQ(p.SetFilter("type", 0x2005L), 0); },
                      {3, 4}},
        SetFilterCase{"date_in_mixed_case",
                      [](CQarn_LogParser& p) { EXPECT_EQ(p.SetFilter("DaTe", "06/03/2004"), 0); },
                      {3, 4}},
        SetFilterCase{"date_as_number_5",
                      [](CQarn_LogParser& p) { EXPECT_EQ(p.SetFilter("date", 5L), 0); },
                      {1, 2}},
        SetFilterCase{"both_filters",
                      [](CQarn_LogParser& p) {
                          // Both filters must agree: the date leaves records 3 and 4, then level 2
                          // keeps 3 (0x2002) and drops 4 (0x2005).
                          p.SetFilter("date", "06/03/2004");
                          p.SetFilter("type", 0x2002L);
                      },
                      {3}},
        SetFilterCase{"cleared_again",
                      [](CQarn_LogParser& p) {
                          // Starts from the filters of the row above, which leave only record 3,
                          // so getting all five back proves that both were cleared.
                          p.SetFilter("date", "06/03/2004");
                          p.SetFilter("type", 0x2002L);
                          p.SetFilter("date", "");
                          // The suffix selects the number form; a plain 0 is also a null pointer
                          // constant and would fit the text form as well.
                          p.SetFilter("type", 0L);
                      },
                      {1, 2, 3, 4, 5}}),
    CaseName());

using FilterChangeTest = ReaderTest;

TEST_F(FilterChangeTest, TakesEffectFromTheNextElement)
{
    CQarn_LogParser parser;
    ASSERT_EQ(parser.Open(FixturePath("dates.xml").c_str()), 0);
    LogElement st{};
    ASSERT_EQ(parser.GetLogElement(st), 0);
    EXPECT_EQ(st.lId, 1);
    // Changing a filter neither rewinds nor closes the document: the next call continues after
    // record 1, passes over 2 and 3, and returns 4. Record 5 does not match, so the call after
    // that reports the end.
    parser.SetFilter("date", "06/03");
    ASSERT_EQ(parser.GetLogElement(st), 0);
    EXPECT_EQ(st.lId, 4);
    EXPECT_EQ(parser.GetLogElement(st), -1);
}
