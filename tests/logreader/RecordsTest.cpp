// Reading records: what is a record, attribute lookup, text trimming, decimal conversion,
// skipped elements and values longer than their fields.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "ReaderFixture.h"

// Rows of cases print by their names, wherever they are declared in this file.
using qarn_test::operator<<;

namespace {
using qarn_test::operator<<;

// Checks which elements the parser returns as records, how it converts and cuts their values, and
// what it logs about the ones it passes over. Tests that care only about the outcome go through
// ReadFile; those that watch raw bytes or the moment of a log entry call GetLogElement themselves.
// Input comes from the shared fixture files or is composed into the test's directory. The
// table-driven suites run one body per row, and Logged reads back the parser's own entries, for
// which the fixture's fixed clock settles the day file.
std::vector<int> Ids(const std::vector<LogElement>& records)
{
    std::vector<int> ids;
    ids.reserve(records.size());
    for (const LogElement& st : records) {
        ids.push_back(st.lId);
    }
    return ids;
}

// Every byte after the NUL of a text field is zero.
template <std::size_t N>
void ExpectZeroTail(const char (&pcField)[N], const char* pcWhat)
{
    // The loop starts at the NUL itself, so it needs a terminated text. A failing ASSERT leaves
    // only this helper; the test that called it goes on with its next field.
    for (std::size_t i = std::strlen(pcField); i < N; ++i) {
        ASSERT_EQ(pcField[i], '\0') << pcWhat << " byte " << i;
    }
}
}  // namespace

using RecordsTest = ReaderTest;

TEST_F(RecordsTest, SkeletonAloneEndsAtOnce)
{
    CQarn_LogParser parser;
    ASSERT_EQ(parser.Open(FixturePath("skeleton.xml").c_str()), 0);
    LogElement st{};
    EXPECT_EQ(parser.GetLogElement(st), -1);
    // The end is reported once. A call after it gets 1003 and not another -1, so a reading loop
    // has to stop at the first result that is not 0.
    EXPECT_EQ(parser.GetLogElement(st), 1003);
}

TEST_F(RecordsTest, RecordsComeBackWithEveryValue)
{
    CQarn_LogParser parser;
    const ReadResult result = ReadFile(parser, FixturePath("two_records.xml"));
    ASSERT_EQ(result.nOpen, 0);
    ASSERT_EQ(result.records.size(), 2u);
    const LogElement& st = result.records[0];
    EXPECT_STREQ(st.pcTimeStamp, "05/03/2004 14:07:09.250");
    EXPECT_EQ(Class(st), "CQarn_LogParser");
    EXPECT_EQ(Method(st), "Open");
    EXPECT_EQ(st.lThreadId, 4711);
    EXPECT_EQ(st.lType, 0xC000);
    EXPECT_EQ(st.lId, 1001);
    EXPECT_EQ(Text(st), "Error parsing log file /data/in.xml : invalid format.");
    // The category has no attribute in the file; it follows from the type. Here 0xC000 gives 2,
    // and 0x2003 in the second record gives 6.
    EXPECT_EQ(st.nCategory, 2);
    EXPECT_EQ(result.records[1].lType, 0x2003);
    EXPECT_EQ(result.records[1].nCategory, 6);
    EXPECT_EQ(Text(result.records[1]), "Second record");
    EXPECT_EQ(result.nLast, -1);
}

TEST_F(RecordsTest, EveryByteBeyondTheValuesIsZero)
{
    CQarn_LogParser parser;
    ASSERT_EQ(parser.Open(FixturePath("two_records.xml").c_str()), 0);
    LogElement st;
    // Filling the buffer with a byte that is not zero makes every byte the parser leaves untouched
    // show up in the checks below. A zeroed buffer would pass even if the parser wrote nothing
    // after the NUL.
    std::memset(&st, 0xA5, sizeof st);
    ASSERT_EQ(parser.GetLogElement(st), 0);
    ExpectZeroTail(st.pcTimeStamp, "timestamp");
    ExpectZeroTail(st.pcClass, "class");
    ExpectZeroTail(st.pcMethod, "method");
    ExpectZeroTail(st.pcText, "text");
    // The candidate record is cleared again for the next element.
    ASSERT_EQ(parser.GetLogElement(st), 0);
    // CDemo is shorter than the first record's CQarn_LogParser. If the class were merely written
    // over, bytes 6 to 14 would still hold letters of the old name, and the tail check would find
    // them.
    EXPECT_EQ(Class(st), "CDemo");
    ExpectZeroTail(st.pcClass, "class");
    ExpectZeroTail(st.pcText, "text");
}

