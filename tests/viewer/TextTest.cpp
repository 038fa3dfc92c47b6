// The viewer's plain texts on their own, without Qt or a window: kind words, copied lines,
// details, and matching texts against the fields of a row.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "QuorvelMatch.h"
#include "QuorvelOrder.h"
#include "QuorvelRowText.h"

namespace {

// An error record of thread 4242 with id 1004, as the list holds it.
CQuorvelRow ErrorRow()
{
    // Returns a new row at each call, so a test can change its copy without touching what another
    // test or a second call sees.
    CQuorvelRow row;
    // The order is timestamp, message, id, class and method; the tests change cells by these
    // indexes, 1 for the message and 3 for the class. There is no sixth cell, as in a view of a
    // single file. The comma and the two-byte letter in the message are used by the quoting and
    // matching tests.
    row.stCells = {"05/03/2004 12:00:01.001", "Disk full on /var, caf\xC3\xA9 closed", "1004",
                   "CStock", "Count"};
    // Category 2 is the error kind. It is set beside the type 0x4000 because a row built by hand
    // gets neither from the other.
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
    // The cases cover the values 0 to 2, both ends of the info range, and one value beyond each
    // end.
    int nCategory;
    const char* pcWord;
};

class KindWordTest : public ::testing::TestWithParam<KindCase>
{
};

TEST_P(KindWordTest, NamesTheCategory)
{
    // EXPECT_STREQ compares the characters; EXPECT_EQ on two C strings would compare their
    // addresses.
    EXPECT_STREQ(QuorvelKindText(GetParam().nCategory), GetParam().pcWord);
    EXPECT_EQ(QuorvelKindWord(GetParam().nCategory), GetParam().pcWord);
}

// Info levels follow the three fixed kinds, so the category is 3 plus the level: 3 is level 0 and
// 8 is level 5. The first number behind that range, 9, and a negative one must give "unknown" and
// not read outside the known words.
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
    // The kind word is not a cell of the row; it is put in front as a first field, so a full row
    // of five cells gives six fields with five tabs, closed by a line feed. The comma in the
    // message needs no quotes here because the separator is the tab.
    EXPECT_EQ(QuorvelCopyLine(row, false),
              "error\t05/03/2004 12:00:01.001\tDisk full on /var, caf\xC3\xA9 closed\t1004\t"
              "CStock\tCount\n");
    EXPECT_EQ(QuorvelCopyLine(row, true), "Disk full on /var, caf\xC3\xA9 closed\n");
    // A row with fewer cells than columns copies the missing ones as empty texts.
    CQuorvelRow shortRow;
    // Two cells where five are expected, the second with a line feed in it. The copy must still
    // have six fields, so three empty ones follow the message, and the message is quoted so that
    // its line feed does not end the record.
    shortRow.stCells = {"t", "two\nlines"};
    shortRow.nCategory = 0;
    EXPECT_EQ(QuorvelCopyLine(shortRow, false), "customer\tt\t\"two\nlines\"\t\t\t\n");
    // With the message alone there are no fields to keep apart, so the line feed inside is copied
    // without quotes.
    EXPECT_EQ(QuorvelCopyLine(shortRow, true), "two\nlines\n");
}

TEST(RowTextTest, ARowOfAMergedViewCarriesItsFileLast)
{
    CQuorvelRow row = ErrorRow();
    // The sixth cell is the file of the record. The comma in its name shows that this cell follows
    // the same quoting rule as the others: bare between tabs, quoted between commas.
    row.stCells.push_back("app, 05-d.xml");
    EXPECT_EQ(QuorvelCopyLine(row, false),
              "error\t05/03/2004 12:00:01.001\tDisk full on /var, caf\xC3\xA9 closed\t1004\t"
              "CStock\tCount\tapp, 05-d.xml\n");
    EXPECT_EQ(QuorvelCsvLine(row),
              "error,05/03/2004 12:00:01.001,\"Disk full on /var, caf\xC3\xA9 closed\",1004,"
              "CStock,Count,\"app, 05-d.xml\"\n");
    EXPECT_EQ(QuorvelCopyLine(row, true), "Disk full on /var, caf\xC3\xA9 closed\n");
    // The message stands last, behind the file, with its text on a line of its own.
    EXPECT_EQ(QuorvelDetailsText(row),
              "Timestamp: 05/03/2004 12:00:01.001\nKind: error\nType: 0x4000 (16384)\nId: 1004\n"
              "Class: CStock\nMethod: Count\nThread id: 4242\nFile: app, 05-d.xml\nMessage:\n"
              "Disk full on /var, caf\xC3\xA9 closed\n");
    // Without the cell the texts are those of one file's row.
    row.stCells.pop_back();
    // The line depends on the sixth cell being there: once it is removed, the word File disappears
    // altogether and no empty entry is left.
    EXPECT_EQ(QuorvelDetailsText(row).find("File:"), std::string::npos);
    EXPECT_EQ(QuorvelCsvLine(row),
              "error,05/03/2004 12:00:01.001,\"Disk full on /var, caf\xC3\xA9 closed\",1004,"
              "CStock,Count\n");
}

