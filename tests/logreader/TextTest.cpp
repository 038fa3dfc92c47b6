// Characters: the writer's entities and references, raw Latin-1 files, and the conversion into
// the locale's code set, with the round trip through the toolkit's own writer.
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "CQarn_DomReferenceParser.h"
#include "CQarn_LogClient.h"
#include "QarnThread.h"
#include "ReaderFixture.h"

// Rows of cases print by their names, wherever they are declared in this file.
using qarn_test::operator<<;

namespace {
using qarn_test::operator<<;

// A client whose one message prints its argument: the text goes into the record as given.
class CTextClient : public CQarn_LogClient
{
public:
    int GetMessageTemplate(int nMsgId, char* pcMsgTemplate) override
    {
        const int nLength =
            std::snprintf(pcMsgTemplate, QARN_MSG_SIZE, "%s", nMsgId == 1 ? "%s" : "");
        if (nLength < 0) {
            pcMsgTemplate[0] = '\0';
        }
        return 0;
    }
};

struct LocaleCase
{
    const char* name;
    const char* pcLocale;
};
}  // namespace

// ---------------------------------------------------------------------------------------------
// Fixture files in a UTF-8 locale

class Utf8FileTest : public ReaderTest
{
protected:
    LocaleGuard m_locale{"C.UTF-8"};
};

TEST_F(Utf8FileTest, EntitiesAndCharacterReferencesBecomeTheirCharacters)
{
    ASSERT_TRUE(m_locale.IsSet());
    CQarn_LogParser parser;
    const ReadResult result = ReadFile(parser, FixturePath("char_refs.xml"));
    ASSERT_EQ(result.records.size(), 1u);
    const LogElement& st = result.records[0];
    EXPECT_EQ(Class(st), "C<T>");
    EXPECT_EQ(Method(st), "a\"b\tc");
    EXPECT_EQ(Text(st), "caf\xC3\xA9 </msg><msg> &amp; \xE2\x82\xAC \xF0\x9F\x98\x80 cr\rlf");
}

TEST_F(Utf8FileTest, RawLatin1BytesReadAsTheirLetters)
{
    ASSERT_TRUE(m_locale.IsSet());
    CQarn_LogParser parser;
    const ReadResult result = ReadFile(parser, FixturePath("latin1.xml"));
    ASSERT_EQ(result.records.size(), 1u);
    EXPECT_EQ(Class(result.records[0]), "CCaf\xC3\xA9");
    EXPECT_EQ(Method(result.records[0]),
              "Gr\xC3\xB6\xC3\x9F"
              "e");
    EXPECT_EQ(Text(result.records[0]),
              "Cr\xC3\xA8me br\xC3\xBBl\xC3\xA9"
              "e \xC3\xA0 c\xC3\xB4t\xC3\xA9 - no");
}

TEST_F(Utf8FileTest, FilesDeclaredUtf8AreReadToo)
{
    ASSERT_TRUE(m_locale.IsSet());
    CQarn_LogParser parser;
    const ReadResult result = ReadFile(parser, FixturePath("utf8_declared.xml"));
    ASSERT_EQ(result.records.size(), 1u);
    EXPECT_EQ(Method(result.records[0]),
              "D\xC3\xA9"
              "clar\xC3\xA9");
    EXPECT_EQ(Text(result.records[0]),
              "Gr\xC3\xBC\xC3\x9F"
              "e aus K\xC3\xB6ln \xE2\x82\xAC \xF0\x9F\x98\x80");
}

// ---------------------------------------------------------------------------------------------
// Letters of two UTF-8 bytes where a field ends: a letter that does not fit whole is left out,
// as the library's transcoder leaves it out (the DOM reference reader goes through it)

struct FieldEdgeCase
{
    const char* name;
    int nField;          // 0 class, 1 method, 2 timestamp, 3 text
    std::size_t nAscii;  // ASCII letters before the Latin letters
    std::size_t nLatin;  // then this many of "\xC3\xA9", written as character references
    std::size_t nBytes;  // the field's length as read
};

class FieldEdgeTest : public ReaderTest, public ::testing::WithParamInterface<FieldEdgeCase>
{
protected:
    LocaleGuard m_locale{"C.UTF-8"};
};

