// CQarn_LogClient: catalogue, record layout, timestamp, shortening, error texts.
#include <cerrno>
#include <string>

#include "CQarn_Clock.h"
#include "CQarn_LogClient.h"
#include "CQarn_LogWriter.h"
#include "CountingNew.h"
#include "DayFileFixture.h"
#include "QarnThread.h"

namespace {
// A client with a catalogue of its own, as a program of the toolkit writes one.
class CInventory : public CQarn_LogClient
{
public:
    // Ids missing from the switch do not go on to the base catalogue. Id 1000, which the base
    // client knows, therefore ends in the "no message" text here, as the case derived_unknown
    // expects.
    int GetMessageTemplate(int nMsgId, char* pcMsgTemplate) override
    {
        const char* lpTemplate = "";
        switch (nMsgId) {
            case 1:
                lpTemplate = "Loaded %d items from %s";
                break;
            case 2:
                lpTemplate = "No placeholders here";
                break;
            case 3:
                lpTemplate = "%s";
                break;
            default:
                break;
        }
        // Copied through "%s" so that the template's own placeholders stay unexpanded; Log fills
        // them in later from its arguments.
        std::snprintf(pcMsgTemplate, QARN_MSG_SIZE, "%s", lpTemplate);
        return 0;
    }
};
}  // namespace

class ClientTest : public DayFileTest
{
protected:
    // The only record of today's customer file, as an XML parser reads it.
    ParsedRecord OnlyRecord()
    {
        // EXPECT and an empty record instead of ASSERT, which cannot be used in a function that
        // returns a value.
        const auto records = ParseDayFile(DayFile(5));
        EXPECT_EQ(records.size(), 1u);
        return records.empty() ? ParsedRecord{} : records.front();
    }
};

TEST_F(ClientTest, RecordTextIsHeaderMessageAndTail)
{
    CInventory client;
    // Log returns the message id, here 1. The type 0xC000 appears in the header as decimal 49152.
    EXPECT_EQ(client.Log("CInventory", "Load", 0xC000, 1, 42, "D:\\data\\in.txt"), 1);
    const std::string sExpected =
        "<msg timestamp=\"05/03/2004 14:07:09.250\" class=\"CInventory\" method=\"Load\" "
        "threadid=\"" +
        std::to_string(GetCurrentThreadId()) +
        "\" type=\"49152\" id=\"1\">\nLoaded 42 items from D:\\data\\in.txt\n</msg>\n";
    EXPECT_EQ(ReadBytes(DayFile(5)),
              "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\r\n<messages>\r\n" +
                  OnDisk(sExpected) + "\r\n</messages>");
}

// Message texts of the base catalogue and of an override, with their fallbacks.
struct CatalogueCase
{
    // Also the suffix of the generated test's name, so it must be unique and hold only letters,
    // digits and underscores.
    const char* name;
    bool bBase;
    int nMsgId;
    std::string sText;
    friend void PrintTo(const CatalogueCase& c, std::ostream* os) { *os << c.name; }
};

class CatalogueTest : public ClientTest, public ::testing::WithParamInterface<CatalogueCase>
{
};

TEST_P(CatalogueTest, GivesTheTemplateExpandedOrTheFallback)
{
    const CatalogueCase& c = GetParam();
    CQarn_LogClient base;
    CInventory derived;
    CQarn_LogClient& client = c.bBase ? base : derived;
    // Every case passes the same two arguments; a text with fewer placeholders leaves the rest
    // unused. The call goes through a base reference, so the virtual catalogue decides the text.
    EXPECT_EQ(client.Log("C", "M", 0x8000, c.nMsgId, "D:\\data\\in.txt", 7), c.nMsgId);
    EXPECT_EQ(OnlyRecord().sText, "\n" + c.sText + "\n");
}