namespace {

// Reads text as a spreadsheet does: fields between cSeparator, records ending with a line
// feed, a field in double quotes taking separators,
// line breaks and doubled quotes as its own. A quote anywhere else, or an unclosed one, fails.
bool ReadDelimited(const std::string& stText, char cSeparator,
                   std::vector<std::vector<std::string>>& stRecords)
{
    // The result is emptied first, so a vector used before holds nothing but the records of this
    // text.
    stRecords.clear();
    std::vector<std::string> stFields;
    std::string stField;
    bool bQuoted = false;
    // True between the closing quote of a field and the next separator or line feed. In that
    // stretch more text is an error, which an empty stField alone could not tell from the start of
    // a field.
    bool bWasQuoted = false;
    for (std::size_t i = 0; i < stText.size(); ++i) {
        const char c = stText[i];
        // Inside quotes the quote is the one special character. For "a""b" the reader takes a,
        // sees a quote followed by another and adds one quote, takes b, and then meets a single
        // quote that closes the field, giving a"b.
        if (bQuoted) {
            if (c != '"') {
                stField += c;
            } else if (i + 1 < stText.size() && stText[i + 1] == '"') {
                stField += '"';
                // Skips the second quote of the pair, which would otherwise be taken as the
                // closing one.
                ++i;
            } else {
                bQuoted = false;
                bWasQuoted = true;
            }
            // Nothing read inside quotes may reach the checks below, where a separator or line
            // feed would end the field.
            continue;
        }
        if (c == '"') {
            // A quote may open a field only before any other character of it, so ab"c is refused.
            // This catches a writer that leaves a text with quotes unquoted.
            if (!stField.empty() || bWasQuoted) {
                return false;
            }
            bQuoted = true;
        } else if (c == cSeparator) {
            stFields.push_back(stField);
            stField.clear();
            bWasQuoted = false;
        } else if (c == '\n') {
            // A line feed ends the last field and the record together, since no separator follows
            // the last field.
            stFields.push_back(stField);
            stRecords.push_back(stFields);
            stFields.clear();
            stField.clear();
            bWasQuoted = false;
        } else if (bWasQuoted) {
            // Text behind a closing quote, as in "a"b, is refused.
            return false;
        } else {
            // A carriage return outside quotes comes here as well and is kept as ordinary text.
            stField += c;
        }
    }
    // The text must end exactly behind a line feed. For "a,b" without one, a is still waiting
    // among the fields and b in the current field, so the reader fails. An empty text succeeds
    // with no records.
    return !bQuoted && stFields.empty() && stField.empty();
}

}  // namespace

// The message and the class carry the awkward characters, one from the middle of the line and one
// near its end, so that the fields behind them would shift if quoting went wrong.
struct CopyCase
{
    const char* name;
    const char* pcMessage;
    const char* pcClass;
};

class CopyFormatTest : public ::testing::TestWithParam<CopyCase>
{
};

// Checks the writers by reading their output back instead of comparing it with fixed strings:
// whatever quoting they choose, the original fields must come out.
TEST_P(CopyFormatTest, ReadsBackAsTheFieldsOfTheRows)
{
    CQuorvelRow row = ErrorRow();
    row.stCells[1] = GetParam().pcMessage;
    row.stCells[3] = GetParam().pcClass;
    const std::vector<std::string> stExpected = {"error", row.stCells[0], row.stCells[1],
                                                 "1004",  row.stCells[3], "Count"};
    // Two equal rows are written one after the other, so that a quote left open or a missing line
    // feed in the first would run into the second and change the records.
    const std::vector<std::vector<std::string>> stTwoRows = {stExpected, stExpected};
    // Pairs each separator with the output of the function that uses it; both outputs then go
    // through the same check.
    struct
    {
        char cSeparator;
        std::string stText;
    } const aFormats[] = {{'\t', QuorvelCopyLine(row, false) + QuorvelCopyLine(row, false)},
                          {',', QuorvelCsvLine(row) + QuorvelCsvLine(row)}};
    for (const auto& format : aFormats) {
        std::vector<std::vector<std::string>> stRecords;
        // On failure the separator is printed as a number, 9 for the tab and 44 for the comma,
        // since a tab would be hard to see in the message.
        ASSERT_TRUE(ReadDelimited(format.stText, format.cSeparator, stRecords))
            << "separator " << static_cast<int>(format.cSeparator) << ": " << format.stText;
        EXPECT_EQ(stRecords, stTwoRows) << format.stText;
    }
    // Copy message keeps the raw text.
    EXPECT_EQ(QuorvelCopyLine(row, true), std::string(GetParam().pcMessage) + "\n");
}