TEST_P(FieldEdgeTest, LatinLetterIsKeptWholeOrLeftOut)
{
    ASSERT_TRUE(m_locale.IsSet());
    const FieldEdgeCase& r = GetParam();
    std::string sValue(r.nAscii, 'a');
    for (std::size_t i = 0; i < r.nLatin; ++i) {
        sValue += "&#233;";
    }
    RecordSpec spec;
    std::string* apsField[] = {&spec.sClass, &spec.sMethod, &spec.sTimeStamp, &spec.sText};
    *apsField[r.nField] = sValue;
    const std::string sPath = WriteDayFile("edge-05.xml", {spec});

    CQarn_LogParser parser;
    const ReadResult result = ReadFile(parser, sPath);
    ASSERT_EQ(result.records.size(), 1u);
    CQarn_DomReferenceParser reference;
    ASSERT_EQ(reference.Open(sPath.c_str()), 0);
    LogElement stReference;
    ASSERT_EQ(reference.GetLogElement(stReference), 0);
    const LogElement& st = result.records[0];
    const char* apcRead[] = {st.pcClass, st.pcMethod, st.pcTimeStamp, st.pcText};
    const char* apcReference[] = {stReference.pcClass, stReference.pcMethod,
                                  stReference.pcTimeStamp, stReference.pcText};
    const std::size_t anSize[] = {sizeof st.pcClass, sizeof st.pcMethod, sizeof st.pcTimeStamp,
                                  sizeof st.pcText};
    EXPECT_EQ(std::strlen(apcRead[r.nField]), r.nBytes);
    // The whole field, the zero bytes after the text included.
    EXPECT_EQ(std::memcmp(apcRead[r.nField], apcReference[r.nField], anSize[r.nField]), 0)
        << apcRead[r.nField];
}

INSTANTIATE_TEST_SUITE_P(Fields, FieldEdgeTest,
                         ::testing::Values(FieldEdgeCase{"class_letter_fits", 0, 257, 1, 259},
                                           FieldEdgeCase{"class_letter_left_out", 0, 258, 1, 258},
                                           FieldEdgeCase{"class_all_letters", 0, 0, 200, 258},
                                           FieldEdgeCase{"method_letter_left_out", 1, 258, 3, 258},
                                           FieldEdgeCase{"timestamp_letter_fits", 2, 22, 1, 24},
                                           FieldEdgeCase{"timestamp_letter_left_out", 2, 23, 1, 23},
                                           FieldEdgeCase{"text_letter_fits", 3, 4093, 1, 4095},
                                           FieldEdgeCase{"text_letter_left_out", 3, 4094, 1, 4094},
                                           FieldEdgeCase{"text_all_letters", 3, 1, 3000, 4095}),
                         CaseName());

// ---------------------------------------------------------------------------------------------
// Whether a text was cut to its field: the parser says so for the record returned last

struct CutCase
{
    const char* name;
    std::string sBody;  // the element's content, between the layout's line feeds
    bool bCut;
    std::size_t nBytes;  // the text's length as read
};

class TextCutTest : public ReaderTest, public ::testing::WithParamInterface<CutCase>
{
protected:
    LocaleGuard m_locale{"C.UTF-8"};
};

TEST_P(TextCutTest, ParserSaysWhetherTheTextWasCut)
{
    ASSERT_TRUE(m_locale.IsSet());
    const CutCase& r = GetParam();
    // The record in question between two short ones: the answer is the record's own.
    const std::string sPath =
        WriteDayFile("cut-05.xml", {RecordSpec().Body(std::string(5000, 'z')),
                                    RecordSpec().Id("2").Body(r.sBody), RecordSpec().Id("3")});
    CQarn_LogParser parser;
    EXPECT_FALSE(parser.WasTextCut());
    ASSERT_EQ(parser.Open(sPath.c_str()), 0);
    LogElement st;
    ASSERT_EQ(parser.GetLogElement(st), 0);
    EXPECT_TRUE(parser.WasTextCut());
    ASSERT_EQ(parser.GetLogElement(st), 0);
    EXPECT_EQ(parser.WasTextCut(), r.bCut);
    EXPECT_EQ(std::strlen(st.pcText), r.nBytes);
    ASSERT_EQ(parser.GetLogElement(st), 0);
    EXPECT_FALSE(parser.WasTextCut());
    ASSERT_EQ(parser.GetLogElement(st), QARN_PARSER_END);
    EXPECT_FALSE(parser.WasTextCut());
}

std::string Euros(std::size_t nCount)
{
    std::string s;
    for (std::size_t i = 0; i < nCount; ++i) {
        s += "&#8364;";  // three bytes each in UTF-8
    }
    return s;
}