// Every record of a file, read into a buffer that holds a pattern: the padding between the
// method and the numbers and after the category is zero too, whichever way the record was
// decoded (ASCII as it is, Latin-1 letters and character references converted).
class PaddingTest : public ReaderTest, public ::testing::WithParamInterface<const char*>
{
};

TEST_P(PaddingTest, PaddingBytesAreZero)
{
    // The gap lies between the end of the method's buffer and the thread id, which the compiler
    // aligns. The offsets are taken from the struct, so the test follows a change of the field
    // sizes.
    constexpr std::size_t GAP_START = offsetof(LogElement, pcMethod) + sizeof(LogElement::pcMethod);
    constexpr std::size_t GAP_END = offsetof(LogElement, lThreadId);
    constexpr std::size_t TAIL_START = offsetof(LogElement, nCategory) + sizeof(std::int16_t);
    // Without padding at these places the loops below would have nothing to look at and pass; the
    // build stops instead.
    static_assert(GAP_START < GAP_END && TAIL_START < sizeof(LogElement),
                  "the record has padding at both places");
    CQarn_LogParser parser;
    ASSERT_EQ(parser.Open(FixturePath(GetParam()).c_str()), 0);
    LogElement st;
    int nRecords = 0;
    for (;;) {
        // The pattern is written anew before each call. Zeros left by the previous record would
        // otherwise hide a padding byte that the parser failed to clear.
        std::memset(&st, 0xA5, sizeof st);
        if (parser.GetLogElement(st) != 0) {
            break;
        }
        ++nRecords;
        // The language allows any object to be read through unsigned char, and this is the way to
        // reach padding, which has no member name.
        const auto* pcBytes = reinterpret_cast<const unsigned char*>(&st);
        for (std::size_t i = GAP_START; i < GAP_END; ++i) {
            ASSERT_EQ(pcBytes[i], 0) << "record " << nRecords << " byte " << i;
        }
        for (std::size_t i = TAIL_START; i < sizeof st; ++i) {
            ASSERT_EQ(pcBytes[i], 0) << "record " << nRecords << " byte " << i;
        }
        ExpectZeroTail(st.pcMethod, "method");
        ExpectZeroTail(st.pcText, "text");
    }
    // A file that yields no record would run none of the checks above and still pass.
    EXPECT_GT(nRecords, 0);
}

// The extension has to go from the names because gtest takes only letters, digits and underscores
// in them: two_records.xml becomes two_records.
INSTANTIATE_TEST_SUITE_P(Files, PaddingTest,
                         ::testing::Values("two_records.xml", "latin1.xml", "char_refs.xml"),
                         FileCaseName());

// Attributes are found by name and not by position, and those the parser does not know neither
// disturb the lookup nor cost the record. Type 0x1000 gives category 1.
TEST_F(RecordsTest, AttributesInAnotherOrderAndExtraOnesAreRead)
{
    CQarn_LogParser parser;
    const ReadResult result = ReadFile(parser, FixturePath("attribute_order.xml"));
    ASSERT_EQ(result.records.size(), 1u);
    const LogElement& st = result.records[0];
    EXPECT_STREQ(st.pcTimeStamp, "06/03/2004 08:00:00.000");
    EXPECT_EQ(Class(st), "CReorder");
    EXPECT_EQ(Method(st), "Load");
    EXPECT_EQ(st.lThreadId, 99);
    EXPECT_EQ(st.lType, 0x1000);
    EXPECT_EQ(st.lId, 42);
    EXPECT_EQ(st.nCategory, 1);
    EXPECT_EQ(Text(st), "Reordered");
}

TEST_F(RecordsTest, AnElementOfAnotherNameIsARecord)
{
    CQarn_LogParser parser;
    const ReadResult result = ReadFile(parser, FixturePath("other_name.xml"));
    // The ids are compared before the count is asserted, so a failure shows which records came
    // back and not just how many.
    EXPECT_EQ(Ids(result.records), (std::vector<int>{1, 2, 3}));
    ASSERT_EQ(result.records.size(), 3u);
    EXPECT_EQ(Text(result.records[1]), "other name");
}