// Besides the single separators, the cases hold texts where rules meet: a quote as first
// character, a pair of quotes in the text, a line end at the very end, and all of them together.
// For quote_first the text "start must be written as """start", one quote to open the field and
// two for the one in the text. The empty case needs two fields that are there but hold nothing.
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
    // Comma and tab together force quotes in both formats. Timestamp, id, class and method stay
    // bare, which reading the text back could not show, as quoted and bare fields read alike.
    row.stCells[1] = "a,b\tc";
    EXPECT_EQ(QuorvelCopyLine(row, false),
              "error\t05/03/2004 12:00:01.001\t\"a,b\tc\"\t1004\tCStock\tCount\n");
    EXPECT_EQ(QuorvelCsvLine(row), "error,05/03/2004 12:00:01.001,\"a,b\tc\",1004,CStock,Count\n");
    row.stCells[1] = "say \"hi\"";
    // Each quote in the text is doubled and the whole field is enclosed, so the second "hi" quote
    // is followed by the closing one and three stand together.
    EXPECT_EQ(QuorvelCsvLine(row),
              "error,05/03/2004 12:00:01.001,\"say \"\"hi\"\"\",1004,CStock,Count\n");
}

// A row's message and its mark (whether the reader cut the text), what the details say.
struct CutMarkCase
{
    const char* name;
    std::string stMessage;
    // What the reader noted on the row, as opposed to bCut, which is what the functions are
    // expected to answer.
    bool bMarked;
    bool bCut;
    // Counted in characters, not bytes: 1365 euro signs of three bytes each take 4095 bytes, yet
    // the expected number is 1365.
    std::size_t nChars;
};

class CutMarkTest : public ::testing::TestWithParam<CutMarkCase>
{
};

TEST_P(CutMarkTest, DetailsSayWhereATextWasCut)
{
    const CutMarkCase& cc = GetParam();
    CQuorvelRow row = ErrorRow();
    row.stCells[1] = cc.stMessage;
    row.bTextCut = cc.bMarked;
    // Starts at 0 and is compared further down only for a cut text; for a whole text the test
    // makes no demand on it.
    std::size_t nChars = 0;
    EXPECT_EQ(QuorvelIsCut(row, &nChars), cc.bCut);
    const std::string stDetails = QuorvelDetailsText(row);
    // The heading starts with the line feed of the line before it, so it is found only at the
    // beginning of a line. The message is appended to it in the search, so nothing may stand
    // between the two.
    const std::string stHead =
        cc.bCut ? "\nMessage (cut at " + std::to_string(cc.nChars) + " characters):\n"
                : std::string("\nMessage:\n");
    EXPECT_NE(stDetails.find(stHead + cc.stMessage + "\n"), std::string::npos) << stDetails;
    if (cc.bCut) {
        EXPECT_EQ(nChars, cc.nChars);
    }
}

// Repeats a whole UTF-8 sequence, which the fill constructor of std::string cannot do because it
// repeats a single byte. A count of 0 gives an empty string.
std::string Repeat(const char* pcUnit, std::size_t nCount)
{
    std::string st;
    for (std::size_t i = 0; i < nCount; ++i) {
        st += pcUnit;
    }
    return st;
}

