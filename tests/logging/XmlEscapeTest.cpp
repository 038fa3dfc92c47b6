// Reserved, forbidden and non-ASCII characters through a real day file and a real XML parser.
#include <string>

#include "CQarn_LogClient.h"
#include "DayFileFixture.h"
#include "QarnXmlEscape.h"

namespace {
// Logs awkward strings through a client, then reads the day file back with an XML parser and
// compares the values. One string serves as class, method and text, so attribute and element
// escaping are both exercised. The later tests call the escaping functions directly, to pin down
// what happens when a buffer is too small or a text was cut inside a character.
class CEcho : public CQarn_LogClient
{
public:
    int GetMessageTemplate(int, char* pcMsgTemplate) override
    {
        // The template written is the two characters %s, so the logged argument becomes the whole
        // message text.
        std::snprintf(pcMsgTemplate, QARN_MSG_SIZE, "%s", "%s");
        return 0;
    }
};
}  // namespace

struct RoundTripCase
{
    const char* name;
    std::string sLogged;  // class, method and text
    std::string sReadBack;
    friend void PrintTo(const RoundTripCase& c, std::ostream* os) { *os << c.name; }
};

class XmlRoundTripTest : public DayFileTest, public ::testing::WithParamInterface<RoundTripCase>
{
};

TEST_P(XmlRoundTripTest, ValueComesBackFromTheParser)
{
    const RoundTripCase& c = GetParam();
    CEcho client;
    client.Log(c.sLogged.c_str(), c.sLogged.c_str(), 0x8000, 1, c.sLogged.c_str());
    // A second, plain record follows, so that a value which breaks out of its own record shows up
    // as a wrong count or a damaged neighbour.
    client.Log("after", "after", 0x8000, 2, "the next record");
    const std::string sBytes = ReadBytes(DayFile(5));
    for (unsigned char uc : sBytes) {
        EXPECT_LT(uc, 0x80) << "day files stay plain ASCII";
    }
    const auto records = ParseDayFile(DayFile(5));
    ASSERT_EQ(records.size(), 2u) << "no value may forge or break a record";
    EXPECT_EQ(records[0].attributes.at("class"), c.sReadBack);
    EXPECT_EQ(records[0].attributes.at("method"), c.sReadBack);
    EXPECT_EQ(records[0].sText, "\n" + c.sReadBack + "\n");
    EXPECT_EQ(records[1].attributes.at("class"), "after");
}

// Characters that XML 1.0 forbids come back as U+FFFD. A byte that is not part of valid UTF-8 is
// read as Latin-1, so E9 returns as C3 A9, and the three bytes of an encoded surrogate return as
// three separate characters. Tab, CR and LF survive in attributes only as references, since a
// parser turns the raw ones into spaces.
INSTANTIATE_TEST_SUITE_P(
    Characters, XmlRoundTripTest,
    ::testing::Values(
        RoundTripCase{"plain", "Hello", "Hello"},
        RoundTripCase{"reserved", "a<b & c>d \"q\" 'a'", "a<b & c>d \"q\" 'a'"},
        RoundTripCase{"forged_record", "in</msg><msg timestamp=\"x\">.txt",
                      "in</msg><msg timestamp=\"x\">.txt"},
        RoundTripCase{"cdata_end", "]]>", "]]>"},
        RoundTripCase{"entity_text", "&amp; &#60;", "&amp; &#60;"},
        RoundTripCase{"non_ascii",
                      "Gr\xC3\xBC\xC3\x9F"
                      "e \xC3\xA9t\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x93\x9C",
                      "Gr\xC3\xBC\xC3\x9F"
                      "e \xC3\xA9t\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x93\x9C"},
        RoundTripCase{"latin1_byte_is_a_letter", "caf\xE9", "caf\xC3\xA9"},
        RoundTripCase{"forbidden_controls", "a\x01z\x1B", "a\xEF\xBF\xBDz\xEF\xBF\xBD"},
        RoundTripCase{"surrogate_bytes", "\xED\xA0\x80", "\xC3\xAD\xC2\xA0\xC2\x80"},
        RoundTripCase{"tab_cr_lf", "a\tb\rc\nd", "a\tb\rc\nd"}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(XmlAppendTest, NeverCutsAReference)
{
    char pcBuffer[12];
    // "&amp;&amp;" is 10 characters; a third would need 15 bytes with the NUL.
    EXPECT_EQ(QarnXmlAppend(pcBuffer, sizeof pcBuffer, 0, "&&&", QarnXmlContext::TEXT), 10u);
    EXPECT_STREQ(pcBuffer, "&amp;&amp;");
    // As &#233; the letter needs 6 characters and the NUL, 7 bytes in all, so with 6 nothing is
    // written but the NUL.
    EXPECT_EQ(QarnXmlAppend(pcBuffer, 6, 0, "\xC3\xA9", QarnXmlContext::TEXT), 0u);
    EXPECT_STREQ(pcBuffer, "");
}

TEST(XmlAppendTest, AttributeEscapesLineBreaksTextKeepsThem)
{
    char pcBuffer[64];
    QarnXmlAppend(pcBuffer, sizeof pcBuffer, 0, "a\tb\nc\"", QarnXmlContext::ATTRIBUTE);
    EXPECT_STREQ(pcBuffer, "a&#9;b&#10;c&quot;");
    // In text a quote needs no escape, but CR does: a parser would turn a raw one into LF.
    QarnXmlAppend(pcBuffer, sizeof pcBuffer, 0, "a\tb\nc\"\r", QarnXmlContext::TEXT);
    EXPECT_STREQ(pcBuffer, "a\tb\nc\"&#13;");
}

// The result is the length without an unfinished last character: F0 announces four bytes, so with
// three present only the "a" before it remains.
TEST(Utf8CompleteLengthTest, DropsOnlyACutSequence)
{
    EXPECT_EQ(QarnUtf8CompleteLength("ab\xC3", 3), 2u);
    EXPECT_EQ(QarnUtf8CompleteLength("ab\xC3\xA9", 4), 4u);
    EXPECT_EQ(QarnUtf8CompleteLength("a\xE6\x97", 3), 1u);
    EXPECT_EQ(QarnUtf8CompleteLength("a\xF0\x9F\x93", 4), 1u);
    // Only called on a text that was cut: a lone lead byte at the end counts as cut.
    EXPECT_EQ(QarnUtf8CompleteLength("caf\xE9", 4), 3u);
    // A continuation byte with no lead byte before it is not a cut sequence and stays.
    EXPECT_EQ(QarnUtf8CompleteLength("caf\x80", 4), 4u);
}
