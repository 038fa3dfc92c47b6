// The numbers threadid, type and id as the parse decodes them for the walk, against the decimal
// conversion of their texts as GetLogElement gives them to the caller.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <string>

#include "CQarn_LogParser.h"
#include "QarnXmlText.h"
#include "ReaderFixture.h"

namespace {
struct NumberCase
{
    const char* name;
    const char* pcText;  // the attribute's value as it stands in the file
    std::int32_t lValue;
};

// Every value is the conversion of the text that the caller's 20-byte buffer holds: the
// attribute's first 19 characters.
const NumberCase NUMBER_CASES[] = {
    {"plain", "49152", 49152},
    {"plus_sign", "+17", 17},
    {"minus_sign", "-17", -17},
    {"sign_alone", "-", 0},
    {"two_signs", "+-3", 0},
    {"minus_zero", " -0", 0},
    {"leading_spaces", "   42", 42},
    {"tab_and_line_feed_read_as_spaces", "&#9;&#10; 7", 7},
    {"spaces_only", "   ", 0},
    {"space_after_sign", "- 5", 0},
    {"leading_zeros", "0007", 7},
    {"junk_after_digits", "12ab", 12},
    {"space_between_digits", "12 34", 12},
    {"letters_only", "abc", 0},
    {"hex_prefix", "0xC000", 0},
    {"empty", "", 0},
    {"largest", "2147483647", INT32_MAX},
    {"overflow_saturates", "2147483648", INT32_MAX},
    {"smallest", "-2147483648", INT32_MIN},
    {"underflow_saturates", "-99999999999", INT32_MIN},
    {"digits_beyond_nineteen_characters", "0000000000000000000012", 0},
    {"digits_up_to_nineteen_characters", "000000000000000001234", 12},
    {"spaces_fill_nineteen_characters", "                   5", 0},
    // A character beyond ASCII where the conversion stops: the walk converts the text itself.
    {"no_break_space_before_digits", "&#160;12", 0},
    {"letter_after_digits", "12&#233;3", 12},
    {"other_script_digits", "&#x663;&#x664;", 0},
    {"ideographic_space_before_digits", "&#x3000;8", 0},
};

class ReaderNumberTest : public ReaderTest, public ::testing::WithParamInterface<NumberCase>
{
};

TEST_P(ReaderNumberTest, WalkGivesTheConversionOfTheText)
{
    const NumberCase& r = GetParam();
    // The same text in all three numbers, between two plain records.
    const std::string sPath =
        WriteDayFile("numbers-05.xml", {RecordSpec().Id("1"),
                                        RecordSpec().ThreadId(r.pcText).Type(r.pcText).Id(r.pcText),
                                        RecordSpec().Id("3")});
    CQarn_LogParser parser;
    ASSERT_EQ(parser.Open(sPath.c_str()), 0) << parser.GetLastFailureText();
    LogElement st{};
    ASSERT_EQ(parser.GetLogElement(st), 0);
    EXPECT_EQ(st.lId, 1);
    ASSERT_EQ(parser.GetLogElement(st), 0);
    EXPECT_EQ(st.lThreadId, r.lValue);
    EXPECT_EQ(st.lType, r.lValue);
    EXPECT_EQ(st.lId, r.lValue);
    ASSERT_EQ(parser.GetLogElement(st), 0);
    EXPECT_EQ(st.lId, 3);
    EXPECT_EQ(parser.GetLogElement(st), -1);
}

INSTANTIATE_TEST_SUITE_P(Texts, ReaderNumberTest, ::testing::ValuesIn(NUMBER_CASES), CaseName());

// The decoding of the parse on its own, on the library's units: whatever it decides equals the
// conversion of the converted text; it leaves to the walk only what depends on a character
// beyond ASCII.
struct UnitsCase
{
    const char* name;
    std::u16string sUnits;
    bool bDecided;
};

class NumberUnitsTest : public ::testing::TestWithParam<UnitsCase>
{
};

TEST_P(NumberUnitsTest, DecidesOnlyWhatAsciiDecides)
{
    const UnitsCase& r = GetParam();
    std::int32_t lValue = -1;
    EXPECT_EQ(QarnAtol32Units(r.sUnits.data(), r.sUnits.size(), &lValue), r.bDecided);
    if (r.bDecided) {
        std::string sText(r.sUnits.begin(), r.sUnits.end());  // ASCII: one byte a unit
        sText.resize(std::min<std::size_t>(sText.size(), QARN_NUMBER_TEXT_SIZE - 1));
        EXPECT_EQ(lValue, QarnAtol32(sText.c_str()));
    } else {
        EXPECT_EQ(lValue, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Units, NumberUnitsTest,
    ::testing::Values(UnitsCase{"digits", u"8195", true}, UnitsCase{"empty", u"", true},
                      UnitsCase{"junk_after_digits", u"12ab", true},
                      UnitsCase{"vertical_tab_and_form_feed", u"\v\f-9", true},
                      UnitsCase{"overflow", u"99999999999999", true},
                      UnitsCase{"wide_after_ascii_stop", u"12x\u00E9", true},
                      UnitsCase{"wide_beyond_nineteen_units", u"0000000000000000001\u00E9", true},
                      UnitsCase{"wide_where_digits_stop", u"12\u00E9", false},
                      UnitsCase{"wide_before_digits", u"\u00A012", false},
                      UnitsCase{"wide_after_sign", u"-\u0663", false}),
    CaseName());
}  // namespace