// The answer must follow the reader's mark and not the look of the text. The cut cases are built
// with QuorvelListText, so they end with the ellipsis and carry the mark. The unmarked ones
// imitate them by length, by ending or by both: 4092 letters and the three bytes of an ellipsis
// make 4095 bytes, the same as a full field, and still count as whole. The case with 4093 letters
// leaves two bytes, too few for a three-byte character.
INSTANTIATE_TEST_SUITE_P(
    Texts, CutMarkTest,
    ::testing::Values(
        CutMarkCase{"cut_ascii", QuorvelListText(std::string(4095, 'x').c_str(), true), true, true,
                    4095},
        CutMarkCase{"cut_before_a_wide_letter",
                    QuorvelListText(std::string(4093, 'x').c_str(), true), true, true, 4093},
        CutMarkCase{"cut_euros", QuorvelListText(Repeat("\xE2\x82\xAC", 1365).c_str(), true), true,
                    true, 1365},
        CutMarkCase{"whole_text_that_fills_the_field", std::string(4095, 'x'), false, false, 0},
        CutMarkCase{"short_text_ending_with_an_ellipsis", "Waiting\xE2\x80\xA6", false, false, 0},
        // A whole record whose text is what a cut one shows: at the limit, ending with the mark.
        CutMarkCase{"whole_text_that_looks_cut", std::string(4092, 'x') + "\xE2\x80\xA6", false,
                    false, 0},
        CutMarkCase{"whole_text_of_the_mark_alone", "\xE2\x80\xA6", false, false, 0},
        CutMarkCase{"past_the_limit", std::string(4096, 'x') + "\xE2\x80\xA6", false, false, 0}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(RowTextTest, ListTextGetsTheMarkOnlyWhenCut)
{
    EXPECT_EQ(QuorvelListText("abc", false), "abc");
    // The mark is the ellipsis character, three bytes in UTF-8, appended behind the text without
    // replacing any of it.
    EXPECT_EQ(QuorvelListText("abc", true), "abc\xE2\x80\xA6");
    // A null text gives an empty string, so a caller may pass a missing text without a check.
    EXPECT_EQ(QuorvelListText(nullptr, false), "");
}

TEST(RowTextTest, DetailsShowTheTypeWordInHexAndDecimal)
{
    CQuorvelRow row = ErrorRow();
    EXPECT_EQ(QuorvelDetailsText(row),
              "Timestamp: 05/03/2004 12:00:01.001\nKind: error\nType: 0x4000 (16384)\nId: 1004\n"
              "Class: CStock\nMethod: Count\nThread id: 4242\nMessage:\n"
              "Disk full on /var, caf\xC3\xA9 closed\n");
    // Negative values show how the two forms differ: the hex form gives the 32-bit pattern, so -1
    // is eight times F, while the decimal form keeps the sign.
    row.lType = -1;
    row.lThreadId = -7;
    const std::string stDetails = QuorvelDetailsText(row);
    EXPECT_NE(stDetails.find("\nType: 0xFFFFFFFF (-1)\n"), std::string::npos) << stDetails;
    EXPECT_NE(stDetails.find("\nThread id: -7\n"), std::string::npos) << stDetails;
    // The description holds the kind, the time and the message, separated by commas and without
    // quotes. The changed type does not alter its first word, since that comes from the category.
    EXPECT_EQ(QuorvelRowDescription(row),
              "error, 05/03/2004 12:00:01.001, Disk full on /var, caf\xC3\xA9 closed");
}

TEST(RowTextTest, SameRecordComparesCellsTypeAndThread)
{
    const CQuorvelRow row = ErrorRow();
    // The two rows are separate objects with equal contents, so this compares values and not
    // addresses.
    EXPECT_TRUE(QuorvelSameRecord(row, ErrorRow()));
    CQuorvelRow other = ErrorRow();
    other.lThreadId = 1;
    EXPECT_FALSE(QuorvelSameRecord(row, other));
    // The row is made afresh before each change, so exactly one field differs and a failure points
    // to that field.
    other = ErrorRow();
    other.stCells[4] = "Counted";
    EXPECT_FALSE(QuorvelSameRecord(row, other));
    other = ErrorRow();
    // The category stays at 2 while the type goes from 0x4000 to 0x5000, so the type itself must
    // take part in the comparison.
    other.lType = 0x5000;
    EXPECT_FALSE(QuorvelSameRecord(row, other));
}

// Matching -------------------------------------------------------------------------------------

struct MatchCase
{
    const char* name;
    const char* pcText;
    bool bMatchCase;
    // The field decides which parts of the row are searched; WholeRow stands for several of them
    // at once.
    EQuorvelField eField;
    bool bMatches;
};

class RowMatchTest : public ::testing::TestWithParam<MatchCase>
{
};

TEST_P(RowMatchTest, FindsTheTextInTheField)
{
    const MatchCase& mc = GetParam();
    // The needle takes the text and the case rule once and is then applied to a row, so the same
    // needle can serve many rows.
    const CQuorvelNeedle needle(mc.pcText, mc.bMatchCase);
    EXPECT_EQ(QuorvelRowMatches(needle, ErrorRow(), mc.eField), mc.bMatches);
}

// A whole row means the kind word and the cells, but not the thread id. The parts are searched one
// by one: the message ends with "closed" and the next cell is "1004", yet "closed1004" is not
// found. Without match case, ASCII letters alone are folded: the small accented e is C3 A9 and the
// capital one C3 89, so these bytes differ and do not match. An empty text matches nothing, and a
// text longer than the cells must fail without reading past their ends.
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
    // Folding in place is enough for plain ASCII, and also for other letters when the case has to
    // match, as no folding is needed then. A text with other letters that ignores case is the one
    // combination where it is not.
    EXPECT_TRUE(CQuorvelNeedle("disk", false).FoldsInPlace());
    EXPECT_TRUE(CQuorvelNeedle("caf\xC3\xA9", true).FoldsInPlace());
    EXPECT_FALSE(CQuorvelNeedle("caf\xC3\xA9", false).FoldsInPlace());
    EXPECT_TRUE(CQuorvelNeedle("", false).IsEmpty());
    // Every position of the text is tried, the last one too.
    const CQuorvelNeedle needle("aB", false);
    // The match begins at index 3 of five characters, the last place where two still fit; a search
    // stopping one step early would miss it.
    EXPECT_TRUE(needle.In(std::string("xxxab")));
    EXPECT_TRUE(needle.In(std::string("AB")));
    // The text ends after the first of the two letters, so the search must fail there without
    // looking at a character behind the end.
    EXPECT_FALSE(needle.In(std::string("xxxa")));
    // A null pointer with length 0 is an empty text and holds no match.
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
        // The text begins behind the sign, which is not part of what is searched.
        condition.pMatcher = std::make_shared<CQuorvelNeedle>(pcText + 1, false);
        // A minus turns the condition round; any other first character makes it one that must
        // match, which the cases write as a plus.
        condition.bExclude = pcText[0] == '-';
        stConditions.push_back(condition);
    }
    EXPECT_EQ(QuorvelRowPasses(stConditions, ErrorRow()), GetParam().bPasses);
}

