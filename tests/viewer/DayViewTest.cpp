// The merged views of the viewer: the whole day of a customer and a debug file written by the
// writer, several files at once, files that fail beside those that load, the days before and
// after the one shown, and the file of each row in copies and details.
#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <cstdio>
#include <utility>

#include "CQarn_Clock.h"
#include "CQarn_LogClient.h"
#include "CQarn_LogWriter.h"
#include "QarnTestFiles.h"
#include "QuorvelDlg.h"
#include "QuorvelRowText.h"
#include "QuorvelTools.h"
#include "ViewerFixture.h"

namespace {

constexpr int YEAR = 2026;
constexpr int MONTH = 3;
constexpr int DAY = 5;

// Logs its text as message 1.
class CDayClient : public CQarn_LogClient
{
public:
    int GetMessageTemplate(int nMsgId, char* pcMsgTemplate) override
    {
        if (std::snprintf(pcMsgTemplate, QARN_MSG_SIZE, "%s", nMsgId == 1 ? "%s" : "") < 0) {
            pcMsgTemplate[0] = '\0';
        }
        return 0;
    }
};

class DayViewTest : public ViewerTest
{
protected:
    void SetUp() override
    {
        ViewerTest::SetUp();
        ASSERT_TRUE(m_days.Create("viewer"));
    }

    void TearDown() override
    {
        CQarn_Clock::Release();
        m_days.Remove();
        ViewerTest::TearDown();
    }

    // One record through the writer at 14:07 plus nSeconds on the test's day.
    void Write(int nSeconds, int lType, const char* pcText)
    {
        CQarn_Clock::SetFixedUtc(YEAR, MONTH, DAY, 14, 7, nSeconds, 0);
        m_client.Log("CApp", "Run", lType, 1, pcText);
    }

    // The writer stops writing, so that the viewer's own failures reach no file.
    static void StopWriting() { theLogWriter.SetName(""); }

    // The file's base name.
    static std::string Base(const std::string& stPath)
    {
        return stPath.substr(stPath.rfind('/') + 1);
    }

    // A short day file of one customer record at the test's day, for the days around it.
    void WriteDay(int nDay, const char* pcText)
    {
        WriteBytes(m_days.DayFile(nDay),
                   OnDisk(std::string("<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n"
                                      "<messages>\n<msg timestamp=\"05/03/2026 14:07:00.000\" "
                                      "class=\"C\" method=\"M\" threadid=\"1\" type=\"32768\" "
                                      "id=\"1\">\n") +
                          pcText + "\n</msg>\n</messages>\n"));
    }

