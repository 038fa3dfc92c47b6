// qarnlog list --follow: records that the real writer inserts while qarnlog runs, each printed
// once as it arrives, until SIGINT or SIGTERM.
#include <gtest/gtest.h>
#include <signal.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "CQarn_Clock.h"
#include "CQarn_LogClient.h"
#include "CQarn_LogWriter.h"
#include "QarnlogProcess.h"
#include "ToolFixture.h"

namespace {
// A client of the toolkit with a catalogue of its own; every record has the customer bit, so
// it goes to the customer file whatever the debug level.
class CShopService : public CQarn_LogClient
{
public:
    // Each template has one %d, for the single order number that the three methods below hand to
    // Log. An unknown id gives an empty template and still returns 0.
    int GetMessageTemplate(int nMsgId, char* pcMsgTemplate) override
    {
        const char* pcTemplate = "";
        switch (nMsgId) {
            case 1:
                pcTemplate = "Order %d confirmed.";
                break;
            case 2:
                pcTemplate = "Payment of order %d refused.";
                break;
            case 3:
                pcTemplate = "Stock low for order %d.";
                break;
            default:
                break;
        }
        // The template goes through "%s" so that its %d is copied as it stands. The caller's
        // buffer must hold QARN_MSG_SIZE bytes, the terminating zero included.
        static_cast<void>(std::snprintf(pcMsgTemplate, QARN_MSG_SIZE, "%s", pcTemplate));
        return 0;
    }
    void Confirm(int nOrder) { Log("CShopService", "Confirm", 0x8000, 1, nOrder); }
    // 0xC000 is the customer bit 0x8000 plus 0x4000, which makes the record an error; 0x9000 in
    // Warn adds 0x1000 instead, which makes it a warning.
    void Refuse(int nOrder) { Log("CShopService", "Charge", 0xC000, 2, nOrder); }  // an error
    void Warn(int nOrder) { Log("CShopService", "Reserve", 0x9000, 3, nOrder); }   // a warning
};

// Counts matches that do not overlap, since the search resumes behind each one: "aa" is found
// twice in "aaaa". sPart must not be empty, or the loop would never advance.
std::size_t Count(const std::string& sText, const std::string& sPart)
{
    std::size_t nCount = 0;
    for (std::size_t n = sText.find(sPart); n != std::string::npos;
         n = sText.find(sPart, n + sPart.size())) {
        ++nCount;
    }
    return nCount;
}

// The bytes as they stand on disk; a file that cannot be opened gives an empty string.
std::string FileText(const std::string& sPath)
{
    std::ifstream file(sPath, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

class FollowTest : public ToolTest
{
protected:
    void SetUp() override
    {
        ToolTest::SetUp();
        // The writer takes its date from this clock, so the records carry 05/03/2024 and go to the
        // file of day 05. The path in m_sFile depends on this day and on the name "shop"; change
        // them together.
        CQarn_Clock::SetFixedUtc(2024, 3, 5, 12);
        ASSERT_EQ(theLogWriter.SetDirectory(m_sDirectory.c_str()), 0);
        ASSERT_EQ(theLogWriter.SetName("shop"), 0);
        m_sFile = PathOf("shop-05.xml");
    }
    void TearDown() override
    {
        // The writer and the clock are shared by all tests of the process, so each test gives them
        // back, in the reverse order of SetUp.
        theLogWriter.SetDirectory("");
        CQarn_Clock::Release();
        ToolTest::TearDown();
    }

    CShopService m_service;
    std::string m_sFile;
};

TEST_F(FollowTest, PrintsEachNewRecordOnceAsItArrives)
{
    m_service.Confirm(1);
    m_service.Refuse(2);
    CQarnlogProcess qarnlog({"list", m_sFile, "--follow", "--oldest-first"});
    // The status line ends the first listing. Waiting for it makes sure that the records written
    // next are picked up by following and not by that listing.
    ASSERT_TRUE(qarnlog.WaitForOutput("2 lines : 0 warnings - 1 errors\n")) << qarnlog.Out();

    m_service.Confirm(3);
    ASSERT_TRUE(qarnlog.WaitForOutput("Order 3 confirmed.")) << qarnlog.Out();
    m_service.Warn(4);
    ASSERT_TRUE(qarnlog.WaitForOutput("Stock low for order 4.")) << qarnlog.Out();

    const QarnlogResult result = qarnlog.Stop(SIGINT);
    EXPECT_EQ(result.nExitCode, 0) << "signal " << result.nSignal;
    EXPECT_EQ(result.sErr, "");
    for (const char* pcText : {"Order 1 confirmed.", "Payment of order 2 refused.",
                               "Order 3 confirmed.", "Stock low for order 4."}) {
        // Exactly one match each: a program that listed the whole file again after a change would
        // print the older records twice.
        EXPECT_EQ(Count(result.sOut, pcText), 1u) << pcText << " in\n" << result.sOut;
    }
    EXPECT_LT(result.sOut.find("Order 3 confirmed."), result.sOut.find("Stock low for order 4."));
    const std::vector<std::string> lines = Lines(result.sOut);
    ASSERT_EQ(lines.size(), 7u) << result.sOut;  // heading, 2 rows, status, 2 rows, status
    EXPECT_EQ(lines[0].rfind("Kind ", 0), 0u);
    EXPECT_EQ(lines[4].rfind("customer ", 0), 0u) << lines[4];
    EXPECT_EQ(lines[5].rfind("warning ", 0), 0u) << lines[5];
    // The last status line counts both phases: two records listed and two followed, with the error
    // from order 2 and the warning from order 4.
    EXPECT_EQ(lines.back(), "4 lines : 1 warnings - 1 errors");
}

TEST_F(FollowTest, JsonLinesUntilSigterm)
{
    m_service.Confirm(1);
    CQarnlogProcess qarnlog({"list", m_sFile, "--follow", "--json"});
    // JSON output has no status line to wait for, so the test waits for the text itself, up to its
    // closing quote.
    ASSERT_TRUE(qarnlog.WaitForOutput("Order 1 confirmed.\"")) << qarnlog.Out();
    m_service.Refuse(2);
    ASSERT_TRUE(qarnlog.WaitForOutput("Payment of order 2 refused.\"")) << qarnlog.Out();

    const QarnlogResult result = qarnlog.Stop(SIGTERM);
    EXPECT_EQ(result.nExitCode, 0) << "signal " << result.nSignal;
    const std::vector<std::string> lines = Lines(result.sOut);
    ASSERT_EQ(lines.size(), 2u) << result.sOut;
    const char* const pcTexts[] = {"Order 1 confirmed.", "Payment of order 2 refused."};
    // The category tells the kinds apart: "0" for the plain customer record 0x8000, "2" for the
    // error 0xC000. It is compared as text, the way JsonValue holds a number.
    const char* const pcCategories[] = {"0", "2"};
    for (std::size_t i = 0; i < lines.size(); ++i) {
        JsonValue value;
        std::string sError;
        ASSERT_TRUE(ParseJson(lines[i], value, sError)) << sError << "\n" << lines[i];
        EXPECT_EQ(value.members["text"].sValue, pcTexts[i]);
        EXPECT_EQ(value.members["category"].sNumber, pcCategories[i]);
        EXPECT_EQ(value.members["timestamp"].sValue.substr(0, 10), "05/03/2024");
    }
}

TEST_F(FollowTest, NewRecordsPassTheSameFilters)
{
    m_service.Confirm(1);
    CQarnlogProcess qarnlog({"list", m_sFile, "--follow", "--error"});
    ASSERT_TRUE(qarnlog.WaitForOutput("0 lines : 0 warnings - 0 errors\n")) << qarnlog.Out();
    m_service.Confirm(2);
    m_service.Warn(3);
    // The one record that passes the filter is written last: once it is printed, the two before it
    // have been read too, so their absence is the filter's doing and not a matter of timing.
    m_service.Refuse(4);
    ASSERT_TRUE(qarnlog.WaitForOutput("Payment of order 4 refused.")) << qarnlog.Out();

    const QarnlogResult result = qarnlog.Stop(SIGINT);
    EXPECT_EQ(result.nExitCode, 0);
    // The capital O matters: the refused payment's text holds "order 4" in lower case and is not
    // counted.
    EXPECT_EQ(Count(result.sOut, "Order "), 0u) << result.sOut;
    EXPECT_EQ(Count(result.sOut, "Stock low"), 0u) << result.sOut;
    EXPECT_EQ(Lines(result.sOut).back(), "1 lines : 0 warnings - 1 errors");
}

TEST_F(FollowTest, BurstOfRecordsComesThroughInOrder)
{
    m_service.Confirm(0);
    CQarnlogProcess qarnlog({"list", m_sFile, "--follow", "--json"});
    ASSERT_TRUE(qarnlog.WaitForOutput("Order 0 confirmed.")) << qarnlog.Out();
    constexpr int nRecords = 200;
    // No waiting between the writes, so qarnlog may find several new records at once.
    for (int i = 1; i <= nRecords; ++i) {
        m_service.Confirm(i);
    }
    ASSERT_TRUE(qarnlog.WaitForOutput("Order 200 confirmed.")) << qarnlog.Out();

    const QarnlogResult result = qarnlog.Stop(SIGINT);
    const std::vector<std::string> lines = Lines(result.sOut);
    // Order 0 from the first listing and the 200 of the burst. With this count, finding order i on
    // line i rules out a lost, doubled or misplaced record.
    ASSERT_EQ(lines.size(), static_cast<std::size_t>(nRecords) + 1);
    for (int i = 0; i <= nRecords; ++i) {
        EXPECT_NE(lines[i].find("\"Order " + std::to_string(i) + " confirmed.\""),
                  std::string::npos)
            << lines[i];
    }
}

TEST_F(FollowTest, FollowsTheFileThatANewMonthReplaces)
{
    m_service.Confirm(1);
    CQarnlogProcess qarnlog({"list", m_sFile, "--follow", "--oldest-first"});
    // March's record has to be printed before the file is replaced, as it cannot be read
    // afterwards.
    ASSERT_TRUE(qarnlog.WaitForOutput("1 lines : 0 warnings - 0 errors\n")) << qarnlog.Out();

    // The first write of April deletes March's file of the 5th and starts it again.
    CQarn_Clock::SetFixedUtc(2024, 4, 5, 12);
    m_service.Confirm(2);
    // Checks the setup itself: had the writer appended to March's file, the rest would pass
    // without any replacement to follow.
    ASSERT_EQ(Count(FileText(m_sFile), "Order 1 confirmed."), 0u) << "the file was replaced";
    ASSERT_TRUE(qarnlog.WaitForOutput("Order 2 confirmed.")) << qarnlog.Out();
    // A second record shows that qarnlog stays with the new file after its first read.
    m_service.Refuse(3);
    ASSERT_TRUE(qarnlog.WaitForOutput("Payment of order 3 refused.")) << qarnlog.Out();

    const QarnlogResult result = qarnlog.Stop(SIGINT);
    EXPECT_EQ(result.nExitCode, 0);
    EXPECT_EQ(result.sErr, "");
    for (const char* pcText :
         {"Order 1 confirmed.", "Order 2 confirmed.", "Payment of order 3 refused."}) {
        EXPECT_EQ(Count(result.sOut, pcText), 1u) << pcText << " in\n" << result.sOut;
    }
    EXPECT_NE(result.sOut.find("05/04/2024"), std::string::npos);
    // The totals carry over the replacement: one record from March's file and two from April's.
    EXPECT_EQ(Lines(result.sOut).back(), "3 lines : 0 warnings - 1 errors");
}

TEST_F(FollowTest, HeadingComesEvenWithoutRecords)
{
    m_service.Confirm(1);
    // COLUMNS sets the width, so the layout checks below do not depend on where the test runs.
    CQarnlogProcess qarnlog({"list", m_sFile, "--follow", "--warning"}, {{"COLUMNS", "90"}});
    ASSERT_TRUE(qarnlog.WaitForOutput("0 lines : 0 warnings - 0 errors\n")) << qarnlog.Out();
    m_service.Warn(2);
    ASSERT_TRUE(qarnlog.WaitForOutput("Stock low for order 2.")) << qarnlog.Out();
    const QarnlogResult result = qarnlog.Stop(SIGINT);
    const std::vector<std::string> lines = Lines(result.sOut);
    ASSERT_EQ(lines.size(), 4u) << result.sOut;
    EXPECT_EQ(lines[0].rfind("Kind ", 0), 0u);
    // The heading takes the terminal's width, the message column the room left, and the new
    // row's message stands under its heading.
    EXPECT_EQ(lines[0].size(), 90u) << lines[0];
    EXPECT_EQ(lines[2].rfind("warning ", 0), 0u) << lines[2];
    EXPECT_EQ(lines[2].find("Stock low"), lines[0].find("Message")) << lines[2];
    EXPECT_EQ(lines.back(), "1 lines : 1 warnings - 0 errors");
}
}  // namespace