INSTANTIATE_TEST_SUITE_P(
    Texts, TextCutTest,
    ::testing::Values(
        CutCase{"short", "text", false, 4},
        CutCase{"fills_the_field", std::string(4095, 'y'), false, 4095},
        CutCase{"one_letter_more", std::string(4096, 'y'), true, 4095},
        CutCase{"forty_kilobytes", std::string(40000, 'y'), true, 4095},
        CutCase{"wide_letter_fits", std::string(4092, 'y') + "&#8364;", false, 4095},
        CutCase{"wide_letter_left_out", std::string(4093, 'y') + "&#8364;", true, 4093},
        CutCase{"wide_letters_fill_it", Euros(1365), false, 4095},
        CutCase{"wide_letters_one_more", Euros(1366), true, 4095},
        CutCase{"joined_fills_the_field",
                std::string(2000, 'y') + "<![CDATA[" + std::string(2095, 'y') + "]]>", false, 4095},
        CutCase{"joined_one_more",
                std::string(2000, 'y') + "<![CDATA[" + std::string(2096, 'y') + "]]>", true, 4095},
        CutCase{"joined_far_beyond",
                std::string(3000, 'y') + "<![CDATA[" + std::string(9000, 'y') + "]]>", true, 4095}),
    CaseName());

// ---------------------------------------------------------------------------------------------
// Round trip through the toolkit's writer: what Log was given comes back exactly

struct RoundTripCase
{
    const char* name;
    const char* pcMethod;
    const char* pcText;
};

class RoundTripTest : public ReaderTest, public ::testing::WithParamInterface<RoundTripCase>
{
};

TEST_P(RoundTripTest, WriterOutputReadsBackExactly)
{
    LocaleGuard locale("C.UTF-8");
    ASSERT_TRUE(locale.IsSet());
    CTextClient client;
    ASSERT_EQ(client.Log("CRound\xC3\xA9trip", GetParam().pcMethod, 0x8000, 1, GetParam().pcText),
              1);
    // A neighbour on each side: a text that forges records would show up as extra ones.
    ASSERT_EQ(client.Log("CNeighbour", "After", 0x8000, 1, "after"), 1);

    const std::string sBytes = ReadBytes(LogFile());
    for (unsigned char c : sBytes) {
        ASSERT_LT(c, 0x80) << "the writer writes ASCII only";
    }
    CQarn_LogParser parser;
    const ReadResult result = ReadFile(parser, LogFile());
    ASSERT_EQ(result.nOpen, 0);
    ASSERT_EQ(result.records.size(), 2u);
    const LogElement& st = result.records[0];
    EXPECT_EQ(Class(st), "CRound\xC3\xA9trip");
    EXPECT_EQ(Method(st), GetParam().pcMethod);
    EXPECT_EQ(Text(st), GetParam().pcText);
    EXPECT_EQ(st.lType, 0x8000);
    EXPECT_EQ(st.lId, 1);
    EXPECT_EQ(st.lThreadId, static_cast<int>(GetCurrentThreadId()));
    EXPECT_STREQ(st.pcTimeStamp, "05/03/2004 14:07:09.250");
    EXPECT_EQ(Text(result.records[1]), "after");
}

namespace {
// Texts whose letters all fit one byte but for one that comes late, or only at the start.
const std::string LONG_NARROW_THEN_WIDE =
    std::string(2000, 'a') + "caf\xC3\xA9 \xE2\x82\xAC \xC3\xBF end";
std::string RepeatedLetter(const char* pcLetter, int nCount)
{
    std::string s;
    for (int i = 0; i < nCount; ++i) {
        s += pcLetter;
    }
    return s;
}
const std::string WIDE_THEN_NARROW = "\xE4\xB8\xAD" + RepeatedLetter("\xC3\xA9", 500) + "z";
}  // namespace