INSTANTIATE_TEST_SUITE_P(
    Texts, CatalogueTest,
    ::testing::Values(
        CatalogueCase{"base_1000", true, 1000, "Failed to open file D:\\data\\in.txt"},
        CatalogueCase{"base_unknown_7", true, 7, "ERROR : NO MESSAGE FOR THE ID MESSAGE 7 !!"},
        CatalogueCase{"base_negative", true, -1000,
                      "ERROR : NO MESSAGE FOR THE ID MESSAGE -1000 !!"},
        CatalogueCase{"derived_no_placeholders", false, 2, "No placeholders here"},
        CatalogueCase{"derived_unknown", false, 1000,
                      "ERROR : NO MESSAGE FOR THE ID MESSAGE 1000 !!"}),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(ClientTest, LogReturnsItsIdAlsoWhenNothingIsWritten)
{
    theLogWriter.SetDirectory("");
    CInventory client;
    // The result is the id passed in, whether zero, negative or unknown to the catalogue, so a
    // caller cannot read it as proof of a write.
    for (int nId : {0, 1001, -1000, 7}) {
        EXPECT_EQ(client.Log("C", "M", 0xC000, nId), nId);
    }
}

TEST_F(ClientTest, HeaderWritesTypeAndIdAsSignedDecimals)
{
    SetDebugLevel(0);
    CInventory client;
    client.Log("CQarn_LogParser", "Find", 0x3000, -1000);
    // The record is looked for in the debug file. 0x3000 is 3 * 4096 = 12288, and the negative id
    // keeps its sign.
    const auto records = ParseDayFile(DayFile(5, true));
    ASSERT_EQ(records.size(), 1u);
    const ParsedRecord& record = records[0];
    EXPECT_EQ(record.attributes.at("type"), "12288");
    EXPECT_EQ(record.attributes.at("id"), "-1000");
    EXPECT_EQ(record.attributes.at("threadid"), std::to_string(GetCurrentThreadId()));
}

TEST_F(ClientTest, TimestampIsUtcDayFirstWithMilliseconds)
{
    // Chosen so that UTC and local time differ in day and month: a client using local time would
    // write 01/03 and miss the file of day 29. The 7 milliseconds check the padding to .007.
    CQarn_Clock::SetFixedUtc(2004, 2, 29, 23, 30, 0, 7);
    setenv("TZ", "Europe/Paris", 1);  // local time is 00:30 on 1 March there
    tzset();
    CInventory client;
    client.Log("C", "M", 0x8000, 2);
    // Dropped before the ASSERT below, which would leave the test early with the zone still set
    // for later tests.
    unsetenv("TZ");
    tzset();
    const auto records = ParseDayFile(DayFile(29));
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].attributes.at("timestamp"), "29/02/2004 23:30:00.007");
}

TEST_F(ClientTest, OverLongTextKeepsHeaderAndTailWhole)
{
    CInventory client;
    // Letters of two bytes and entities of five: a cut must fall between whole characters.
    std::string sLong;
    // Three bytes a turn, so the text ends at 6000 bytes, beyond the record's buffer even before
    // "&" grows into an entity.
    while (sLong.size() < 6000) {
        sLong += "é&";
    }
    client.Log("CInventory", "Load", 0x8000, 3, sLong.c_str());
    const std::string sBytes = ReadBytes(DayFile(5));
    const std::size_t nStart = sBytes.find("<msg ");
    const std::size_t nEnd = sBytes.find("</msg>\r\n", nStart);
    ASSERT_NE(nEnd, std::string::npos);
    // The 8 is the length of "</msg>" with its CR and LF.
    std::string sRecord = sBytes.substr(nStart, nEnd + 8 - nStart);
    // Back to the in-memory record text: it must fit its 4096-byte buffer with the NUL.
    std::string sText;
    for (char c : sRecord) {
        if (c != '\r') {
            sText += c;
        }
    }
    EXPECT_LE(sText.size(), 4095u);
    // The lower bound catches a cut that throws away much more than it has to.
    EXPECT_GT(sText.size(), 4000u);
    const ParsedRecord record = OnlyRecord();
    ASSERT_GT(record.sText.size(), 2u);
    // Takes off the line break after the header and the one before the tail.
    const std::string sBody = record.sText.substr(1, record.sText.size() - 2);
    EXPECT_EQ(sLong.compare(0, sBody.size(), sBody), 0) << "the text is a prefix of the original";
}

TEST_F(ClientTest, LogAllocatesNothing)
{
    CInventory client;
    client.Log("C", "M", 0x8000, 1, 1, "warm-up");  // first use creates the writer's lock
    SetDebugLevel(5);  // the counted record goes to both files and reads the configuration
    EXPECT_EQ(CountAllocations([&client] { client.Log("C", "M", 0xA003, 1, 2, "counted"); }), 0);
    // Shows that the counted call really wrote: a call that did nothing would allocate nothing
    // either.
    EXPECT_EQ(CountRecords(ReadBytes(DayFile(5, true))), 1);
}

TEST_F(ClientTest, ErrorTextsGiveCodeAndTextOrAFallback)
{
    CQarn_LogClient client;
    // The client reads errno itself, so it is set directly before each call.
    errno = 2;
    EXPECT_STREQ(client.GetLastErrorText(), "2 : No such file or directory");
    errno = 99999;
    // Only the start is compared, since the wording for an unknown number is the C library's.
    EXPECT_EQ(std::string(client.GetLastErrorText()).rfind("99999 : ", 0), 0u);
    errno = 12029;  // no message table of an internet library on this platform
    EXPECT_STREQ(client.GetLastInternetErrorText(), "12029 : no text for this error number");
}