// Conditions are joined by "and", so an empty list lets the row pass and one failing condition is
// enough to drop it. In included_but_excluded_too the message holds both words: "+disk" is met,
// but "-full" finds its text, and the row fails.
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
    // Exclusion is switched on to make the test sharper: a missing matcher must make the condition
    // void, and not count as "no match" in one direction or "match" in the other.
    CQuorvelCondition condition;
    condition.bExclude = true;
    EXPECT_TRUE(QuorvelRowPasses({condition}, ErrorRow()));
}

// Times ---------------------------------------------------------------------------------------

struct TimestampCase
{
    const char* name;
    const char* pcText;
    bool bParses;
    std::int64_t llMs;  // since 01/01/1970 when it parses
};

class TimestampTest : public ::testing::TestWithParam<TimestampCase>
{
};

TEST_P(TimestampTest, ParsesOnlyWholeRealTimestamps)
{
    // Starts with a value that no case expects, so the epoch case, whose result is 0, cannot pass
    // on a variable that was never written.
    std::int64_t llMs = -7;
    EXPECT_EQ(QuorvelParseTimestamp(GetParam().pcText, llMs), GetParam().bParses);
    if (GetParam().bParses) {
        EXPECT_EQ(llMs, GetParam().llMs);
    }
}

// 05/03/2004 is day 12482 since 01/01/1970 (1078444800 s).
constexpr std::int64_t DAY_0503_2004 = 1078444800000LL;

// Dates are day first. The time 12:00:01.001 is 43200000 + 1000 + 1 = 43201001 ms into its day,
// and 29/02/2004 lies five days before 05/03/2004. The refused texts have the right look but a
// day, month, hour or minute out of range, or they lack digits or carry too many characters; 29
// February is taken in 2004 and refused in 2003.
INSTANTIATE_TEST_SUITE_P(
    Rows, TimestampTest,
    ::testing::Values(TimestampCase{"epoch", "01/01/1970 00:00:00.000", true, 0},
                      TimestampCase{"record", "05/03/2004 12:00:01.001", true,
                                    DAY_0503_2004 + 43201001},
                      TimestampCase{"last_ms_of_day", "05/03/2004 23:59:59.999", true,
                                    DAY_0503_2004 + QUORVEL_DAY_MS - 1},
                      TimestampCase{"leap_day", "29/02/2004 00:00:00.000", true,
                                    DAY_0503_2004 - 5 * QUORVEL_DAY_MS},
                      TimestampCase{"no_leap_day", "29/02/2003 00:00:00.000", false, 0},
                      TimestampCase{"thirty_first_of_april", "31/04/2004 00:00:00.000", false, 0},
                      TimestampCase{"hour_24", "05/03/2004 24:00:00.000", false, 0},
                      TimestampCase{"minute_60", "05/03/2004 12:60:00.000", false, 0},
                      TimestampCase{"month_13", "05/13/2004 12:00:00.000", false, 0},
                      TimestampCase{"two_ms_digits", "05/03/2004 12:00:00.00", false, 0},
                      TimestampCase{"no_ms", "05/03/2004 12:00:00", false, 0},
                      TimestampCase{"trailing_text", "05/03/2004 12:00:00.000x", false, 0},
                      TimestampCase{"empty", "", false, 0},
                      TimestampCase{"words", "yesterday", false, 0},
                      TimestampCase{"iso_order", "2004-03-05 12:00:00.000", false, 0}),
    [](const auto& row) { return std::string(row.param.name); });