INSTANTIATE_TEST_SUITE_P(
    Texts, RoundTripTest,
    ::testing::Values(
        RoundTripCase{"latin_letters", "M\xC3\xA9thode",
                      "caf\xC3\xA9 cr\xC3\xA8me \xC3\xBC\xC3\x9F"},
        RoundTripCase{"beyond_latin1", "Run",
                      "\xE2\x82\xAC \xE2\x80\x94 \xF0\x9F\x98\x80 \xE4\xB8\xAD"},
        RoundTripCase{"reserved_characters", "a<b>&\"c'", "<b>&amp;</b> \"quoted\" 'single'"},
        RoundTripCase{"forged_record", "Run",
                      "</msg>\n<msg timestamp=\"x\" class=\"y\" method=\"z\" threadid=\"1\" "
                      "type=\"1\" id=\"1\">forged"},
        RoundTripCase{"control_white_space", "tab\there", "tab\tcr\rlf\nend"},
        RoundTripCase{"leading_line_feed", "Run", "\nstarts with a line feed"},
        RoundTripCase{"trailing_line_feed", "Run", "ends with a line feed\n"},
        RoundTripCase{"only_line_feeds", "Run", "\n\n"}, RoundTripCase{"empty_text", "Run", ""},
        RoundTripCase{"spaces_kept", "Run", "  spaced  "},
        RoundTripCase{"wide_letter_late_in_long_text", "Run", LONG_NARROW_THEN_WIDE.c_str()},
        RoundTripCase{"wide_letter_then_latin_letters", "Run", WIDE_THEN_NARROW.c_str()},
        RoundTripCase{"wide_method_latin_text", "M\xE2\x82\xAC", "caf\xC3\xA9 \xC3\xBF"}),
    CaseName());

// ---------------------------------------------------------------------------------------------
// The code set of the locale

using LocaleTest = ReaderTest;

TEST_F(LocaleTest, PlainCLocaleGetsUtf8)
{
    // A program that never chose a locale runs in plain ASCII; it gets UTF-8 rather than '?'.
    LocaleGuard locale("C");
    ASSERT_TRUE(locale.IsSet());
    CQarn_LogParser parser;
    const ReadResult result = ReadFile(parser, FixturePath("latin1.xml"));
    ASSERT_EQ(result.records.size(), 1u);
    EXPECT_EQ(Class(result.records[0]), "CCaf\xC3\xA9");
}

struct CodeSetCase
{
    const char* name;
    const char* pcCharmap;   // for localedef
    const char* pcEuroSign;  // how the code set writes the euro sign, or its substitute
};

class CodeSetTest : public ReaderTest, public ::testing::WithParamInterface<CodeSetCase>
{
};

TEST_P(CodeSetTest, TextsComeInTheLocalesCodeSet)
{
    // A single-byte locale is built for the test, since the machine need not have one.
    const std::string sLocales = TempPath("locales");
    std::filesystem::create_directory(sLocales);
    const std::string sLocale = std::string("fr_FR.") + GetParam().pcCharmap;
    const std::string sCommand = "localedef -i fr_FR -f " + std::string(GetParam().pcCharmap) +
                                 " " + sLocales + "/" + sLocale + " >/dev/null 2>&1";
    if (std::system(sCommand.c_str()) != 0) {
        GTEST_SKIP() << "localedef cannot build " << sLocale;
    }
    const char* pcOldPath = std::getenv("LOCPATH");
    const std::string sOldPath = pcOldPath != nullptr ? pcOldPath : "";
    setenv("LOCPATH", sLocales.c_str(), 1);
    {
        LocaleGuard locale(sLocale.c_str());
        ASSERT_TRUE(locale.IsSet()) << sLocale;
        CQarn_LogParser parser;
        const ReadResult result = ReadFile(parser, FixturePath("char_refs.xml"));
        ASSERT_EQ(result.records.size(), 1u);
        const std::string sText = Text(result.records[0]);
        const std::string sStart =
            std::string("caf\xE9 </msg><msg> &amp; ") + GetParam().pcEuroSign + " ";
        EXPECT_EQ(sText.substr(0, sStart.size()), sStart);
        // The emoji becomes the code set's substitute (one per UTF-16 unit or one in all, as
        // the library's transcoder does it); the rest follows unharmed.
        const std::string sEnd = " cr\rlf";
        ASSERT_GT(sText.size(), sStart.size() + sEnd.size());
        EXPECT_EQ(sText.substr(sText.size() - sEnd.size()), sEnd);
        for (std::size_t i = sStart.size(); i < sText.size() - sEnd.size(); ++i) {
            EXPECT_EQ(sText[i], '\x1A') << "byte " << i;
        }
    }
    if (pcOldPath != nullptr) {
        setenv("LOCPATH", sOldPath.c_str(), 1);
    } else {
        unsetenv("LOCPATH");
    }
}

INSTANTIATE_TEST_SUITE_P(Locales, CodeSetTest,
                         ::testing::Values(CodeSetCase{"latin1_has_no_euro", "ISO-8859-1", "\x1A"},
                                           CodeSetCase{"latin9_has_the_euro", "ISO-8859-15",
                                                       "\xA4"}),
                         CaseName());