TEST_F(RecordsTest, CommentsInstructionsAndNestedElementsAreNoRecords)
{
    CQarn_LogParser parser;
    const ReadResult result = ReadFile(parser, FixturePath("comments_and_nested.xml"));
    EXPECT_EQ(Ids(result.records), (std::vector<int>{1, 2}));
    ASSERT_EQ(result.records.size(), 2u);
    // The whole text content: nested elements' text and CDATA in document order, no comments.
    EXPECT_EQ(Text(result.records[0]), "before inside deep after <cdata> & end");
    EXPECT_EQ(Text(result.records[1]), "last");
    // Comments, instructions and nested elements are passed over without a log entry, unlike the
    // elements with missing attributes in the next test.
    EXPECT_TRUE(Logged().empty());
}

TEST_F(RecordsTest, ElementsWithoutAttributesOrWithoutIdAreReportedAndPassedOver)
{
    CQarn_LogParser parser;
    ASSERT_EQ(parser.Open(FixturePath("missing_attributes.xml").c_str()), 0);
    LogElement st{};
    ASSERT_EQ(parser.GetLogElement(st), 0);
    EXPECT_EQ(Method(st), "One");
    // The log is still empty after the first record: the parser reports a faulty element when a
    // call comes upon it, not when the file is opened. Each later call passes over what it cannot
    // decode and still returns 0 with the next good record.
    EXPECT_TRUE(Logged().empty());
    ASSERT_EQ(parser.GetLogElement(st), 0);
    EXPECT_EQ(Method(st), "Two");
    ASSERT_EQ(parser.GetLogElement(st), 0);
    EXPECT_EQ(Method(st), "Three");
    EXPECT_EQ(parser.GetLogElement(st), -1);

    const std::vector<LogElement> logged = Logged();
    // Two elements were passed over, with one entry for each. 1009 stands for an element with no
    // attributes at all, 1008 for one that has some but lacks a needed one; the entries come in
    // reading order.
    ASSERT_EQ(logged.size(), 2u);
    EXPECT_EQ(logged[0].lId, 1009);
    EXPECT_EQ(Text(logged[0]), "No attributes found for this log element.");
    EXPECT_EQ(logged[1].lId, 1008);
    EXPECT_EQ(Text(logged[1]), "Unable to find the log element attribute id.");
    for (const LogElement& rLogged : logged) {
        EXPECT_EQ(Class(rLogged), "CQarn_LogParser");
        EXPECT_EQ(Method(rLogged), "GetLogElement");
        EXPECT_EQ(rLogged.lType, 0xC000);
    }
}

TEST_F(RecordsTest, OnlyTheFirstMissingAttributeIsReported)
{
    const std::string sPath = TempPath("partial.xml");
    // The file is spelled out here because RecordText writes all six attributes every time. This
    // element has a timestamp and a type but no class, method, threadid or id.
    WriteBytes(sPath, OnDisk(std::string("<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n"
                                         "<messages>\n<msg timestamp=\"t\" type=\"1\">\nx\n</msg>\n"
                                         "\n</messages>")));
    CQarn_LogParser parser;
    EXPECT_EQ(ReadFile(parser, sPath).nLast, -1);
    const std::vector<LogElement> logged = Logged();
    // Four attributes are missing and one entry is logged. It names class, so the lookup gives up
    // on the element at the first attribute it cannot find.
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_EQ(Text(logged[0]), "Unable to find the log element attribute class.");
}

TEST_F(RecordsTest, NoDecodableElementGivesMinusOneAtTheFirstCall)
{
    const std::string sPath = TempPath("nothing.xml");
    WriteBytes(sPath, OnDisk(std::string("<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n"
                                         "<messages>\n<a/>\n<b x=\"1\"/>\n<c/>\n</messages>")));
    CQarn_LogParser parser;
    const ReadResult result = ReadFile(parser, sPath);
    EXPECT_TRUE(result.records.empty());
    EXPECT_EQ(result.nLast, -1);
    // One entry for each of a, b and c. Passing over the last element leads to the normal end, -1,
    // and not to an error result.
    EXPECT_EQ(Logged().size(), 3u);
}

// ---------------------------------------------------------------------------------------------
// Trimming: one leading and one trailing line feed are the layout's

struct TrimCase
{
    // CaseName and the printing operator both read a member called name, so the row types have to
    // keep this spelling. It also becomes part of the test's name, so it must be unique within its
    // suite and hold only letters, digits and underscores.
    const char* name;
    const char* pcMethod;  // the record of trimming.xml
    const char* pcText;
};