struct TypedTimeCase
{
    const char* name;
    const char* pcText;
    EQuorvelTimeText eResult;
    // Decides how llMs is to be read: with a date it counts from 01/01/1970, without one from
    // midnight.
    bool bHasDate;
    std::int64_t llMs;
    // The length in milliseconds of the smallest unit typed, 60000 for minutes, 1000 for seconds
    // and 1 once a fraction is given. The upper edge of a range needs it to cover the whole minute
    // or second.
    std::int64_t llSpan;
};

class TypedTimeTest : public ::testing::TestWithParam<TypedTimeCase>
{
};

TEST_P(TypedTimeTest, ReadsTheFormsOfATimeField)
{
    CQuorvelTime time;
    // A mark that no valid case gives. It must still be there after an empty or invalid text, so
    // that a failed reading does not destroy a time the caller already has.
    time.llMs = -7;
    // Asserted because the branch below relies on the expected result also being the actual one.
    ASSERT_EQ(QuorvelParseTime(GetParam().pcText, time), GetParam().eResult);
    if (GetParam().eResult == EQuorvelTimeText::Valid) {
        EXPECT_EQ(time.bHasDate, GetParam().bHasDate);
        EXPECT_EQ(time.llMs, GetParam().llMs);
        EXPECT_EQ(time.llSpan, GetParam().llSpan);
    } else {
        EXPECT_EQ(time.llMs, -7);  // untouched
    }
}

// Short names for the tables below; VALID also serves TimeRangeTest, where it decides whether an
// edge is set.
constexpr auto VALID = EQuorvelTimeText::Valid;
constexpr auto INVALID = EQuorvelTimeText::Invalid;

// 12:05 is 12 * 3600000 + 5 * 60000 = 43500000 ms, and the three seconds of the next case add
// 3000. A fraction is read as a decimal part, so .5 means 500 ms and not 5, and it may have one to
// three digits, unlike in a record's timestamp, which must have three. Spaces around the text are
// passed over, and spaces alone count as empty, not as invalid. Hours and minutes need two digits
// each, and a date without a time is refused.
INSTANTIATE_TEST_SUITE_P(
    Fields, TypedTimeTest,
    ::testing::Values(TypedTimeCase{"empty", "", EQuorvelTimeText::Empty, false, 0, 0},
                      TypedTimeCase{"spaces", "   ", EQuorvelTimeText::Empty, false, 0, 0},
                      TypedTimeCase{"minutes", "12:05", VALID, false, 43500000, 60000},
                      TypedTimeCase{"seconds", "12:05:03", VALID, false, 43503000, 1000},
                      TypedTimeCase{"milliseconds", "12:05:03.042", VALID, false, 43503042, 1},
                      TypedTimeCase{"tenths", "12:05:03.5", VALID, false, 43503500, 1},
                      TypedTimeCase{"spaces_around", " 00:00 ", VALID, false, 0, 60000},
                      TypedTimeCase{"last_minute", "23:59", VALID, false, 86340000, 60000},
                      TypedTimeCase{"whole_timestamp", "05/03/2004 12:00:01.001", VALID, true,
                                    DAY_0503_2004 + 43201001, 1},
                      TypedTimeCase{"date_and_minutes", "05/03/2004 12:00", VALID, true,
                                    DAY_0503_2004 + 43200000, 60000},
                      TypedTimeCase{"hour_only", "12", INVALID, false, 0, 0},
                      TypedTimeCase{"one_digit_hour", "9:05", INVALID, false, 0, 0},
                      TypedTimeCase{"hour_25", "25:00", INVALID, false, 0, 0},
                      TypedTimeCase{"second_60", "12:00:60", INVALID, false, 0, 0},
                      TypedTimeCase{"four_ms_digits", "12:00:00.0001", INVALID, false, 0, 0},
                      TypedTimeCase{"dot_without_ms", "12:00:00.", INVALID, false, 0, 0},
                      TypedTimeCase{"letters", "noon", INVALID, false, 0, 0},
                      TypedTimeCase{"date_alone", "05/03/2004", INVALID, false, 0, 0},
                      TypedTimeCase{"bad_date", "32/03/2004 12:00", INVALID, false, 0, 0}),
    [](const auto& row) { return std::string(row.param.name); });

