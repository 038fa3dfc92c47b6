// The records before the damage: a day file cut at random bytes reads, through
// OpenBeforeDamage, as exactly the records of its bytes up to the last record end before the
// cut followed by the root's end tag, never half a record.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "CQarn_LogParser.h"
#include "ReaderFixture.h"

namespace {

// Records of every shape the writer and other programs give: entities, character references,
// CDATA, letters outside ASCII, an empty text, several lines.
std::vector<RecordSpec> VariedRecords(std::size_t nCount)
{
    const char* const apcTexts[] = {
        "plain text",
        "a &amp; b &lt; c &gt; d &quot;e&quot;",
        "caf&#233; cr&#232;me &#8364; 5",
        "<![CDATA[ raw <markup> & more ]]>",
        "",
        "line one\r\nline two\r\n  indented",
        "a longer text that goes on for a while so that cuts land inside it more often than not",
    };
    std::vector<RecordSpec> stRecords;
    for (std::size_t i = 0; i < nCount; ++i) {
        RecordSpec spec;
        spec.Id(std::to_string(i)).Body(apcTexts[i % std::size(apcTexts)]);
        stRecords.push_back(spec);
    }
    return stRecords;
}

bool SaveBytes(const std::string& sPath, std::string_view bytes)
{
    std::unique_ptr<FILE, int (*)(FILE*)> pFile(std::fopen(sPath.c_str(), "wb"), &std::fclose);
    return pFile && std::fwrite(bytes.data(), 1, bytes.size(), pFile.get()) == bytes.size();
}

// The records a parser gives after a successful open, to the end.
std::vector<LogElement> Walk(CQarn_LogParser& rParser)
{
    std::vector<LogElement> stRecords;
    LogElement st;
    while (rParser.GetLogElement(st) == 0) {
        stRecords.push_back(st);
    }
    return stRecords;
}

}  // namespace

class DamageTest : public ReaderTest
{
};

TEST_F(DamageTest, CutFileReadsAsItsCompleteRecordsAndSaysWhereTheDamageIs)
{
    const std::string sWhole = DayFileBytes(VariedRecords(40));
    std::mt19937_64 random(RowSeed("cut_file"));
    std::uniform_int_distribution<std::size_t> cut(0, sWhole.size() - 1);
    int nRecovered = 0;
    for (int nRound = 0; nRound < 60; ++nRound) {
        const std::size_t nCut = cut(random);
        SCOPED_TRACE("cut at byte " + std::to_string(nCut) + " of " +
                     std::to_string(sWhole.size()));
        const std::string_view cutBytes(sWhole.data(), nCut);
        const std::string sCut = TempPath("cut.xml");
        ASSERT_TRUE(SaveBytes(sCut, cutBytes));
        // What the records before the cut are: the prefix to the last record end, closed.
        const std::size_t nEnd = cutBytes.rfind("</msg>");
        CQarn_LogParser parser;
        const int nResult = parser.OpenBeforeDamage(sCut.c_str());
        if (nEnd == std::string_view::npos) {
            EXPECT_EQ(nResult, QARN_PARSER_PARSE_FAILED) << "nothing to read before the damage";
            EXPECT_GT(parser.GetDamageLine(), 0u) << "the damage has its place all the same";
            continue;
        }
        const std::string sPrefix = TempPath("prefix.xml");
        ASSERT_TRUE(SaveBytes(sPrefix, std::string(cutBytes.substr(0, nEnd + 6)) + "</messages>"));
        CQarn_LogParser reference;
        ASSERT_EQ(reference.Open(sPrefix.c_str()), 0);
        const std::vector<LogElement> stExpected = Walk(reference);
        ASSERT_EQ(nResult, 0) << parser.GetLastFailureText();
        EXPECT_GT(parser.GetDamageLine(), 0u);
        EXPECT_GT(parser.GetDamageColumn(), 0u);
        const std::vector<LogElement> stRead = Walk(parser);
        ASSERT_EQ(stRead.size(), stExpected.size());
        for (std::size_t i = 0; i < stRead.size(); ++i) {
            EXPECT_EQ(RecordDifferences(stRead[i], "recovered", stExpected[i], "prefix"), "")
                << "record " << i;
        }
        ++nRecovered;
    }
    EXPECT_GT(nRecovered, 40) << "most cuts leave records before them";
}

TEST_F(DamageTest, WholeFileReadsWholeWithoutDamage)
{
    const std::string sPath = WriteDayFile("whole.xml", VariedRecords(5));
    CQarn_LogParser parser;
    ASSERT_EQ(parser.OpenBeforeDamage(sPath.c_str()), 0);
    EXPECT_EQ(parser.GetDamageLine(), 0u);
    EXPECT_EQ(Walk(parser).size(), 5u);
    // A file that cannot be opened has no place for its failure.
    EXPECT_EQ(parser.OpenBeforeDamage(TempPath("missing.xml").c_str()), QARN_PARSER_PARSE_FAILED);
    EXPECT_EQ(parser.GetDamageLine(), 0u);
}

struct DamageCase
{
    const char* name;
    std::string sDamage;  // put between record 3 and record 4 of 6
    int nResult;
    std::size_t nRecords;
    bool bAtTheDamage;  // the error is found on the damage's line (else later)
};

class DamageCaseTest : public ReaderTest, public ::testing::WithParamInterface<DamageCase>
{
};

TEST_P(DamageCaseTest, RecordsBeforeTheDamageAreRead)
{
    const std::vector<RecordSpec> stRecords = VariedRecords(6);
    std::string sBytes = DayFileBytes(stRecords);
    // After the third record's end and its line end.
    std::size_t nAt = 0;
    for (int i = 0; i < 3; ++i) {
        nAt = sBytes.find("</msg>", nAt) + 6;
    }
    nAt = sBytes.find('\n', nAt) + 1;
    sBytes.insert(nAt, GetParam().sDamage);
    unsigned long long llDamageLine = 1;
    for (std::size_t i = 0; i < nAt; ++i) {
        llDamageLine += sBytes[i] == '\n' ? 1 : 0;
    }
    const std::string sPath = TempPath("damaged.xml");
    ASSERT_TRUE(SaveBytes(sPath, sBytes));
    CQarn_LogParser parser;
    EXPECT_EQ(parser.Open(sPath.c_str()), QARN_PARSER_PARSE_FAILED) << "Open keeps refusing it";
    const unsigned long long llRefusedAt = parser.GetDamageLine();
    EXPECT_GT(llRefusedAt, 0u);
    ASSERT_EQ(parser.OpenBeforeDamage(sPath.c_str()), GetParam().nResult);
    if (GetParam().nResult == 0) {
        EXPECT_EQ(Walk(parser).size(), GetParam().nRecords);
        EXPECT_EQ(parser.GetDamageLine(), llRefusedAt);
        if (GetParam().bAtTheDamage) {
            EXPECT_EQ(parser.GetDamageLine(), llDamageLine);
        } else {
            EXPECT_GT(parser.GetDamageLine(), llDamageLine);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Damage, DamageCaseTest,
    ::testing::Values(DamageCase{"stray_ampersand", "a & b\r\n", 0, 3, true},
                      DamageCase{"bad_bytes_in_a_tag", "<msg \x01>\r\n", 0, 3, true},
                      // The records after these are inside them: not records of the file.
                      DamageCase{"unclosed_record", "<msg timestamp=\"x\">\r\n", 0, 3, false},
                      DamageCase{"unclosed_comment", "<!-- never ends\r\n", 0, 3, false}),
    CaseName());