// Adds the row type to the common fixture. gtest ties a parameter type to the class, so each table
// has a fixture class of its own.
class TrimTest : public ReaderTest, public ::testing::WithParamInterface<TrimCase>
{
};

TEST_P(TrimTest, RemovesOnlyTheLayoutsLineFeeds)
{
    CQarn_LogParser parser;
    const ReadResult result = ReadFile(parser, FixturePath("trimming.xml"));
    // The whole file is read for each row and must be read to its end, even though the row looks
    // at a single record of it.
    ASSERT_EQ(result.nLast, -1);
    bool bFound = false;
    for (const LogElement& st : result.records) {
        if (Method(st) == GetParam().pcMethod) {
            bFound = true;
            EXPECT_EQ(Text(st), GetParam().pcText);
        }
    }
    // Without this check a row whose method does not occur in the file would compare nothing and
    // pass.
    EXPECT_TRUE(bFound) << GetParam().pcMethod;
}

// One feed goes from each end at most, so a text that starts and ends with two keeps one on both
// sides. A text that is a single feed comes out empty: once it is removed as the leading one, no
// trailing one is left. Spaces and tabs are not trimmed.
INSTANTIATE_TEST_SUITE_P(
    Texts, TrimTest,
    ::testing::Values(TrimCase{"line_feed_around_hello", "Hello", "Hello"},
                      TrimCase{"two_line_feeds_around_hello", "TwoFeeds", "\nHello\n"},
                      TrimCase{"no_text_content", "Empty", ""},
                      TrimCase{"single_line_feed", "OneFeed", ""},
                      TrimCase{"empty_message_text", "EmptyText", ""},
                      TrimCase{"other_white_space_stays", "Spaces", "  two spaces\t and a tab  "},
                      TrimCase{"no_line_feeds", "NoFeeds", "bare"}),
    CaseName());

// ---------------------------------------------------------------------------------------------
// Decimal conversion as atol does it

struct NumberCase
{
    const char* name;
    const char* pcMethod;  // the record of numbers.xml
    int lThreadId;
    int lType;
    int lId;
    short nCategory;
};

class NumberTest : public ReaderTest, public ::testing::WithParamInterface<NumberCase>
{
};

TEST_P(NumberTest, ConvertsLikeAtol)
{
    CQarn_LogParser parser;
    const ReadResult result = ReadFile(parser, FixturePath("numbers.xml"));
    // All four records must come back: a number that cannot be converted does not make the parser
    // drop its record.
    ASSERT_EQ(result.records.size(), 4u);
    for (const LogElement& st : result.records) {
        if (Method(st) == GetParam().pcMethod) {
            EXPECT_EQ(st.lThreadId, GetParam().lThreadId);
            EXPECT_EQ(st.lType, GetParam().lType);
            EXPECT_EQ(st.lId, GetParam().lId);
            EXPECT_EQ(st.nCategory, GetParam().nCategory);
            // Leaves the test once the row's record has been compared, so the FAIL below is
            // reached only when no record has the row's method.
            return;
        }
    }
    FAIL() << "no record " << GetParam().pcMethod;
}

// The rows put odd input into different attributes: letters after digits, letters alone, a
// hexadecimal prefix, a sign after blanks and a number too large. 2147483647 is 2^31 - 1, the
// largest 32-bit int. A type that converts to 0 gives category 0.
INSTANTIATE_TEST_SUITE_P(
    Values, NumberTest,
    ::testing::Values(
        // type 49152 -> 0xC000, category 2; id -1000
        NumberCase{"customer_error_49152", "Customer", 1, 0xC000, -1000, 2},
        // threadid 12ab -> 12; type 8195 -> 0x2003, category 6
        NumberCase{"digits_then_letters_and_info_3", "Info3", 12, 0x2003, 7, 6},
        // threadid abc -> 0; type 0xC000 -> 0 (stops at the x); id "  +42" -> 42
        NumberCase{"letters_hex_and_sign", "Hex", 0, 0, 42, 0},
        // id 99999999999 saturates as a 32-bit atol does
        NumberCase{"negative_zero_and_overflow", "Zero", -17, 0, 2147483647, 0}),
    CaseName());

// ---------------------------------------------------------------------------------------------
// Values longer than their fields are cut to fit, at a character boundary

