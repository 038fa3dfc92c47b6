// The viewer's plain texts on their own, without Qt or a window: kind words, copied lines,
// details, and matching texts against the fields of a row.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "QuorvelMatch.h"
#include "QuorvelRowText.h"

namespace {

// An error record of thread 4242 with id 1004, as the list holds it.
CQuorvelRow ErrorRow()
{
    CQuorvelRow row;
    row.stCells = {"05/03/2004 12:00:01.001", "Disk full on /var, caf\xC3\xA9 closed", "1004",
                   "CStock", "Count"};
    row.nCategory = 2;
    row.lType = 0x4000;
    row.lThreadId = 4242;
    return row;
}

}  // namespace

// Kind words, copies, details ------------------------------------------------------------------

struct KindCase
{
    const char* name;
    int nCategory;
    const char* pcWord;
};

class KindWordTest : public ::testing::TestWithParam<KindCase>
{
};

TEST_P(KindWordTest, NamesTheCategory)
{
    EXPECT_STREQ(QuorvelKindText(GetParam().nCategory), GetParam().pcWord);
    EXPECT_EQ(QuorvelKindWord(GetParam().nCategory), GetParam().pcWord);
}

INSTANTIATE_TEST_SUITE_P(
    Categories, KindWordTest,
    ::testing::Values(KindCase{"customer", 0, "customer"}, KindCase{"warning", 1, "warning"},
                      KindCase{"error", 2, "error"}, KindCase{"info_0", 3, "info level 0"},
                      KindCase{"info_5", 8, "info level 5"},
                      KindCase{"past_the_last", 9, "unknown"}, KindCase{"negative", -1, "unknown"}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(RowTextTest, CopyLineHoldsTheKindAndEveryCellOrTheMessageAlone)
{
    const CQuorvelRow row = ErrorRow();
    EXPECT_EQ(QuorvelCopyLine(row, false),
              "error\t05/03/2004 12:00:01.001\tDisk full on /var, caf\xC3\xA9 closed\t1004\t"
              "CStock\tCount\n");
    EXPECT_EQ(QuorvelCopyLine(row, true), "Disk full on /var, caf\xC3\xA9 closed\n");
    // A row with fewer cells than columns copies the missing ones as empty texts.
    CQuorvelRow shortRow;
    shortRow.stCells = {"t", "two\nlines"};
    shortRow.nCategory = 0;
    EXPECT_EQ(QuorvelCopyLine(shortRow, false), "customer\tt\t\"two\nlines\"\t\t\t\n");
    EXPECT_EQ(QuorvelCopyLine(shortRow, true), "two\nlines\n");
}

namespace {

// Reads text as a spreadsheet does: fields between cSeparator, records ending with a line
// feed, a field in double quotes taking separators,
// line breaks and doubled quotes as its own. A quote anywhere else, or an unclosed one, fails.
bool ReadDelimited(const std::string& stText, char cSeparator,
                   std::vector<std::vector<std::string>>& stRecords)
{
    stRecords.clear();
    std::vector<std::string> stFields;
    std::string stField;
    bool bQuoted = false;
    bool bWasQuoted = false;
    for (std::size_t i = 0; i < stText.size(); ++i) {
        const char c = stText[i];
        if (bQuoted) {
            if (c != '"') {
                stField += c;
            } else if (i + 1 < stText.size() && stText[i + 1] == '"') {
                stField += '"';
                ++i;
            } else {
                bQuoted = false;
                bWasQuoted = true;
            }
            continue;
        }
        if (c == '"') {
            if (!stField.empty() || bWasQuoted) {
                return false;
            }
            bQuoted = true;
        } else if (c == cSeparator) {
            stFields.push_back(stField);
            stField.clear();
            bWasQuoted = false;
        } else if (c == '\n') {
            stFields.push_back(stField);
            stRecords.push_back(stFields);
            stFields.clear();
            stField.clear();
            bWasQuoted = false;
        } else if (bWasQuoted) {
            return false;
        } else {
            stField += c;
        }
    }
    return !bQuoted && stFields.empty() && stField.empty();
}

}  // namespace

struct CopyCase
{
    const char* name;
    const char* pcMessage;
    const char* pcClass;
};

class CopyFormatTest : public ::testing::TestWithParam<CopyCase>
{
};

TEST_P(CopyFormatTest, ReadsBackAsTheFieldsOfTheRows)
{
    CQuorvelRow row = ErrorRow();
    row.stCells[1] = GetParam().pcMessage;
    row.stCells[3] = GetParam().pcClass;
    const std::vector<std::string> stExpected = {"error", row.stCells[0], row.stCells[1],
                                                 "1004",  row.stCells[3], "Count"};
    const std::vector<std::vector<std::string>> stTwoRows = {stExpected, stExpected};
    struct
    {
        char cSeparator;
        std::string stText;
    } const aFormats[] = {{'\t', QuorvelCopyLine(row, false) + QuorvelCopyLine(row, false)},
                          {',', QuorvelCsvLine(row) + QuorvelCsvLine(row)}};
    for (const auto& format : aFormats) {
        std::vector<std::vector<std::string>> stRecords;
        ASSERT_TRUE(ReadDelimited(format.stText, format.cSeparator, stRecords))
            << "separator " << static_cast<int>(format.cSeparator) << ": " << format.stText;
        EXPECT_EQ(stRecords, stTwoRows) << format.stText;
    }
    // Copy message keeps the raw text.
    EXPECT_EQ(QuorvelCopyLine(row, true), std::string(GetParam().pcMessage) + "\n");
}

INSTANTIATE_TEST_SUITE_P(Fields, CopyFormatTest,
                         ::testing::Values(CopyCase{"plain", "Disk full", "CStock"},
                                           CopyCase{"tab", "before\tafter", "CStock"},
                                           CopyCase{"crlf", "line one\r\nline two\r\n", "CStock"},
                                           CopyCase{"lone_cr", "a\rb", "CStock"},
                                           CopyCase{"quotes", "say \"hi\" and \"\"", "C\"Quoted\""},
                                           CopyCase{"quote_first", "\"start", "CStock"},
                                           CopyCase{"comma", "one, two", "CA,B"},
                                           CopyCase{"everything", "\"a\"\t,\r\n\"", "\t"},
                                           CopyCase{"empty", "", ""}),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(RowTextTest, QuotesOnlyTheFieldsThatNeedIt)
{
    CQuorvelRow row = ErrorRow();
    row.stCells[1] = "a,b\tc";
    EXPECT_EQ(QuorvelCopyLine(row, false),
              "error\t05/03/2004 12:00:01.001\t\"a,b\tc\"\t1004\tCStock\tCount\n");
    EXPECT_EQ(QuorvelCsvLine(row), "error,05/03/2004 12:00:01.001,\"a,b\tc\",1004,CStock,Count\n");
    row.stCells[1] = "say \"hi\"";
    EXPECT_EQ(QuorvelCsvLine(row),
              "error,05/03/2004 12:00:01.001,\"say \"\"hi\"\"\",1004,CStock,Count\n");
}

struct CutMarkCase
{
    const char* name;
    std::string stMessage;
    bool bCut;
    std::size_t nChars;
};

class CutMarkTest : public ::testing::TestWithParam<CutMarkCase>
{
};

TEST_P(CutMarkTest, DetailsSayWhereATextWasCut)
{
    const CutMarkCase& cc = GetParam();
    std::size_t nChars = 0;
    EXPECT_EQ(QuorvelIsCut(cc.stMessage, &nChars), cc.bCut);
    CQuorvelRow row = ErrorRow();
    row.stCells[1] = cc.stMessage;
    const std::string stDetails = QuorvelDetailsText(row);
    const std::string stHead =
        cc.bCut ? "\nMessage (cut at " + std::to_string(cc.nChars) + " characters):\n"
                : std::string("\nMessage:\n");
    EXPECT_NE(stDetails.find(stHead + cc.stMessage + "\n"), std::string::npos) << stDetails;
    if (cc.bCut) {
        EXPECT_EQ(nChars, cc.nChars);
    }
}

std::string Repeat(const char* pcUnit, std::size_t nCount)
{
    std::string st;
    for (std::size_t i = 0; i < nCount; ++i) {
        st += pcUnit;
    }
    return st;
}

INSTANTIATE_TEST_SUITE_P(
    Texts, CutMarkTest,
    ::testing::Values(
        CutMarkCase{"cut_ascii", QuorvelListText(std::string(4095, 'x').c_str(), true), true, 4095},
        CutMarkCase{"cut_before_a_wide_letter",
                    QuorvelListText(std::string(4093, 'x').c_str(), true), true, 4093},
        CutMarkCase{"cut_euros", QuorvelListText(Repeat("\xE2\x82\xAC", 1365).c_str(), true), true,
                    1365},
        CutMarkCase{"whole_text_that_fills_the_field", std::string(4095, 'x'), false, 0},
        CutMarkCase{"short_text_ending_with_an_ellipsis", "Waiting\xE2\x80\xA6", false, 0},
        CutMarkCase{"long_but_not_at_the_limit",
                    QuorvelListText(std::string(4000, 'x').c_str(), true), false, 0},
        CutMarkCase{"past_the_limit", std::string(4096, 'x') + "\xE2\x80\xA6", false, 0}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(RowTextTest, ListTextGetsTheMarkOnlyWhenCut)
{
    EXPECT_EQ(QuorvelListText("abc", false), "abc");
    EXPECT_EQ(QuorvelListText("abc", true), "abc\xE2\x80\xA6");
    EXPECT_EQ(QuorvelListText(nullptr, false), "");
}

TEST(RowTextTest, DetailsShowTheTypeWordInHexAndDecimal)
{
    CQuorvelRow row = ErrorRow();
    EXPECT_EQ(QuorvelDetailsText(row),
              "Timestamp: 05/03/2004 12:00:01.001\nKind: error\nType: 0x4000 (16384)\nId: 1004\n"
              "Class: CStock\nMethod: Count\nThread id: 4242\nMessage:\n"
              "Disk full on /var, caf\xC3\xA9 closed\n");
    row.lType = -1;
    row.lThreadId = -7;
    const std::string stDetails = QuorvelDetailsText(row);
    EXPECT_NE(stDetails.find("\nType: 0xFFFFFFFF (-1)\n"), std::string::npos) << stDetails;
    EXPECT_NE(stDetails.find("\nThread id: -7\n"), std::string::npos) << stDetails;
    EXPECT_EQ(QuorvelRowDescription(row),
              "error, 05/03/2004 12:00:01.001, Disk full on /var, caf\xC3\xA9 closed");
}

TEST(RowTextTest, SameRecordComparesCellsTypeAndThread)
{
    const CQuorvelRow row = ErrorRow();
    EXPECT_TRUE(QuorvelSameRecord(row, ErrorRow()));
    CQuorvelRow other = ErrorRow();
    other.lThreadId = 1;
    EXPECT_FALSE(QuorvelSameRecord(row, other));
    other = ErrorRow();
    other.stCells[4] = "Counted";
    EXPECT_FALSE(QuorvelSameRecord(row, other));
    other = ErrorRow();
    other.lType = 0x5000;
    EXPECT_FALSE(QuorvelSameRecord(row, other));
}

// Matching -------------------------------------------------------------------------------------

struct MatchCase
{
    const char* name;
    const char* pcText;
    bool bMatchCase;
    EQuorvelField eField;
    bool bMatches;
};

class RowMatchTest : public ::testing::TestWithParam<MatchCase>
{
};

TEST_P(RowMatchTest, FindsTheTextInTheField)
{
    const MatchCase& mc = GetParam();
    const CQuorvelNeedle needle(mc.pcText, mc.bMatchCase);
    EXPECT_EQ(QuorvelRowMatches(needle, ErrorRow(), mc.eField), mc.bMatches);
}

INSTANTIATE_TEST_SUITE_P(
    Fields, RowMatchTest,
    ::testing::Values(
        MatchCase{"any_case", "DISK FULL", false, EQuorvelField::WholeRow, true},
        MatchCase{"match_case_misses", "disk", true, EQuorvelField::WholeRow, false},
        MatchCase{"match_case_hits", "Disk", true, EQuorvelField::WholeRow, true},
        MatchCase{"kind_word_in_a_whole_row", "ERROR", false, EQuorvelField::WholeRow, true},
        MatchCase{"kind_word_not_in_the_message", "error", false, EQuorvelField::Message, false},
        MatchCase{"class", "stock", false, EQuorvelField::Class, true},
        MatchCase{"class_not_in_the_method", "stock", false, EQuorvelField::Method, false},
        MatchCase{"method", "coun", false, EQuorvelField::Method, true},
        MatchCase{"message_id", "100", false, EQuorvelField::MessageId, true},
        MatchCase{"message_id_is_not_the_thread", "4242", false, EQuorvelField::MessageId, false},
        MatchCase{"thread_id", "4242", false, EQuorvelField::ThreadId, true},
        MatchCase{"thread_id_is_not_in_a_whole_row", "4242", false, EQuorvelField::WholeRow, false},
        MatchCase{"no_match_spans_two_cells", "closed1004", false, EQuorvelField::WholeRow, false},
        MatchCase{"timestamp", "12:00:01", false, EQuorvelField::WholeRow, true},
        MatchCase{"utf8_byte_for_byte", "caf\xC3\xA9", true, EQuorvelField::Message, true},
        MatchCase{"other_bytes_not_folded", "CAF\xC3\x89", false, EQuorvelField::Message, false},
        MatchCase{"empty_text_is_found_nowhere", "", false, EQuorvelField::WholeRow, false},
        MatchCase{"longer_than_every_cell", "Disk full on /var, caf\xC3\xA9 closed and more", false,
                  EQuorvelField::WholeRow, false}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(NeedleTest, SaysWhenAsciiFoldingDoesNotDecide)
{
    EXPECT_TRUE(CQuorvelNeedle("disk", false).FoldsInPlace());
    EXPECT_TRUE(CQuorvelNeedle("caf\xC3\xA9", true).FoldsInPlace());
    EXPECT_FALSE(CQuorvelNeedle("caf\xC3\xA9", false).FoldsInPlace());
    EXPECT_TRUE(CQuorvelNeedle("", false).IsEmpty());
    // Every position of the text is tried, the last one too.
    const CQuorvelNeedle needle("aB", false);
    EXPECT_TRUE(needle.In(std::string("xxxab")));
    EXPECT_TRUE(needle.In(std::string("AB")));
    EXPECT_FALSE(needle.In(std::string("xxxa")));
    EXPECT_FALSE(needle.In(nullptr, 0));
}

struct PassCase
{
    const char* name;
    std::vector<const char*> stTexts;  // each "+text" to show matches, "-text" to hide them
    bool bPasses;
};

class RowPassTest : public ::testing::TestWithParam<PassCase>
{
};

TEST_P(RowPassTest, EveryConditionMustHold)
{
    std::vector<CQuorvelCondition> stConditions;
    for (const char* pcText : GetParam().stTexts) {
        CQuorvelCondition condition;
        condition.pMatcher = std::make_shared<CQuorvelNeedle>(pcText + 1, false);
        condition.bExclude = pcText[0] == '-';
        stConditions.push_back(condition);
    }
    EXPECT_EQ(QuorvelRowPasses(stConditions, ErrorRow()), GetParam().bPasses);
}

INSTANTIATE_TEST_SUITE_P(
    Conditions, RowPassTest,
    ::testing::Values(PassCase{"none", {}, true}, PassCase{"one_that_matches", {"+disk"}, true},
                      PassCase{"one_that_does_not", {"+order"}, false},
                      PassCase{"both_match", {"+disk", "+stock"}, true},
                      PassCase{"second_fails", {"+disk", "+order"}, false},
                      PassCase{"excluded_text_present", {"-disk"}, false},
                      PassCase{"excluded_text_absent", {"-order"}, true},
                      PassCase{"included_and_excluded", {"+disk", "-order"}, true},
                      PassCase{"included_but_excluded_too", {"+disk", "-full"}, false}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(RowPassTest, ConditionWithoutMatcherPassesEveryRow)
{
    CQuorvelCondition condition;
    condition.bExclude = true;
    EXPECT_TRUE(QuorvelRowPasses({condition}, ErrorRow()));
}