struct RangeCase
{
    const char* name;
    const char* pcFrom;  // "" for no edge
    const char* pcTo;
    const char* pcTimestamp;
    bool bInside;
};

class TimeRangeTest : public ::testing::TestWithParam<RangeCase>
{
};

TEST_P(TimeRangeTest, HoldsBothEdges)
{
    CQuorvelTimeRange range;
    // An edge counts only when its text is valid. The empty text of a case gives Empty, the flag
    // stays false, and the range is open on that side.
    range.bHasFrom = QuorvelParseTime(GetParam().pcFrom, range.from) == VALID;
    range.bHasTo = QuorvelParseTime(GetParam().pcTo, range.to) == VALID;
    EXPECT_EQ(range.Contains(GetParam().pcTimestamp), GetParam().bInside);
}

// The upper edge includes the whole unit that was typed. "12:05" starts at 43500000 and spans
// 60000 ms, so the last time inside is 43559999, which is 12:05:59.999, and 12:06:00.000 is
// outside. Edges without a date compare the time of day, so they hold on another day too. A range
// from 13:00 to 12:00 is empty and does not run over midnight. A row whose time cannot be read is
// outside as soon as one edge is set, but inside when there is none.
INSTANTIATE_TEST_SUITE_P(
    Rows, TimeRangeTest,
    ::testing::Values(
        RangeCase{"no_edge_holds_anything", "", "", "not a time", true},
        RangeCase{"exactly_at_from", "12:00:01.001", "12:00:02", "05/03/2004 12:00:01.001", true},
        RangeCase{"one_ms_before_from", "12:00:01.001", "", "05/03/2004 12:00:01.000", false},
        RangeCase{"exactly_at_to", "", "12:00:01.001", "05/03/2004 12:00:01.001", true},
        RangeCase{"one_ms_after_to", "", "12:00:01.001", "05/03/2004 12:00:01.002", false},
        RangeCase{"to_minute_holds_its_last_ms", "", "12:05", "05/03/2004 12:05:59.999", true},
        RangeCase{"to_minute_ends_there", "", "12:05", "05/03/2004 12:06:00.000", false},
        RangeCase{"to_second_holds_its_last_ms", "", "12:05:03", "05/03/2004 12:05:03.999", true},
        RangeCase{"from_minute_starts_at_its_first_ms", "12:05", "", "05/03/2004 12:04:59.999",
                  false},
        RangeCase{"single_instant", "12:00:00.500", "12:00:00.500", "05/03/2004 12:00:00.500",
                  true},
        RangeCase{"empty_range", "13:00", "12:00", "05/03/2004 12:30:00.000", false},
        RangeCase{"time_of_day_on_another_day", "12:00", "13:00", "06/03/2004 12:30:00.000", true},
        RangeCase{"whole_timestamps", "05/03/2004 12:00:00.000", "05/03/2004 12:00:00.999",
                  "05/03/2004 12:00:00.999", true},
        RangeCase{"whole_timestamp_other_day", "05/03/2004 12:00", "", "04/03/2004 23:00:00.000",
                  false},
        RangeCase{"unparsed_row_outside_from", "00:00", "", "garbled", false},
        RangeCase{"unparsed_row_outside_to", "", "23:59", "", false}),
    [](const auto& row) { return std::string(row.param.name); });

// Sorting -------------------------------------------------------------------------------------

struct SortCase
{
    const char* name;
    std::size_t nColumn;
    std::vector<const char*> stCells;  // in list order
    // Turns the order of the values round, but not that of equal values.
    bool bDescending;
    // States that the list holds the file from its end to its start. Equal values are then put in
    // reverse list order, which is the order of the file again.
    bool bFileReversed;
    // Positions in stCells, in the order in which the rows should be shown.
    std::vector<std::int32_t> stOrder;
};

class SortOrderTest : public ::testing::TestWithParam<SortCase>
{
};