TEST_F(RecordsTest, OverlongValuesAreCutToTheirFields)
{
    LocaleGuard locale("C.UTF-8");
    // The byte counts below hold only if the accented letter comes back as two bytes, so the test
    // stops here when the UTF-8 locale cannot be set.
    ASSERT_TRUE(locale.IsSet());
    // Two one-byte letters in front keep the length even after each accented letter. The field has
    // room for 259 bytes, an odd number, so a cut by bytes alone would fall in the middle of a
    // letter.
    std::string sClass = "CC";
    for (int i = 0; i < 200; ++i) {
        sClass += "&#233;";  // two bytes each in UTF-8
    }
    const std::string sPath = WriteDayFile(
        "long.xml", {RecordSpec()
                         .TimeStamp("05/03/2004 14:07:09.250 and more")
                         .ClassName(sClass)
                         .MethodName(std::string(400, 'm'))
                         .ThreadId("0000000000000000000123")
                         .Type("00000000000000000008195")
                         .Body(std::string(5000, 'x')),
                     RecordSpec().Id("2").Body(std::string(4095, 'y')),
                     // Text, CDATA, text: joined, 4095 letters between the layout's two line feeds.
                     RecordSpec().Id("3").Body(std::string(2000, 'y') + "<![CDATA[" +
                                               std::string(2095, 'y') + "]]>"),
                     RecordSpec().Id("4").Body(std::string(4094, 'y') + "&#8364;")});
    CQarn_LogParser parser;
    const ReadResult result = ReadFile(parser, sPath);
    ASSERT_EQ(result.records.size(), 4u);
    const LogElement& st = result.records[0];
    // The date and time take 23 characters and the field holds 24 and a NUL, so the blank after
    // them is kept and "and more" is lost.
    EXPECT_EQ(std::string(st.pcTimeStamp), "05/03/2004 14:07:09.250 ");
    // 2 + 128 * 2 = 258 bytes: a 129th letter would need byte 259 and 260.
    std::string sExpectedClass = "CC";
    for (int i = 0; i < 128; ++i) {
        sExpectedClass += "\xC3\xA9";
    }
    EXPECT_EQ(Class(st), sExpectedClass);
    EXPECT_EQ(Method(st), std::string(259, 'm'));
    // Numbers are cut as text before they are converted. The digits 123 stand after 19 zeros,
    // beyond what is kept, so the conversion sees zeros only.
    EXPECT_EQ(st.lThreadId, 0) << "the first 19 characters are zeros";
    EXPECT_EQ(st.lType, 0) << "the first 19 characters are zeros";
    EXPECT_EQ(Text(st), std::string(4095, 'x'));
    // 4095 letters fill the field exactly. With the layout's two line feeds the element holds 4097
    // characters, so the feeds must not count against the field; otherwise letters would be
    // missing at the end.
    EXPECT_EQ(Text(result.records[1]), std::string(4095, 'y'));
    EXPECT_EQ(Text(result.records[2]), std::string(4095, 'y'));
    // After 4094 letters one byte is free, and the euro sign needs three in UTF-8. It is left out
    // whole, so the text ends one byte short of the limit and not with a broken character.
    EXPECT_EQ(Text(result.records[3]), std::string(4094, 'y')) << "the euro sign does not fit";
}

// ---------------------------------------------------------------------------------------------
// Large well-formed pieces: values, attribute lists and comments of tens of kilobytes

struct LargeCase
{
    const char* name;
    RecordSpec spec;
    // Only a pointer is kept here, so the string behind it has to outlive the tests; the long
    // comment is therefore a constant at namespace scope.
    const char* pcBetween;  // markup between the records
    std::size_t nText;      // letters of the record's text that come back
};

class LargeInputTest : public ReaderTest, public ::testing::WithParamInterface<LargeCase>
{
};

