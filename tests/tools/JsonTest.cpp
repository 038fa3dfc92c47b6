// qarnlog list --json: every record as one valid JSON object with its eight fields.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "QarnlogProcess.h"
#include "ToolFixture.h"

namespace {
// Compared as a whole with the member names in the order parsed, so a missing, extra or moved
// member fails the test as much as a misspelt one.
const std::vector<std::string> FIELD_ORDER = {"timestamp", "class", "method", "threadid",
                                              "type",      "id",    "text",   "category"};

// One record together with what its JSON line must hold once parsed. The numbers are kept as text
// and compared with the digits printed: 0x8000 must appear as 32768, not in another spelling of
// the same value.
struct JsonCase
{
    // Becomes part of the gtest name through the lambda at the end of the suite, so it must be
    // unique there and hold nothing but letters, digits and underscores.
    const char* pcName;
    // The cases fill it by position: timestamp, type word, id, text, class, method, thread id.
    FixtureRecord record;  // as written into the file (XML character data)
    // What the JSON fields must decode to.
    std::string sClass;
    // UTF-8 bytes after the character references are resolved: "&#233;" in the record is \xC3\xA9
    // here.
    std::string sText;
    const char* pcThreadId;
    const char* pcType;
    const char* pcId;
    // Follows from the type word: 0x4000 gives 2, but 0x5000, which has the warning bit too, gives
    // 1. A word of 0 gives 0, as 0x8000 does.
    const char* pcCategory;
};

// Test names and failure messages show the case by its name.
void PrintTo(const JsonCase& rCase, std::ostream* pOut) { *pOut << rCase.pcName; }

class JsonRecordTest : public ToolTest, public ::testing::WithParamInterface<JsonCase>
{
};

// Goes from the outside in: exit code and standard error, then the shape of the output, then the
// parsed members. The ASSERT steps stop the test where a later line would read something that
// isn't there.
TEST_P(JsonRecordTest, DecodesToTheRecordsFields)
{
    const JsonCase& rCase = GetParam();
    const std::string sFile = WriteFile("app-05.xml", DayFileBytes({rCase.record}));
    const QarnlogResult result = RunQarnlog({"list", sFile, "--json"});
    ASSERT_EQ(result.nExitCode, 0) << result.sErr;
    EXPECT_EQ(result.sErr, "");
    const std::vector<std::string> lines = Lines(result.sOut);
    // A line feed in the text must leave the program escaped. Printed raw, the two in
    // "line_feeds_quotes_and_backslashes" would split the record over several lines.
    ASSERT_EQ(lines.size(), 1u) << result.sOut;
    // Looked up in the raw output, because lines[0] would not show that the closing line feed is
    // absent.
    ASSERT_EQ(result.sOut.back(), '\n');

    JsonValue value;
    std::string sError;
    ASSERT_TRUE(ParseJson(lines[0], value, sError)) << sError << "\n" << lines[0];
    ASSERT_EQ(value.eKind, JsonValue::OBJECT);
    EXPECT_EQ(value.memberOrder, FIELD_ORDER);
    // Timestamp and method are compared with the record as written, so a case must keep character
    // references out of both. Class and text have decoded expectations of their own.
    EXPECT_EQ(value.members["timestamp"].sValue, rCase.record.sTimeStamp);
    EXPECT_EQ(value.members["class"].sValue, rCase.sClass);
    EXPECT_EQ(value.members["method"].sValue, rCase.record.sMethod);
    EXPECT_EQ(value.members["text"].sValue, rCase.sText);
    for (const char* pcName : {"timestamp", "class", "method", "text"}) {
        EXPECT_EQ(value.members[pcName].eKind, JsonValue::STRING) << pcName;
    }
    // These must be bare JSON numbers; a quoted "812" fails here.
    for (const char* pcName : {"threadid", "type", "id", "category"}) {
        EXPECT_EQ(value.members[pcName].eKind, JsonValue::NUMBER) << pcName;
    }
    EXPECT_EQ(value.members["threadid"].sNumber, rCase.pcThreadId);
    EXPECT_EQ(value.members["type"].sNumber, rCase.pcType);
    EXPECT_EQ(value.members["id"].sNumber, rCase.pcId);
    EXPECT_EQ(value.members["category"].sNumber, rCase.pcCategory);
}

// Some literals are split before an "e" because a hex escape takes in as many hex digits as
// follow: "\x9Fe" would be one escape, not a byte and a letter. The carriage return is written as
// "&#13;" because an XML parser turns a raw one into a line feed.
INSTANTIATE_TEST_SUITE_P(
    Texts, JsonRecordTest,
    ::testing::Values(
        JsonCase{"plain",
                 {"05/03/2024 08:00:00.000", 0x8000, 101, "Order 17 confirmed.", "COrderService",
                  "Confirm", 812},
                 "COrderService",
                 "Order 17 confirmed.",
                 "812",
                 "32768",
                 "101",
                 "0"},
        JsonCase{"line_feeds_quotes_and_backslashes",
                 {"05/03/2024 08:00:00.000", 0x4000, 7,
                  "Line one\nLine \"two\" has a \\ and a tab&#9;here\n", "CStore", "Save", 1},
                 "CStore",
                 "Line one\nLine \"two\" has a \\ and a tab\there\n",
                 "1",
                 "16384",
                 "7",
                 "2"},
        JsonCase{"entities_and_letters_beyond_ascii",
                 {"05/03/2024 08:00:00.000", 0x2003, 8,
                  "Caf&#233; &amp; cr&#232;me &lt;b&gt; &#26481;&#20140; &#128512;",
                  "CGr&#252;&#223;e", "Run", 2},
                 "CGr\xC3\xBC\xC3\x9F"
                 "e",
                 "Caf\xC3\xA9 & cr\xC3\xA8me <b> \xE6\x9D\xB1\xE4\xBA\xAC \xF0\x9F\x98\x80",
                 "2",
                 "8195",
                 "8",
                 "6"},
        JsonCase{"control_characters_and_line_separators",
                 {"05/03/2024 08:00:00.000", 0x5000, -1000, "cr&#13;lf&#10;ls&#8232;ps&#8233;end",
                  "C", "M", -5},
                 "C",
                 "cr\rlf\nls\xE2\x80\xA8ps\xE2\x80\xA9"
                 "end",
                 "-5",
                 "20480",
                 "-1000",
                 "1"},
        JsonCase{"empty_text",
                 {"05/03/2024 08:00:00.000", 0, 0, "", "C", "M", 0},
                 "C",
                 "",
                 "0",
                 "0",
                 "0",
                 "0"}),
    [](const auto& rInfo) { return std::string(rInfo.param.pcName); });

class JsonOutputTest : public ToolTest
{
};

TEST_F(JsonOutputTest, EscapesExactlyAsJsonAsks)
{
    const std::string sFile =
        WriteFile("app-05.xml", DayFileBytes({{"05/03/2024 08:00:00.000", 0xC000, 1002,
                                               "Error \"x\" in C:\\logs&#9;at&#13;\nline 2&#8232;",
                                               "CQarn_LogParser", "Open", 77}}));
    const QarnlogResult result = RunQarnlog({"list", sFile, "--json"});
    EXPECT_EQ(
        result.sOut,
        "{\"timestamp\":\"05/03/2024 08:00:00.000\",\"class\":\"CQarn_LogParser\","
        "\"method\":\"Open\",\"threadid\":77,\"type\":49152,\"id\":1002,"
        "\"text\":\"Error \\\"x\\\" in C:\\\\logs\\tat\\r\\nline 2\\u2028\",\"category\":2}\n");
}

TEST_F(JsonOutputTest, StaysUtf8InAnAsciiLocale)
{
    const std::string sFile = WriteFile(
        "app-05.xml", DayFileBytes({{"05/03/2024 08:00:00.000", 0x8000, 1, "Gr&#252;&#223;e"}}));
    // LC_ALL overrides the other locale variables, and the C locale has no "ü". Output converted
    // to the locale's characters would lose the bytes expected below.
    const QarnlogResult result = RunQarnlog({"list", sFile, "--json"}, {{"LC_ALL", "C"}});
    JsonValue value;
    std::string sError;
    ASSERT_TRUE(ParseJson(Lines(result.sOut).at(0), value, sError)) << sError;
    EXPECT_EQ(value.members["text"].sValue,
              "Gr\xC3\xBC\xC3\x9F"
              "e");
}

TEST_F(JsonOutputTest, OneLinePerRecordInTheOrderAskedFor)
{
    std::vector<FixtureRecord> records;
    for (int i = 1; i <= 20; ++i) {
        // The added zero keeps the timestamps equally wide: 7 gives "08:00:07.000", 12 gives
        // "08:00:12.000". They rise with the id, so the id tells a record's place.
        records.push_back(
            {"05/03/2024 08:00:" + std::string(i < 10 ? "0" : "") + std::to_string(i) + ".000",
             0x2000, i, "Record " + std::to_string(i) + "\nsecond line"});
    }
    const std::string sFile = WriteFile("app-05.xml", DayFileBytes(records));
    for (const bool bOldestFirst : {false, true}) {
        std::vector<std::string> arguments = {"list", sFile, "--json"};
        if (bOldestFirst) {
            arguments.emplace_back("--oldest-first");
        }
        const QarnlogResult result = RunQarnlog(arguments);
        const std::vector<std::string> lines = Lines(result.sOut);
        // Twenty lines for twenty records, although the texts have forty lines between them.
        ASSERT_EQ(lines.size(), 20u);
        for (std::size_t i = 0; i < lines.size(); ++i) {
            JsonValue value;
            std::string sError;
            ASSERT_TRUE(ParseJson(lines[i], value, sError)) << sError;
            // Oldest first, index 0 expects id 1 and index 19 id 20; by default index 0 expects 20
            // and index 19 expects 1.
            const int nExpected = bOldestFirst ? static_cast<int>(i) + 1 : 20 - static_cast<int>(i);
            EXPECT_EQ(value.members["id"].sNumber, std::to_string(nExpected));
            EXPECT_EQ(value.members["text"].sValue,
                      "Record " + std::to_string(nExpected) + "\nsecond line");
        }
    }
}
}  // namespace