    CQarn_TestDayDirectory m_days;
    CDayClient m_client;
};

// Unchecks "Customer", so that every kind is listed, and loads.
void ShowEveryKind(const DialogControls& c)
{
    c.Click(IDC_CHECK_CUSTOMER);
    c.Click(IDC_LOAD);
}

TEST_F(DayViewTest, DayViewMergesBothFilesAndMarksTheRecordsOfBoth)
{
    m_days.SetDebugLevel(5);
    Write(1, 0x8000, "customer and debug");
    Write(2, 0x4000, "an error");
    Write(3, 0x1000, "a warning");
    Write(4, 0x2002, "info two");
    Write(5, 0x8000, "customer again");
    StopWriting();
    const std::string stCustomer = m_days.DayFile(DAY);
    const std::string stDebug = m_days.DayFile(DAY, true);

    RunApp({"quorvel", "--day", stDebug}, [&](CDialog& dlg) {
        const DialogControls c(dlg);
        QAbstractItemModel* pModel = c.List(IDC_LIST_MESSAGES)->model();
        // The start settings: customer records only, newest first.
        EXPECT_EQ(c.ColumnTexts(IDC_LIST_MESSAGES, 1),
                  (std::vector<std::string>{"customer again", "customer and debug"}));
        ASSERT_EQ(pModel->columnCount(), 6);
        EXPECT_EQ(pModel->headerData(5, Qt::Horizontal).toString(), "File");
        EXPECT_EQ(pModel->headerData(4, Qt::Horizontal).toString(), "Method");
        EXPECT_EQ(c.ColumnTexts(IDC_LIST_MESSAGES, 5), (std::vector<std::string>{"both", "both"}));
        EXPECT_EQ(c.Label(IDC_STATIC_LINES)->text(), "2 lines : 0 warnings - 0 errors");
        EXPECT_EQ(c.Edit(IDC_EDIT_LOGFILE)->text().toStdString(), stDebug);

        ShowEveryKind(c);
        EXPECT_EQ(c.ColumnTexts(IDC_LIST_MESSAGES, 1),
                  (std::vector<std::string>{"customer again", "info two", "a warning", "an error",
                                            "customer and debug"}));
        const std::string stDebugName = Base(stDebug);
        EXPECT_EQ(
            c.ColumnTexts(IDC_LIST_MESSAGES, 5),
            (std::vector<std::string>{"both", stDebugName, stDebugName, stDebugName, "both"}));
        EXPECT_EQ(c.Images(IDC_LIST_MESSAGES), (std::vector<int>{0, 5, 1, 2, 0}));
        EXPECT_EQ(c.Label(IDC_STATIC_LINES)->text(), "5 lines : 1 warnings - 1 errors");

        // Another name in the path field loads that one file, without the column "File".
        c.Edit(IDC_EDIT_LOGFILE)->setText(QString::fromStdString(stCustomer));
        c.Click(IDC_LOAD);
        EXPECT_EQ(pModel->columnCount(), 5);
        EXPECT_EQ(c.ColumnTexts(IDC_LIST_MESSAGES, 1),
                  (std::vector<std::string>{"customer again", "customer and debug"}));
        EXPECT_EQ(c.Label(IDC_STATIC_LINES)->text(), "2 lines : 0 warnings - 0 errors");
    });
    EXPECT_TRUE(m_stBoxes.empty());
}

TEST_F(DayViewTest, DayViewOfADayWithoutDebugFileShowsTheCustomerFileAndSaysSo)
{
    Write(1, 0x8000, "only the customer file");
    StopWriting();
    const std::string stCustomer = m_days.DayFile(DAY);
    RunApp({"quorvel", "--day", stCustomer}, [&](CDialog& dlg) {
        const DialogControls c(dlg);
        EXPECT_EQ(c.ColumnTexts(IDC_LIST_MESSAGES, 1),
                  std::vector<std::string>{"only the customer file"});
        EXPECT_EQ(c.ColumnTexts(IDC_LIST_MESSAGES, 5), std::vector<std::string>{Base(stCustomer)});
        EXPECT_EQ(c.Label(IDC_STATIC_LINES)->text(), "1 lines : 0 warnings - 0 errors");
    });
    ASSERT_EQ(m_stBoxes.size(), 1U);
    EXPECT_EQ(m_stBoxes[0].stText.rfind("Error opening log file (error ", 0), 0U);
    EXPECT_NE(m_stBoxes[0].stDetail.find(Base(m_days.DayFile(DAY, true)) + ": "),
              std::string::npos);
}

TEST_F(DayViewTest, NotADayFileNameIsSaidInTheStatusLine)
{
    StopWriting();
    const std::string stFile = WriteDayFile("notes.xml", {{0x8000, "one"}});
    RunApp({"quorvel", "--day", stFile}, [&](CDialog& dlg) {
        const DialogControls c(dlg);
        EXPECT_EQ(c.List(IDC_LIST_MESSAGES)->model()->rowCount(), 0);
        EXPECT_EQ(c.Label(IDC_STATIC_LINES)->text(), "Not the name of a day file: notes.xml");
    });
    EXPECT_TRUE(m_stBoxes.empty());
}

// A multi-file view with one file that fails: the others are shown, the failure is said.
struct FailingFileCase
{
    const char* name;
    const char* pcContent;  // null: the file is missing
    const char* pcBox;      // the box's text up to its code
};

class FailingFileTest : public DayViewTest, public ::testing::WithParamInterface<FailingFileCase>
{
};

TEST_P(FailingFileTest, OtherFilesAreShownAndTheFailureSaid)
{
    StopWriting();
    const std::string stGood = WriteDayFile("good-01.xml", {{0x8000, "a"}, {0x8000, "b"}});
    const std::string stBad = Path("bad-01.xml");
    if (GetParam().pcContent != nullptr) {
        WriteText("bad-01.xml", GetParam().pcContent);
    }
    RunApp({"quorvel", stBad, stGood}, [&](CDialog& dlg) {
        const DialogControls c(dlg);
        EXPECT_EQ(c.ColumnTexts(IDC_LIST_MESSAGES, 1), (std::vector<std::string>{"b", "a"}));
        EXPECT_EQ(c.ColumnTexts(IDC_LIST_MESSAGES, 5),
                  (std::vector<std::string>{"good-01.xml", "good-01.xml"}));
        EXPECT_EQ(c.Label(IDC_STATIC_LINES)->text(), "2 lines : 0 warnings - 0 errors");
    });
    ASSERT_EQ(m_stBoxes.size(), 1U);
    EXPECT_EQ(m_stBoxes[0].stText.rfind(GetParam().pcBox, 0), 0U) << m_stBoxes[0].stText;
    EXPECT_NE(m_stBoxes[0].stDetail.find("bad-01.xml: "), std::string::npos);
    EXPECT_EQ(m_stBoxes[0].stDetail.find("good-01.xml"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Files, FailingFileTest,
    ::testing::Values(FailingFileCase{"missing", nullptr, "Error opening log file (error "},
                      FailingFileCase{"not_xml", "this is not a day file\n",
                                      "Error opening log file (error "},
                      FailingFileCase{"cut_short",
                                      "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n"
                                      "<messages>\n<msg timestamp=\"05/03/2004 12:00:00.000\"",
                                      "Error opening log file (error "}),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(DayViewTest, NoFileOfAMergedViewOpensGivesOneBoxAndAnEmptyList)
{
    StopWriting();
    RunApp({"quorvel", Path("a-01.xml"), Path("b-01.xml")}, [&](CDialog& dlg) {
        const DialogControls c(dlg);
        EXPECT_EQ(c.List(IDC_LIST_MESSAGES)->model()->rowCount(), 0);
        EXPECT_EQ(c.Label(IDC_STATIC_LINES)->text(), "");
    });
    ASSERT_EQ(m_stBoxes.size(), 1U);
    EXPECT_NE(m_stBoxes[0].stDetail.find("a-01.xml: "), std::string::npos);
    EXPECT_NE(m_stBoxes[0].stDetail.find("b-01.xml: "), std::string::npos);
}

// The button "Show the whole day" of the tools, when it is shown.
QPushButton* WholeDayButton(const DialogControls& c)
{
    QPushButton* pButton = c.Window()->findChild<QPushButton*>(QStringLiteral("QuorvelWholeDay"));
    return pButton != nullptr && pButton->isVisibleTo(c.Window()) ? pButton : nullptr;
}

TEST_F(DayViewTest, OneFileOfADayOffersTheWholeDayInOneClick)
{
    m_days.SetDebugLevel(0);
    Write(1, 0x8000, "customer");
    Write(2, 0x4000, "debug only");
    StopWriting();
    const std::string stCustomer = m_days.DayFile(DAY);
    const std::string stLone = WriteDayFile("lone-07.xml", {{0x8000, "no partner"}});
    RunApp({"quorvel", stCustomer}, [&](CDialog& dlg) {
        const DialogControls c(dlg);
        EXPECT_EQ(c.List(IDC_LIST_MESSAGES)->model()->columnCount(), 5);
        QPushButton* pButton = WholeDayButton(c);
        ASSERT_NE(pButton, nullptr);
        c.Click(IDC_CHECK_CUSTOMER);
        pButton->click();
        EXPECT_EQ(c.ColumnTexts(IDC_LIST_MESSAGES, 1),
                  (std::vector<std::string>{"debug only", "customer"}));
        EXPECT_EQ(c.ColumnTexts(IDC_LIST_MESSAGES, 5),
                  (std::vector<std::string>{Base(m_days.DayFile(DAY, true)), "both"}));
        EXPECT_EQ(c.Label(IDC_STATIC_LINES)->text(), "2 lines : 0 warnings - 1 errors");
        // A merged view offers nothing more; a file without partner offers nothing.
        EXPECT_EQ(WholeDayButton(c), nullptr);
        c.Edit(IDC_EDIT_LOGFILE)->setText(QString::fromStdString(stLone));
        c.Click(IDC_LOAD);
        EXPECT_EQ(WholeDayButton(c), nullptr);
    });
    EXPECT_TRUE(m_stBoxes.empty());
}

// Ctrl+Page Up (nStep -1) or Ctrl+Page Down (+1), as the window's action of that key has it.
void PressDayKey(const DialogControls& c, int nStep)
{
    const QKeySequence key(Qt::CTRL | (nStep < 0 ? Qt::Key_PageUp : Qt::Key_PageDown));
    int nFound = 0;
    for (QAction* pAction : c.Window()->actions()) {
        if (pAction->shortcuts().contains(key)) {
            ++nFound;
            pAction->trigger();
        }
    }
    EXPECT_EQ(nFound, 1);
}

// The day before or after: the days whose files exist, the day shown, the key's direction, and
// the record of the day then shown (or the status line's text when there is none).
struct OtherDayCase
{
    const char* name;
    std::vector<int> stDays;
    int nShown;
    int nStep;
    const char* pcRecord;  // null: none, and pcStatus says so
    const char* pcStatus;
};

class OtherDayTest : public DayViewTest, public ::testing::WithParamInterface<OtherDayCase>
{
};

TEST_P(OtherDayTest, ControlPageKeysShowTheNearestDayFile)
{
    StopWriting();
    const OtherDayCase& param = GetParam();
    for (const int nDay : param.stDays) {
        char pcText[16];
        ASSERT_GT(std::snprintf(pcText, sizeof(pcText), "day %02d", nDay), 0);
        WriteDay(nDay, pcText);
    }
    char pcShown[16];
    ASSERT_GT(std::snprintf(pcShown, sizeof(pcShown), "day %02d", param.nShown), 0);
    RunApp({"quorvel", m_days.DayFile(param.nShown)}, [&](CDialog& dlg) {
        const DialogControls c(dlg);
        ASSERT_EQ(c.ColumnTexts(IDC_LIST_MESSAGES, 1), std::vector<std::string>{pcShown});
        PressDayKey(c, param.nStep);
        if (param.pcRecord != nullptr) {
            EXPECT_EQ(c.ColumnTexts(IDC_LIST_MESSAGES, 1),
                      std::vector<std::string>{param.pcRecord});
            EXPECT_EQ(c.Label(IDC_STATIC_LINES)->text(), "1 lines : 0 warnings - 0 errors");
        } else {
            // Nothing else changes: the same file, the same rows.
            EXPECT_EQ(c.ColumnTexts(IDC_LIST_MESSAGES, 1), std::vector<std::string>{pcShown});
            EXPECT_EQ(c.Edit(IDC_EDIT_LOGFILE)->text().toStdString(), m_days.DayFile(param.nShown));
            EXPECT_EQ(c.Label(IDC_STATIC_LINES)->text().toStdString(),
                      std::string(param.pcStatus) + Base(m_days.DayFile(param.nShown)));
        }
    });
    EXPECT_TRUE(m_stBoxes.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Days, OtherDayTest,
    ::testing::Values(
        OtherDayCase{"next_day", {5, 6}, 5, 1, "day 06", nullptr},
        OtherDayCase{"previous_day", {5, 6}, 6, -1, "day 05", nullptr},
        OtherDayCase{"next_passes_over_missing_days", {5, 8, 9}, 5, 1, "day 08", nullptr},
        OtherDayCase{"previous_passes_over_missing_days", {2, 5}, 5, -1, "day 02", nullptr},
        OtherDayCase{"before_the_first_is_the_31st", {1, 31}, 1, -1, "day 31", nullptr},
        OtherDayCase{"after_the_31st_is_the_first", {1, 31}, 31, 1, "day 01", nullptr},
        OtherDayCase{
            "before_the_first_passes_over_a_missing_31st", {1, 29}, 1, -1, "day 29", nullptr},
        OtherDayCase{
            "after_the_30th_passes_over_a_missing_31st", {2, 30}, 30, 1, "day 02", nullptr},
        OtherDayCase{"none_after", {5}, 5, 1, nullptr, "No day file after "},
        OtherDayCase{"none_before", {5}, 5, -1, nullptr, "No day file before "}),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(DayViewTest, TheDayAfterOfADayViewIsTheWholeNextDay)
{
    m_days.SetDebugLevel(0);
    Write(1, 0x8000, "customer of the 5th");
    StopWriting();
    const std::string stFifth = m_days.DayFile(DAY, true);
    WriteDay(DAY + 1, "customer of the 6th");
    WriteBytes(m_days.DayFile(DAY + 1, true), ReadBytes(m_days.DayFile(DAY + 1)));
    RunApp({"quorvel", "--day", stFifth}, [&](CDialog& dlg) {
        const DialogControls c(dlg);
        EXPECT_EQ(c.ColumnTexts(IDC_LIST_MESSAGES, 1),
                  std::vector<std::string>{"customer of the 5th"});
        PressDayKey(c, 1);
        EXPECT_EQ(c.Edit(IDC_EDIT_LOGFILE)->text().toStdString(), m_days.DayFile(DAY + 1, true));
        EXPECT_EQ(c.ColumnTexts(IDC_LIST_MESSAGES, 1),
                  std::vector<std::string>{"customer of the 6th"});
        EXPECT_EQ(c.ColumnTexts(IDC_LIST_MESSAGES, 5), std::vector<std::string>{"both"});
    });
    EXPECT_TRUE(m_stBoxes.empty());
}

}  // namespace

// The dialog with the host's calls that the tools make.
class MergedDlg : public CQuorvelDlg
{
public:
    using CQuorvelDlg::LoadAddedRows;
    using CQuorvelDlg::LoadFiles;
};

TEST_F(DayViewTest, AMergedViewMarksCutTextsAndIsAlwaysLoadedWhole)
{
    WriteDay(4, "the day before");
    WriteDay(6, std::string(5000, 'x').c_str());
    const std::string stBefore = m_days.DayFile(4);
    const std::string stAfter = m_days.DayFile(6);
    MergedDlg dlg;
    RunModal(dlg, [&](CDialog&) {
        const DialogControls c(dlg);
        // One file: nothing was added since its load.
        dlg.LoadFiles({stBefore});
        EXPECT_EQ(dlg.LoadAddedRows(), 0);
        dlg.LoadFiles({stBefore, stAfter});
        const std::vector<std::string> stTexts = c.ColumnTexts(IDC_LIST_MESSAGES, 1);
        ASSERT_EQ(stTexts.size(), 2u);
        // One timestamp: the file given first is merged first, so newest first lists it last.
        const std::string stCutMark = QUORVEL_CUT_MARK;
        EXPECT_EQ(stTexts[0].substr(stTexts[0].size() - stCutMark.size()), stCutMark);
        EXPECT_EQ(stTexts[1], "the day before");
        EXPECT_EQ(c.Label(IDC_STATIC_LINES)->text(), "2 lines : 0 warnings - 0 errors");
        // The follower reads on from one file only.
        EXPECT_EQ(dlg.LoadAddedRows(), CQuorvelRows::ADDED_RELOAD);
    });
    EXPECT_TRUE(m_stBoxes.empty());
}

namespace {

// The dialog with its tools in reach.
class ToolsSeenDlg : public CQuorvelDlg
{
public:
    using CQuorvelDlg::m_pTools;
};

// The details window's text for list row nRow.
std::string DetailsOf(ToolsSeenDlg& dlg, const DialogControls& c, int nRow)
{
    QTableView* pList = c.List(IDC_LIST_MESSAGES);
    pList->setCurrentIndex(pList->model()->index(nRow, 0));
    dlg.m_pTools->ShowDetails();
    const auto* pText = c.Window()->findChild<QPlainTextEdit*>("QuorvelDetailsText");
    return pText != nullptr ? pText->toPlainText().toStdString() : std::string("<no details>");
}

// What Ctrl+C and "Copy as CSV" put on the clipboard for every row.
std::pair<std::string, std::string> CopiesOfAll(ToolsSeenDlg& dlg, const DialogControls& c)
{
    // What Ctrl+A and Ctrl+C run (the details window, once open, may hold the window's keys).
    c.List(IDC_LIST_MESSAGES)->selectAll();
    QGuiApplication::clipboard()->clear();
    dlg.m_pTools->CopyRows(false);
    const std::string stTsv = QGuiApplication::clipboard()->text().toStdString();
    QGuiApplication::clipboard()->clear();
    dlg.m_pTools->CopyRowsAsCsv();
    return {stTsv, QGuiApplication::clipboard()->text().toStdString()};
}

}  // namespace

TEST_F(DayViewTest, CopiesAndDetailsOfAMergedViewNameEachRowsFile)
{
    m_days.SetDebugLevel(5);
    Write(1, 0x8000, "customer, and debug");
    Write(2, 0x4000, "an\terror");
    StopWriting();
    const std::string stCustomer = m_days.DayFile(DAY);
    const std::string stDebug = m_days.DayFile(DAY, true);
    const std::string stDebugName = Base(stDebug);
    ToolsSeenDlg dlg;
    dlg.SetLogFiles({stDebug}, true);
    RunModal(dlg, [&](CDialog& d) {
        const DialogControls c(d);
        ShowEveryKind(c);
        ASSERT_EQ(c.ColumnTexts(IDC_LIST_MESSAGES, 5),
                  (std::vector<std::string>{stDebugName, "both"}));
        // The file is the last field, after the method, as the column is the last.
        const auto [stTsv, stCsv] = CopiesOfAll(dlg, c);
        EXPECT_EQ(stTsv, "error\t05/03/2026 14:07:02.000\t\"an\terror\"\t1\tCApp\tRun\t" +
                             stDebugName +
                             "\n"
                             "customer\t05/03/2026 14:07:01.000\tcustomer, and debug\t1\tCApp\t"
                             "Run\tboth\n");
        EXPECT_EQ(stCsv, "error,05/03/2026 14:07:02.000,an\terror,1,CApp,Run," + stDebugName +
                             "\n"
                             "customer,05/03/2026 14:07:01.000,\"customer, and debug\",1,CApp,"
                             "Run,both\n");
        // In the details, after the thread id and before the message.
        const std::string stFirst = DetailsOf(dlg, c, 0);
        EXPECT_NE(stFirst.find("\nFile: " + stDebugName + "\nMessage:\nan\terror"),
                  std::string::npos)
            << stFirst;
        EXPECT_LT(stFirst.find("\nThread id: "), stFirst.find("\nFile: "));
        const std::string stSecond = DetailsOf(dlg, c, 1);
        EXPECT_NE(stSecond.find("\nFile: both\nMessage:\ncustomer, and debug"), std::string::npos)
            << stSecond;

        // One file: no file in the copies nor in the details.
        c.Edit(IDC_EDIT_LOGFILE)->setText(QString::fromStdString(stCustomer));
        c.Click(IDC_LOAD);
        ASSERT_EQ(c.List(IDC_LIST_MESSAGES)->model()->columnCount(), 5);
        const auto [stOneTsv, stOneCsv] = CopiesOfAll(dlg, c);
        EXPECT_EQ(stOneTsv,
                  "customer\t05/03/2026 14:07:01.000\tcustomer, and debug\t1\tCApp\tRun\n");
        EXPECT_EQ(stOneCsv,
                  "customer,05/03/2026 14:07:01.000,\"customer, and debug\",1,CApp,Run\n");
        const std::string stOne = DetailsOf(dlg, c, 0);
        EXPECT_EQ(stOne.find("File:"), std::string::npos) << stOne;
        EXPECT_NE(stOne.find("\nMethod: Run\nThread id: "), std::string::npos) << stOne;
    });
    EXPECT_TRUE(m_stBoxes.empty());
}

namespace {

// Ctrl+O or "Open day..." with the chooser's answer given by the test: the files chosen (names
// in the test's directory), and what the list then shows (texts of the message and file
// columns; no file column when empty) and the path field.
struct ChooserCase
{
    const char* name;
    bool bDay;  // "Open day..." rather than Ctrl+O
    std::vector<std::string> stChosen;
    const char* pcTitle;
    std::vector<std::string> stMessages;
    std::vector<std::string> stFiles;
    const char* pcPathField;
    const char* pcStatus;
};

class ChooserTest : public DayViewTest, public ::testing::WithParamInterface<ChooserCase>
{
protected:
    void TearDown() override
    {
        QuorvelSetChooserHook(nullptr);
        DayViewTest::TearDown();
    }
};

TEST_P(ChooserTest, TheChosenFilesAreShownAsTheirNumberSays)
{
    StopWriting();
    const ChooserCase& param = GetParam();
    const std::string stStart = WriteDayFile("start-05.xml", {{0x8000, "start"}});
    WriteDayFile("a-05.xml", {{0x8000, "a one"}});
    WriteDayFile("b-05.xml", {{0x8000, "b one"}, {0x8000, "b two"}});
    WriteDayFile("b-05-d.xml", {{0x8000, "b one"}, {0x4000, "b debug"}});
    std::vector<std::string> stAsked;
    QuorvelSetChooserHook([&](const std::string& stTitle, const std::string& stDirectory) {
        stAsked.push_back(stTitle + " in " + stDirectory);
        std::vector<std::string> stPaths;
        for (const std::string& stName : param.stChosen) {
            stPaths.push_back(Path(stName));
        }
        return stPaths;
    });
    ToolsSeenDlg dlg;
    dlg.SetLogFile(stStart.c_str());
    RunModal(dlg, [&](CDialog& d) {
        const DialogControls c(d);
        if (param.bDay) {
            c.Click(IDC_CHECK_ERROR);  // the debug file's error too
            dlg.m_pTools->ChooseDay();
        } else {
            const QKeySequence key(QKeySequence::Open);
            int nFound = 0;
            for (QAction* pAction : c.Window()->actions()) {
                if (pAction->shortcuts().contains(key)) {
                    ++nFound;
                    pAction->trigger();
                }
            }
            EXPECT_EQ(nFound, 1);
        }
        // The chooser starts in the directory of the file in the path field.
        EXPECT_EQ(stAsked, std::vector<std::string>{std::string(param.pcTitle) + " in " +
                                                    Path("").substr(0, Path("").size() - 1)});
        EXPECT_EQ(c.ColumnTexts(IDC_LIST_MESSAGES, 1), param.stMessages);
        const int nColumns = c.List(IDC_LIST_MESSAGES)->model()->columnCount();
        if (param.stFiles.empty()) {
            EXPECT_EQ(nColumns, 5);
        } else {
            ASSERT_EQ(nColumns, 6);
            EXPECT_EQ(c.ColumnTexts(IDC_LIST_MESSAGES, 5), param.stFiles);
        }
        EXPECT_EQ(c.Edit(IDC_EDIT_LOGFILE)->text().toStdString(), Path(param.pcPathField));
        EXPECT_EQ(c.Label(IDC_STATIC_LINES)->text().toStdString(), param.pcStatus);
    });
    EXPECT_TRUE(m_stBoxes.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Choices, ChooserTest,
    ::testing::Values(
        // Newest first; a tie of timestamps lists the file chosen first below the other.
        ChooserCase{"two_files_show_merged",
                    false,
                    {"a-05.xml", "b-05.xml"},
                    "Open log file",
                    {"b two", "b one", "a one"},
                    {"b-05.xml", "b-05.xml", "a-05.xml"},
                    "a-05.xml",
                    "3 lines : 0 warnings - 0 errors"},
        ChooserCase{"one_file_loads_as_load",
                    false,
                    {"b-05.xml"},
                    "Open log file",
                    {"b two", "b one"},
                    {},
                    "b-05.xml",
                    "2 lines : 0 warnings - 0 errors"},
        ChooserCase{"cancelled_changes_nothing",
                    false,
                    {},
                    "Open log file",
                    {"start"},
                    {},
                    "start-05.xml",
                    "1 lines : 0 warnings - 0 errors"},
        ChooserCase{"open_day_shows_the_whole_day",
                    true,
                    {"b-05-d.xml"},
                    "Open day",
                    {"b debug", "b two", "b one"},
                    {"b-05-d.xml", "b-05.xml", "both"},
                    "b-05-d.xml",
                    "3 lines : 0 warnings - 1 errors"}),
    [](const auto& row) { return std::string(row.param.name); });

}  // namespace