TEST_P(LargeInputTest, ReadsBackWithinTheFields)
{
    const LargeCase& rCase = GetParam();
    const std::string sPath = TempPath("large.xml");
    // The second record is small and plain. It shows that the parser finds its place again after
    // the large piece.
    std::string sBytes = DayFileBytes({rCase.spec, RecordSpec().Id("2").Body("after")});
    // The extra markup goes in front of the second record.
    const std::size_t nSecond = sBytes.find("<msg", sBytes.find("</msg>"));
    // The search for the start tag begins at the first end tag, whose slash keeps it from
    // matching, so the position is the start of the second record. An empty pcBetween leaves the
    // file as it was.
    sBytes.insert(nSecond, rCase.pcBetween);
    WriteBytes(sPath, sBytes);
    CQarn_LogParser parser;
    const ReadResult result = ReadFile(parser, sPath);
    ASSERT_EQ(result.nOpen, 0);
    ASSERT_EQ(result.records.size(), 2u);
    EXPECT_EQ(Text(result.records[0]).size(), rCase.nText);
    // The row gives only a length, so this makes sure that the letters are the text's own. A c
    // from the long comment or part of an added attribute would be found here.
    EXPECT_EQ(Text(result.records[0]).find_first_not_of("xyz "), std::string::npos);
    EXPECT_EQ(Class(result.records[0]), "CTest");
    EXPECT_EQ(Text(result.records[1]), "after");
    EXPECT_EQ(result.records[1].lId, 2);
    // Cutting a text to its field is not reported: even the row with 40000 letters leaves the log
    // empty.
    EXPECT_TRUE(Logged().empty());
}

namespace {
// The index makes each name different, since XML refuses an element that has the same attribute
// twice. A count of 2 gives a0="v0" and a1="v1", each with a blank in front, so the result can
// follow directly after the id attribute.
std::string ManyAttributes(int nCount)
{
    std::string sAttributes;
    for (int i = 0; i < nCount; ++i) {
        sAttributes += " a" + std::to_string(i) + "=\"v" + std::to_string(i) + "\"";
    }
    return sAttributes;
}
const std::string COMMENT_64K = "<!--" + std::string(65536, 'c') + "-->";
const std::string ATTRIBUTES_5000 = ManyAttributes(5000);
}  // namespace

// Long texts come back with 4095 letters, the most the field holds. A comment within the text adds
// nothing to it: x, 64 kilobytes of comment and z give 2 letters. The 5000 extra attributes stand
// after the six that are needed and leave the 3 letters of the body untouched.
INSTANTIATE_TEST_SUITE_P(
    Sizes, LargeInputTest,
    ::testing::Values(
        LargeCase{"text_of_40_kilobytes", RecordSpec().Body(std::string(40000, 'x')), "", 4095},
        LargeCase{"text_of_20000_letters", RecordSpec().Body(std::string(20000, 'y')), "", 4095},
        LargeCase{"element_with_5000_attributes", RecordSpec().Extra(ATTRIBUTES_5000).Body("xyz"),
                  "", 3},
        LargeCase{"comment_of_64_kilobytes_in_the_text", RecordSpec().Body("x" + COMMENT_64K + "z"),
                  "", 2},
        LargeCase{"comment_of_64_kilobytes_between_records", RecordSpec().Body("xyz"),
                  COMMENT_64K.c_str(), 3}),
    CaseName());

// ---------------------------------------------------------------------------------------------
// Markup that a day file may hold besides the writer's layout: text split over several nodes,
// references, attribute value normalisation, namespaces, refused and empty files