TEST_P(SortOrderTest, SortsByTheColumnsKindKeepingTiesInFileOrder)
{
    const SortCase& c = GetParam();
    // The column decides how its cells are compared: as times, as numbers or as text. The second
    // argument is the number of rows that will be added.
    CQuorvelSortKeys keys(QuorvelSortKindOf(c.nColumn), c.stCells.size());
    // A row has no number of its own; its position in the result is the order in which it was
    // added, so cells must be added in list order and before Order is called.
    for (const char* pcCell : c.stCells) {
        keys.Add(pcCell);
    }
    EXPECT_EQ(keys.Rows(), c.stCells.size());
    EXPECT_EQ(keys.Order(c.bDescending, c.bFileReversed), c.stOrder);
}

// Descending is not ascending read backwards. For the ids 10, 9, -1000, x, 1004, 9 the two nines
// are rows 1 and 5 and stay in that order both ways, giving 3 2 1 5 0 4 and 4 0 1 5 2 3. With the
// file reversed, the nines in rows 0, 2 and 3 come out as 3 2 0. Cells that are no time or number
// go before the readable ones when ascending. Digits inside texts are compared as characters, so
// "message 10" stands before "message 2".
INSTANTIATE_TEST_SUITE_P(
    Columns, SortOrderTest,
    ::testing::Values(
        SortCase{"empty", QUORVEL_COLUMN_MESSAGE, {}, false, false, {}},
        // Times as times: the year decides before the day, which text order would not do.
        SortCase{"times_ascending",
                 QUORVEL_COLUMN_TIMESTAMP,
                 {"02/01/2005 00:00:00.000", "05/03/2004 12:00:00.001", "05/03/2004 12:00:00.000",
                  "31/12/2004 23:59:59.999"},
                 false,
                 false,
                 {2, 1, 3, 0}},
        SortCase{"times_descending",
                 QUORVEL_COLUMN_TIMESTAMP,
                 {"02/01/2005 00:00:00.000", "05/03/2004 12:00:00.001", "05/03/2004 12:00:00.000",
                  "31/12/2004 23:59:59.999"},
                 true,
                 false,
                 {0, 3, 1, 2}},
        SortCase{"unparsed_time_first",
                 QUORVEL_COLUMN_TIMESTAMP,
                 {"05/03/2004 12:00:00.000", "garbled", "04/03/2004 12:00:00.000"},
                 false,
                 false,
                 {1, 2, 0}},
        SortCase{"equal_times_in_file_order",
                 QUORVEL_COLUMN_TIMESTAMP,
                 {"05/03/2004 12:00:00.000", "05/03/2004 11:00:00.000", "05/03/2004 12:00:00.000"},
                 true,
                 false,
                 {0, 2, 1}},
        // Numbers as numbers: 9 before 10, negative first; text that is no number before all.
        SortCase{"ids_ascending",
                 QUORVEL_COLUMN_ID,
                 {"10", "9", "-1000", "x", "1004", "9"},
                 false,
                 false,
                 {3, 2, 1, 5, 0, 4}},
        SortCase{"ids_descending_ties_in_file_order",
                 QUORVEL_COLUMN_ID,
                 {"10", "9", "-1000", "x", "1004", "9"},
                 true,
                 false,
                 {4, 0, 1, 5, 2, 3}},
        SortCase{"ids_newest_first_ties_reversed",
                 QUORVEL_COLUMN_ID,
                 {"9", "10", "9", "9"},
                 false,
                 true,
                 {3, 2, 0, 1}},
        // Text: ASCII case folded, past the first 8 bytes too, a prefix before a longer text.
        SortCase{"text_ascending",
                 QUORVEL_COLUMN_MESSAGE,
                 {"Disk full", "apple", "disk", "Connection lost to b", "connection lost to a", ""},
                 false,
                 false,
                 {5, 1, 4, 3, 2, 0}},
        SortCase{"text_descending",
                 QUORVEL_COLUMN_MESSAGE,
                 {"Disk full", "apple", "disk", "Connection lost to b", "connection lost to a", ""},
                 true,
                 false,
                 {0, 2, 3, 4, 1, 5}},
        SortCase{"text_case_ties_in_file_order",
                 QUORVEL_COLUMN_CLASS,
                 {"CStock", "cstock", "CDisk", "CSTOCK"},
                 true,
                 false,
                 {0, 1, 3, 2}},
        SortCase{"text_ties_reversed_file",
                 QUORVEL_COLUMN_METHOD,
                 {"Run", "Count", "Run", "Run"},
                 false,
                 true,
                 {1, 3, 2, 0}},
        SortCase{"long_equal_texts",
                 QUORVEL_COLUMN_MESSAGE,
                 {"a very long message 2", "a very long message 10", "a very long message 2"},
                 false,
                 false,
                 {1, 0, 2}}),
    [](const auto& row) { return std::string(row.param.name); });