namespace {
// The six attributes with this id; the element's other attributes follow them.
std::string Attributes(int nId, const std::string& sClass = "C")
{
    return "timestamp=\"05/03/2004 14:07:09.250\" class=\"" + sClass +
           "\" method=\"M\" threadid=\"1\" type=\"32768\" id=\"" + std::to_string(nId) + "\"";
}
// Unlike RecordText this puts no line feeds around the content, so a row that tests the layout's
// feeds writes them itself. sMore has to begin with a blank, because it follows directly after the
// closing quote of the id.
std::string Element(int nId, const std::string& sContent, const std::string& sMore = "")
{
    return "<msg " + Attributes(nId) + sMore + ">" + sContent + "</msg>\r\n";
}

struct ExpectedRecord
{
    // The id ties an expected record to its element. The thread id and type are the same wherever
    // Attributes writes them, so they are not part of the comparison.
    int nId;
    const char* pcClass;
    const char* pcMethod;
    const char* pcText;
};

struct MarkupCase
{
    const char* name;
    std::string sFile;  // the whole file, bytes as they are on disk
    // Either 0 or 1002. A row with 1002 lists no records, not even those in front of the bad
    // place, because the file is refused as a whole.
    int nOpen;
    std::vector<ExpectedRecord> records;
    std::vector<int> logged;  // ids of the parser's own records, in order (after Open's)
};

// The line ends are written as CR LF by hand, since these rows go to disk as they stand and not
// through OnDisk. Rows that cut the file short use HEAD directly, because Messages would add the
// end tag.
const std::string HEAD = "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\r\n";
std::string Messages(const std::string& sRecords)
{
    return HEAD + "<messages>\r\n" + sRecords + "</messages>";
}

// The first rows are about how an element's text is put together. Feeds are trimmed from the
// joined text and not from each node: a comment next to a feed does not protect it, while feeds
// inside CDATA stay because the layout's own stand outside them.
std::vector<MarkupCase> MarkupCases()
{
    // In attribute values XML turns a literal tab or line end into a blank, and CR LF counts as
    // one line end, so d, CR LF, e becomes "d e"; characters written as references such as &#9;
    // stay. A prefixed p:id belongs to another namespace and does not stand in for id, so that
    // element is logged with 1008 and reading goes on with record 2. A lone xmlns counts as an
    // attribute, which is why its entry is 1008 and not 1009.
    return {
        {"text_cdata_and_text_join",
         Messages(Element(1, "\nab<![CDATA[<c> & ]]>de\n")),
         0,
         {{1, "C", "M", "ab<c> & de"}},
         {}},
        {"nested_elements_give_their_text",
         Messages(Element(1, "\nbefore <b>inner <i>deep</i></b> after\n")),
         0,
         {{1, "C", "M", "before inner deep after"}},
         {}},
        {"comment_splits_no_text",
         Messages(Element(1, "\nx<!-- not text -->y\n")),
         0,
         {{1, "C", "M", "xy"}},
         {}},
        {"instruction_splits_no_text",
         Messages(Element(1, "\nx<?pi not text?>y\n")),
         0,
         {{1, "C", "M", "xy"}},
         {}},
        {"layout_feeds_around_a_comment",
         Messages(Element(1, "\n<!--c-->Hello<!--d-->\n")),
         0,
         {{1, "C", "M", "Hello"}},
         {}},
        {"cdata_keeps_its_own_feeds",
         Messages(Element(1, "\n<![CDATA[\nraw <t>\n]]>\n")),
         0,
         {{1, "C", "M", "\nraw <t>\n"}},
         {}},
        {"empty_cdata_and_nested_empty",
         Messages(Element(1, "<![CDATA[]]><e/>")),
         0,
         {{1, "C", "M", ""}},
         {}},
        {"references_in_text",
         Messages(Element(1, "\n&lt;&gt;&amp;&quot;&apos; &#65;&#x42; &#x20AC; &#x1F600;\n")),
         0,
         {{1, "C", "M", "<>&\"' AB \xE2\x82\xAC \xF0\x9F\x98\x80"}},
         {}},
        {"references_in_attributes",
         Messages("<msg timestamp=\"05/03/2004\" class=\"a&lt;b&amp;&#x43;&quot;&apos;\" "
                  "method=\"&#233;t&#xE9;\" threadid=\"&#52;2\" type=\"32768\" id=\"1\">x</msg>"),
         0,
         {{1, "a<b&C\"'", "\xC3\xA9t\xC3\xA9", "x"}},
         {}},
        {"tab_line_feed_and_cr_lf_in_values_become_spaces",
         Messages("<msg timestamp=\"t\" class=\"a\tb\nc\" method=\"d\r\ne\" threadid=\"1\" "
                  "type=\"32768\" id=\"1\">x</msg>"),
         0,
         {{1, "a b c", "d e", "x"}},
         {}},
        {"referenced_tab_and_line_feed_stay",
         Messages("<msg timestamp=\"t\" class=\"a&#9;b&#10;c\" method=\"&#13;\" threadid=\"1\" "
                  "type=\"32768\" id=\"1\">x</msg>"),
         0,
         {{1, "a\tb\nc", "\r", "x"}},
         {}},
        {"prefixed_attribute_is_not_the_attribute",
         Messages("<msg xmlns:p=\"urn:p\" timestamp=\"t\" class=\"C\" method=\"M\" threadid=\"1\" "
                  "type=\"32768\" p:id=\"5\">x</msg>" +
                  Element(2, "y")),
         0,
         {{2, "C", "M", "y"}},
         {1008}},
        {"attribute_in_another_namespace_beside_the_plain_one",
         Messages(Element(1, "x", " xmlns:p=\"urn:p\" p:class=\"Other\" p:id=\"9\"")),
         0,
         {{1, "C", "M", "x"}},
         {}},
        {"namespace_declaration_alone_is_an_attribute",
         Messages("<msg xmlns=\"urn:x\">x</msg>" + Element(2, "y")),
         0,
         {{2, "C", "M", "y"}},
         {1008}},
        {"default_namespace_on_a_record",
         Messages(Element(1, "x", " xmlns=\"urn:x\"") + Element(2, "y")),
         0,
         {{1, "C", "M", "x"}, {2, "C", "M", "y"}},
         {}},
        {"prefixed_element_name_is_a_record",
         Messages("<p:msg xmlns:p=\"urn:p\" " + Attributes(1) + ">x</p:msg>"),
         0,
         {{1, "C", "M", "x"}},
         {}},
        {"record_after_a_malformed_tail_is_refused_with_the_file",
         Messages(Element(1, "x") + "<msg " + Attributes(2) + ">y</msgg>\r\n" + Element(3, "z")),
         1002,
         {},
         {}},
        {"file_ending_inside_a_record",
         HEAD + "<messages>\r\n" + Element(1, "x") + "<msg " + Attributes(2) + ">\r\npart",
         1002,
         {},
         {}},
        {"file_ending_inside_a_start_tag",
         HEAD + "<messages>\r\n" + Element(1, "x") + "<msg ti",
         1002,
         {},
         {}},
        {"document_element_without_children", HEAD + "<messages/>", 0, {}, {}},
        {"xml_version_1_1_is_read",
         "<?xml version=\"1.1\" encoding=\"iso-8859-1\"?>\r\n<messages>\r\n" + Element(1, "x") +
             "</messages>",
         0,
         {{1, "C", "M", "x"}},
         {}},
        {"xml_version_beyond_1_1_is_refused",
         "<?xml version=\"1.5\" encoding=\"iso-8859-1\"?>\r\n<messages>\r\n" + Element(1, "x") +
             "</messages>",
         1002,
         {},
         {}},
        {"document_element_with_only_text_and_comments",
         Messages("text <!-- c --> <?pi?> more\r\n"),
         0,
         {},
         {}},
    };
}
}  // namespace

// Rows are whole files with their expected outcome, so a new case needs an entry in MarkupCases
// and no new test body.
class MarkupTest : public ReaderTest, public ::testing::WithParamInterface<MarkupCase>
{
};

TEST_P(MarkupTest, ReadsAsTheRecordsSay)
{
    LocaleGuard locale("C.UTF-8");
    // The expected texts are spelled as UTF-8 bytes, for example E2 82 AC for the euro sign, so
    // they match only under a UTF-8 locale.
    ASSERT_TRUE(locale.IsSet());
    const MarkupCase& rCase = GetParam();
    const std::string sPath = TempPath("markup.xml");
    // The bytes are written as the row gives them. Single line feeds in the content therefore stay
    // single on disk next to the CR LF of the frame.
    WriteBytes(sPath, rCase.sFile);
    CQarn_LogParser parser;
    const ReadResult result = ReadFile(parser, sPath);
    ASSERT_EQ(result.nOpen, rCase.nOpen);
    // Asserted and not just expected, because the loop below uses the row's index in both lists.
    ASSERT_EQ(result.records.size(), rCase.records.size());
    for (std::size_t i = 0; i < rCase.records.size(); ++i) {
        const ExpectedRecord& rExpected = rCase.records[i];
        EXPECT_EQ(result.records[i].lId, rExpected.nId) << "record " << i;
        EXPECT_EQ(Class(result.records[i]), rExpected.pcClass) << "record " << i;
        EXPECT_EQ(Method(result.records[i]), rExpected.pcMethod) << "record " << i;
        EXPECT_EQ(Text(result.records[i]), rExpected.pcText) << "record " << i;
    }
    // After a refused Open no record was asked for and nLast still has its initial 0, so the end
    // is checked only for files that were opened.
    if (rCase.nOpen == 0) {
        EXPECT_EQ(result.nLast, -1);
    }
    std::vector<int> logged;
    for (const LogElement& st : Logged()) {
        logged.push_back(st.lId);
    }
    // A refused file logs its refusal and nothing else.
    const std::vector<int> expected =
        rCase.nOpen != 0 ? std::vector<int>{rCase.nOpen} : rCase.logged;
    // Order counts as well as content. For a file that was read without complaint both lists are
    // empty, since Logged returns nothing when the writer has not created a file.
    EXPECT_EQ(logged, expected);
}

// ValuesIn copies the rows out of the temporary vector, so the strings they own are there when the
// tests run.
INSTANTIATE_TEST_SUITE_P(Files, MarkupTest, ::testing::ValuesIn(MarkupCases()), CaseName());
