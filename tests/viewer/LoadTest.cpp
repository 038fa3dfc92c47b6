// "Load" through the real controls: filters, order, counts, the status line and error boxes.
#include <sys/stat.h>
#include <unistd.h>

#include <QTest>
#include <filesystem>
#include <fstream>
#include <functional>

#include "QuorvelDlg.h"
#include "ViewerFixture.h"

namespace {

// Part of the story of every load: the five records of types customer, warning, error, info
// level 2 and info level 5, in this order.
const std::vector<DayRecord> FIVE = {
    {0x8000, "customer record", "CShop", "Order", 100},
    {0x1000, "warning record", "CDisk", "Check", 2002},
    {0x4000, "error record", "CDatabase", "Connect", -1000},
    {0x2002, "info level 2 record", "CCache", "Warm", 7},
    {0x2005, "info level 5 record", "CMain", "Run", 8},
};

// Which boxes the user clicks before "Load", starting from the initial state (Customer
// checked), and what the list then shows from top to bottom.
struct LoadCase
{
    // Becomes the last part of the test's name through the lambda at the end of the instantiation,
    // so it must be unique there and hold nothing but letters, digits and underscores.
    const char* name;
    // Each click toggles its box. Because Customer starts checked, naming IDC_CHECK_CUSTOMER here
    // unchecks it.
    std::vector<int> stClicks;
    int nLevel;  // level list entry chosen after the clicks, -1: left alone
    std::vector<std::string> stTexts;
    // One image number per row, in the same order as stTexts, so both lists need the same length.
    std::vector<int> stImages;
    const char* pcStatus;
};
// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// LoadCase. Without it a failure would print the struct's raw bytes.
void PrintTo(const LoadCase& row, std::ostream* pStream) { *pStream << row.name; }

// WithParamInterface rather than TestWithParam, because ViewerTest already brings in the
// GoogleTest base class and a second one would make it ambiguous.
class LoadCaseTest : public ViewerTest, public ::testing::WithParamInterface<LoadCase>
{
};

}  // namespace

// Runs one row of the table: write the file, set the boxes, load once, then compare rows, images
// and status line while the dialog is still open.
TEST_P(LoadCaseTest, ListsTheMatchingRecords)
{
    const LoadCase& param = GetParam();
    const std::string stFile = WriteDayFile("five.xml", FIVE);
    CQuorvelDlg dlg;
    RunModal(dlg, [&](CDialog& d) {
        const DialogControls c(d);
        c.Edit(IDC_EDIT_LOGFILE)->setText(QString::fromStdString(stFile));
        for (const int nId : param.stClicks) {
            c.Click(nId);
        }
        // The index is used as the level itself. setCurrentIndex also works on a disabled combo
        // box, so a case can choose a level while Info is unchecked.
        if (param.nLevel >= 0) {
            c.Combo(IDC_COMBO_INFOLEVEL)->setCurrentIndex(param.nLevel);
        }
        c.Click(IDC_LOAD);
        EXPECT_EQ(c.ColumnTexts(IDC_LIST_MESSAGES, 1), param.stTexts);
        EXPECT_EQ(c.Images(IDC_LIST_MESSAGES), param.stImages);
        EXPECT_EQ(c.Label(IDC_STATIC_LINES)->text().toStdString(), param.pcStatus);
    });
    // Looked at after the dialog has closed, so a box raised at any point of the run fails the
    // test.
    EXPECT_TRUE(m_stBoxes.empty());
}

// With no box checked each of the five records passes, and without IDC_CHECK_OLDERFIRST the file's
// order is turned round. The info level is an upper bound: 2 keeps 0x2002 and drops 0x2005, while
// 5 keeps both. The images are 0, 1 and 2 for customer, warning and error; info level 2 gives 5
// and level 5 gives 8, the level plus 3 in both cases.
INSTANTIATE_TEST_SUITE_P(
    FiveRecords, LoadCaseTest,
    ::testing::Values(
        LoadCase{"all_oldest_first",
                 {IDC_CHECK_CUSTOMER, IDC_CHECK_OLDERFIRST},
                 -1,
                 {"customer record", "warning record", "error record", "info level 2 record",
                  "info level 5 record"},
                 {0, 1, 2, 5, 8},
                 "5 lines : 1 warnings - 1 errors"},
        LoadCase{"all_newest_first",
                 {IDC_CHECK_CUSTOMER},
                 -1,
                 {"info level 5 record", "info level 2 record", "error record", "warning record",
                  "customer record"},
                 {8, 5, 2, 1, 0},
                 "5 lines : 1 warnings - 1 errors"},
        LoadCase{"info_level_2_only",
                 {IDC_CHECK_CUSTOMER, IDC_CHECK_INFO},
                 2,
                 {"info level 2 record"},
                 {5},
                 "1 lines : 0 warnings - 0 errors"},
        LoadCase{"info_level_5_passes_both_levels",
                 {IDC_CHECK_CUSTOMER, IDC_CHECK_INFO, IDC_CHECK_OLDERFIRST},
                 5,
                 {"info level 2 record", "info level 5 record"},
                 {5, 8},
                 "2 lines : 0 warnings - 0 errors"},
        LoadCase{
            "customer_only", {}, -1, {"customer record"}, {0}, "1 lines : 0 warnings - 0 errors"},
        LoadCase{"warning_and_error",
                 {IDC_CHECK_CUSTOMER, IDC_CHECK_WARNING, IDC_CHECK_ERROR, IDC_CHECK_OLDERFIRST},
                 -1,
                 {"warning record", "error record"},
                 {1, 2},
                 "2 lines : 1 warnings - 1 errors"},
        LoadCase{"info_unchecked_ignores_the_level",
                 {IDC_CHECK_CUSTOMER},
                 3,
                 {"info level 5 record", "info level 2 record", "error record", "warning record",
                  "customer record"},
                 {8, 5, 2, 1, 0},
                 "5 lines : 1 warnings - 1 errors"}),
    [](const auto& row) { return std::string(row.param.name); });

// Covers columns 0, 2, 3 and 4; the texts in column 1 are compared by the parameterized test
// above.
TEST_F(ViewerTest, RowsCarryAllFiveColumns)
{
    const std::string stFile = WriteDayFile("five.xml", FIVE);
    CQuorvelDlg dlg;
    RunModal(dlg, [&](CDialog& d) {
        const DialogControls c(d);
        c.Edit(IDC_EDIT_LOGFILE)->setText(QString::fromStdString(stFile));
        c.Click(IDC_CHECK_CUSTOMER);
        // Puts the rows in file order, so that row n is record n and its time is
        // RecordTimestamp(n).
        c.Click(IDC_CHECK_OLDERFIRST);
        c.Click(IDC_LOAD);
        // The parentheses around the expected vector are needed: the preprocessor does not treat
        // braces as grouping and would split the macro's arguments at the commas.
        EXPECT_EQ(
            c.ColumnTexts(IDC_LIST_MESSAGES, 0),
            (std::vector<std::string>{RecordTimestamp(0), RecordTimestamp(1), RecordTimestamp(2),
                                      RecordTimestamp(3), RecordTimestamp(4)}));
        // The ids come back as decimal text, and the negative one keeps its sign.
        EXPECT_EQ(c.ColumnTexts(IDC_LIST_MESSAGES, 2),
                  (std::vector<std::string>{"100", "2002", "-1000", "7", "8"}));
        EXPECT_EQ(c.ColumnTexts(IDC_LIST_MESSAGES, 3),
                  (std::vector<std::string>{"CShop", "CDisk", "CDatabase", "CCache", "CMain"}));
        EXPECT_EQ(c.ColumnTexts(IDC_LIST_MESSAGES, 4),
                  (std::vector<std::string>{"Order", "Check", "Connect", "Warm", "Run"}));
    });
}

// Counting by display category: how many warnings and errors the status line reports.
struct CountCase
{
    const char* name;
    // One record is written for each value, in this order.
    std::vector<int> stTypes;
    const char* pcStatus;
};
void PrintTo(const CountCase& row, std::ostream* pStream) { *pStream << row.name; }

class CountTest : public ViewerTest, public ::testing::WithParamInterface<CountCase>
{
};

// Varies nothing but the type values, so a difference in the status line comes from how a type is
// put into a category.
TEST_P(CountTest, StatusLineCountsByCategory)
{
    std::vector<DayRecord> stRecords;
    for (const int lType : GetParam().stTypes) {
        // The members not given here take their defaults, as they play no part in the counts.
        stRecords.push_back(DayRecord{lType, "text"});
    }
    const std::string stFile = WriteDayFile("counts.xml", stRecords);
    CQuorvelDlg dlg;
    RunModal(dlg, [&](CDialog& d) {
        const DialogControls c(d);
        c.Edit(IDC_EDIT_LOGFILE)->setText(QString::fromStdString(stFile));
        c.Click(IDC_CHECK_CUSTOMER);  // no box checked: every record
        c.Click(IDC_LOAD);
        EXPECT_EQ(c.Label(IDC_STATIC_LINES)->text().toStdString(), GetParam().pcStatus);
    });
}

// The warning bit wins over the others: 0x5000 is 0x4000 with 0x1000 and 0x3000 is 0x2000 with
// 0x1000, and both count as warnings. The error bit wins over customer, so 0xC000 is an error. In
// "mixed", 0x1000 and 0x5000 make 2 warnings, 0x4000 twice and 0xC000 make 3 errors, and 0x8000
// adds a line alone, 6 lines in total. A type of 0 still counts as a line.
INSTANTIATE_TEST_SUITE_P(
    Categories, CountTest,
    ::testing::Values(
        CountCase{"error_and_warning_bits_count_as_a_warning",
                  {0x5000},
                  "1 lines : 1 warnings - 0 errors"},
        CountCase{"customer_error_counts_as_an_error", {0xC000}, "1 lines : 0 warnings - 1 errors"},
        CountCase{
            "info_with_warning_bit_is_a_warning", {0x3000}, "1 lines : 1 warnings - 0 errors"},
        CountCase{"customer_and_info_rows_count_as_lines",
                  {0x8000, 0x2000, 0x2003, 0, 0x8002},
                  "5 lines : 0 warnings - 0 errors"},
        CountCase{"mixed",
                  {0x4000, 0x1000, 0x5000, 0xC000, 0x8000, 0x4000},
                  "6 lines : 2 warnings - 3 errors"}),
    [](const auto& row) { return std::string(row.param.name); });

// A document without records is a successful load: the status line is written with zeros and no
// box appears.
TEST_F(ViewerTest, FileWithoutRecordsGivesZeroCounts)
{
    const std::string stFile = WriteDayFile("empty.xml", {});
    CQuorvelDlg dlg;
    RunModal(dlg, [&](CDialog& d) {
        const DialogControls c(d);
        c.Edit(IDC_EDIT_LOGFILE)->setText(QString::fromStdString(stFile));
        c.Click(IDC_LOAD);
        EXPECT_EQ(c.List(IDC_LIST_MESSAGES)->model()->rowCount(), 0);
        EXPECT_EQ(c.Label(IDC_STATIC_LINES)->text(), "0 lines : 0 warnings - 0 errors");
    });
    EXPECT_TRUE(m_stBoxes.empty());
}

// Both records are info records, so the initial filter drops them. The outcome must look the same
// as for a file that holds nothing.
TEST_F(ViewerTest, FilterMatchingNothingGivesZeroCounts)
{
    const std::string stFile = WriteDayFile("infos.xml", {{0x2001, "a"}, {0x2004, "b"}});
    CQuorvelDlg dlg;
    RunModal(dlg, [&](CDialog& d) {
        const DialogControls c(d);
        c.Edit(IDC_EDIT_LOGFILE)->setText(QString::fromStdString(stFile));
        c.Click(IDC_LOAD);  // customer only
        EXPECT_EQ(c.List(IDC_LIST_MESSAGES)->model()->rowCount(), 0);
        EXPECT_EQ(c.Label(IDC_STATIC_LINES)->text(), "0 lines : 0 warnings - 0 errors");
    });
    EXPECT_TRUE(m_stBoxes.empty());
}

// A record lacking its id is neither listed nor counted, and reading goes on behind it: the third
// record still arrives and no box is shown.
TEST_F(ViewerTest, RecordWithoutIdIsPassedOver)
{
    // Type 32768 is 0x8000, a customer record, so all three would pass the initial filter and the
    // missing id alone decides. The XML is spelled out to leave that one attribute away.
    const std::string stFile = WriteText(
        "noid.xml",
        "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n<messages>\n"
        "<msg timestamp=\"05/03/2004 12:00:00.000\" class=\"C\" method=\"M\" threadid=\"1\" "
        "type=\"32768\" id=\"1\">\nfirst\n</msg>\n\n"
        "<msg timestamp=\"05/03/2004 12:00:01.000\" class=\"C\" method=\"M\" threadid=\"1\" "
        "type=\"32768\">\nno id\n</msg>\n\n"
        "<msg timestamp=\"05/03/2004 12:00:02.000\" class=\"C\" method=\"M\" threadid=\"1\" "
        "type=\"32768\" id=\"3\">\nthird\n</msg>\n\n</messages>");
    CQuorvelDlg dlg;
    RunModal(dlg, [&](CDialog& d) {
        const DialogControls c(d);
        c.Edit(IDC_EDIT_LOGFILE)->setText(QString::fromStdString(stFile));
        c.Click(IDC_LOAD);
        // Newest first, as IDC_CHECK_OLDERFIRST was not clicked.
        EXPECT_EQ(c.ColumnTexts(IDC_LIST_MESSAGES, 1),
                  (std::vector<std::string>{"third", "first"}));
        EXPECT_EQ(c.Label(IDC_STATIC_LINES)->text(), "2 lines : 0 warnings - 0 errors");
    });
    EXPECT_TRUE(m_stBoxes.empty());
}

// Loads the same file twice; rows added to the old ones instead of replacing them would give 10
// lines.
TEST_F(ViewerTest, SecondLoadReplacesTheRows)
{
    const std::string stFile = WriteDayFile("five.xml", FIVE);
    CQuorvelDlg dlg;
    RunModal(dlg, [&](CDialog& d) {
        const DialogControls c(d);
        c.Edit(IDC_EDIT_LOGFILE)->setText(QString::fromStdString(stFile));
        c.Click(IDC_CHECK_CUSTOMER);
        c.Click(IDC_LOAD);
        const std::vector<std::string> stFirst = c.ColumnTexts(IDC_LIST_MESSAGES, 1);
        c.Click(IDC_LOAD);
        EXPECT_EQ(c.ColumnTexts(IDC_LIST_MESSAGES, 1), stFirst);
        // Rules out that the two lists above are equal merely because both are empty.
        EXPECT_EQ(stFirst.size(), 5U);
        EXPECT_EQ(c.Label(IDC_STATIC_LINES)->text(), "5 lines : 1 warnings - 1 errors");
    });
}

// Clicking a filter or the order box must leave the shown rows and counts alone until "Load" is
// pressed again.
TEST_F(ViewerTest, CheckBoxesTakeEffectAtTheNextLoad)
{
    const std::string stFile = WriteDayFile("five.xml", FIVE);
    CQuorvelDlg dlg;
    RunModal(dlg, [&](CDialog& d) {
        const DialogControls c(d);
        c.Edit(IDC_EDIT_LOGFILE)->setText(QString::fromStdString(stFile));
        c.Click(IDC_LOAD);
        EXPECT_EQ(c.ColumnTexts(IDC_LIST_MESSAGES, 1), std::vector<std::string>{"customer record"});
        c.Click(IDC_CHECK_ERROR);
        c.Click(IDC_CHECK_OLDERFIRST);
        EXPECT_EQ(c.ColumnTexts(IDC_LIST_MESSAGES, 1), std::vector<std::string>{"customer record"});
        EXPECT_EQ(c.Label(IDC_STATIC_LINES)->text(), "1 lines : 0 warnings - 0 errors");
        // Customer is still checked and Error has joined it, so both records pass, now in file
        // order.
        c.Click(IDC_LOAD);
        EXPECT_EQ(c.ColumnTexts(IDC_LIST_MESSAGES, 1),
                  (std::vector<std::string>{"customer record", "error record"}));
    });
}

TEST_F(ViewerTest, EnterInThePathFieldPressesLoad)
{
    const std::string stFile = WriteDayFile("five.xml", FIVE);
    CQuorvelDlg dlg;
    RunModal(dlg, [&](CDialog& d) {
        const DialogControls c(d);
        c.Edit(IDC_EDIT_LOGFILE)->setText(QString::fromStdString(stFile));
        // The key goes to the edit itself and no click on IDC_LOAD follows, so the count below has
        // to come from the key.
        QTest::keyClick(c.Edit(IDC_EDIT_LOGFILE), Qt::Key_Return);
        EXPECT_EQ(c.Label(IDC_STATIC_LINES)->text(), "1 lines : 0 warnings - 0 errors");
    });
}

// The error boxes with their ids, as real files provoke them.
// What a failed Open shows: the box keeps its text and number; beneath it, and in the empty
// list until the next load, the parser's reason (naming the file) and what to do next.
struct BoxCase
{
    // The test body compares this with "unreadable_1002" to skip that case for root; renaming the
    // case there means changing both places.
    const char* name;
    const char* pcFile;                            // in the test's directory; null: an empty path
    std::function<void(const std::string&)> make;  // makes the file at its path; null: none
    const char* pcBox;
    const char* pcReason;  // a part of the detail beside the file's path
};
void PrintTo(const BoxCase& row, std::ostream* pStream) { *pStream << row.name; }

class BoxTest : public ViewerTest, public ::testing::WithParamInterface<BoxCase>
{
};

// Looks the label up by its object name among the viewport's children. The result is null when
// there is none, so callers check it first.
QLabel* EmptyListText(const DialogControls& c)
{
    return c.List(IDC_LIST_MESSAGES)->viewport()->findChild<QLabel*>("qarn_empty_text");
}

// Loads a good file, then the failing one, then the good one again. The first load gives the
// status line a known text that the failure must not touch, and the last shows that the list's
// message goes away.
TEST_P(BoxTest, OpenFailureShowsItsIdAndReasonAndLeavesTheStatusLine)
{
    const BoxCase& param = GetParam();
    // Permission bits do not stop root from reading, so the file with mode 0 would open and the
    // expected failure would not happen.
    if (std::string(param.name) == "unreadable_1002" && geteuid() == 0) {
        GTEST_SKIP() << "root reads every file";
    }
    // Stays empty when pcFile is null, which is the empty path case. A name without a make
    // function gives a path where nothing exists.
    std::string stPath;
    if (param.pcFile != nullptr) {
        stPath = Path(param.pcFile);
        // Calling an empty std::function would throw std::bad_function_call.
        if (param.make) {
            param.make(stPath);
        }
    }
    const std::string stGood = WriteDayFile("good.xml", {{0x8000, "good"}});
    CQuorvelDlg dlg;
    RunModal(dlg, [&](CDialog& d) {
        const DialogControls c(d);
        c.Edit(IDC_EDIT_LOGFILE)->setText(QString::fromStdString(stGood));
        c.Click(IDC_LOAD);
        // An ASSERT inside the lambda leaves just the lambda; the checks after RunModal still run.
        ASSERT_EQ(c.Label(IDC_STATIC_LINES)->text(), "1 lines : 0 warnings - 0 errors");
        c.Edit(IDC_EDIT_LOGFILE)->setText(QString::fromStdString(stPath));
        c.Click(IDC_LOAD);
        // The list is emptied, the status line keeps the previous load's counts.
        EXPECT_EQ(c.List(IDC_LIST_MESSAGES)->model()->rowCount(), 0);
        EXPECT_EQ(c.Label(IDC_STATIC_LINES)->text(), "1 lines : 0 warnings - 0 errors");
        // Must be an ASSERT, because the next lines index the first box.
        ASSERT_EQ(m_stBoxes.size(), 1U);
        EXPECT_TRUE(m_stBoxes[0].bDialogShown);
        // The empty list tells the same as the box until a load succeeds.
        const QLabel* pEmpty = EmptyListText(c);
        ASSERT_NE(pEmpty, nullptr);
        // isVisibleTo asks whether the label would show if the list did, so the answer does not
        // depend on the window being on screen.
        EXPECT_TRUE(pEmpty->isVisibleTo(c.List(IDC_LIST_MESSAGES)));
        EXPECT_EQ(pEmpty->text().toStdString(), m_stBoxes[0].stDetail);
        c.Edit(IDC_EDIT_LOGFILE)->setText(QString::fromStdString(stGood));
        c.Click(IDC_LOAD);
        // Uses the pointer found before the load, so it relies on a successful load hiding the
        // label and not deleting it.
        EXPECT_FALSE(pEmpty->isVisibleTo(c.List(IDC_LIST_MESSAGES)));
    });
    // Repeated out here because a failed ASSERT in the lambda does not stop this function, and the
    // lines below index the first box. It also shows that the last good load added no box.
    ASSERT_EQ(m_stBoxes.size(), 1U);
    EXPECT_EQ(m_stBoxes[0].stText, param.pcBox);
    EXPECT_EQ(m_stBoxes[0].stCaption, "Error");
    EXPECT_EQ(m_stBoxes[0].nType, MB_OK | MB_ICONERROR);
    const std::string& stDetail = m_stBoxes[0].stDetail;
    // For the empty path find returns 0 whatever the detail says; there the reason below does the
    // checking.
    EXPECT_NE(stDetail.find(stPath), std::string::npos) << stDetail;
    EXPECT_NE(stDetail.find(param.pcReason), std::string::npos) << stDetail;
    EXPECT_NE(stDetail.find("Ctrl+O"), std::string::npos) << stDetail;
}

// The temporary stream is closed at the end of the statement, so the bytes are on file before the
// caller goes on. Binary mode keeps them unchanged, and empty content still creates the file.
void WriteContent(const std::string& stPath, const std::string& stContent)
{
    std::ofstream(stPath, std::ios::binary) << stContent;
}

// An empty path gives 1000, and each failure to open or parse a named file gives 1002, told apart
// by the reason. Opening a FIFO for reading normally blocks until a writer comes, so that case
// also shows that the load does not hang.
INSTANTIATE_TEST_SUITE_P(
    Open, BoxTest,
    ::testing::Values(
        BoxCase{"empty_path_1000", nullptr, nullptr, "Error opening log file (error 1000)",
                "The filename is empty."},
        BoxCase{"missing_file_1002", "missing.xml", nullptr, "Error opening log file (error 1002)",
                "No such file or directory"},
        BoxCase{"directory_1002", "dir.xml",
                [](const std::string& p) { std::filesystem::create_directory(p); },
                "Error opening log file (error 1002)", "Is a directory"},
        BoxCase{"fifo_1002", "fifo.xml", [](const std::string& p) { mkfifo(p.c_str(), 0600); },
                "Error opening log file (error 1002)", "not a regular file"},
        BoxCase{"unreadable_1002", "secret.xml",
                [](const std::string& p) {
                    // Written before the chmod, as mode 0 would keep the file from being opened
                    // for writing.
                    WriteContent(p, "<messages/>");
                    chmod(p.c_str(), 0);
                },
                "Error opening log file (error 1002)", "Permission denied"},
        BoxCase{"empty_file_1002", "empty.xml", [](const std::string& p) { WriteContent(p, ""); },
                "Error opening log file (error 1002)", "line 1, column 1"},
        BoxCase{"not_xml_1002", "text.xml",
                [](const std::string& p) { WriteContent(p, "this is not XML\n"); },
                "Error opening log file (error 1002)", "line 1, column 1"},
        BoxCase{"random_bytes_1002", "random.xml",
                [](const std::string& p) { WriteContent(p, std::string("\x9C\xFF\x01\x80", 4)); },
                "Error opening log file (error 1002)", "line 1"},
        BoxCase{"cut_document_1002", "cut.xml",
                [](const std::string& p) {
                    WriteContent(p,
                                 "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n<messages>\n"
                                 "<msg timestamp=");
                },
                "Error opening log file (error 1002)", "line 3"}),
    [](const auto& row) { return std::string(row.param.name); });

// Makes a file at exactly the longest path that is read and puts further characters behind it in
// the field. The load finds the file only if the rest is cut off.
TEST_F(ViewerTest, PathFieldIsReadUpTo259Characters)
{
    // A real file whose path is 259 characters long; the field holds more.
    std::string stDir = Path("p");
    // Adds 31 characters a round until the length reaches 219. From 20 characters, seven rounds
    // give 237. The last round starts at 218 or less and so ends at 249 or less, which leaves room
    // for "/g" and at least eight more characters.
    while (stDir.size() < 259 - 40) {
        stDir += "/" + std::string(30, 'z');
    }
    // create_directories returns true just when it made something new, so the directory must not
    // exist yet.
    ASSERT_TRUE(std::filesystem::create_directories(stDir));
    const std::string stPrefix = stDir + "/g";
    // Fills up to 259: a directory of 237 characters gives a prefix of 239 and 20 times 'w'. The
    // unsigned subtraction needs a prefix no longer than 259.
    const std::string stFile = stPrefix + std::string(259 - stPrefix.size(), 'w');
    ASSERT_EQ(stFile.size(), 259U);
    // WriteDayFile is given names below the test's directory, so the length of Path("") is cut off
    // the front.
    WriteDayFile(stFile.substr(Path("").size()), {{0x8000, "long path"}});
    CQuorvelDlg dlg;
    RunModal(dlg, [&](CDialog& d) {
        const DialogControls c(d);
        // The field now holds 300 characters. Read in full, they would name a file that does not
        // exist, and the load would end in a box.
        c.Edit(IDC_EDIT_LOGFILE)->setText(QString::fromStdString(stFile + std::string(41, 'q')));
        c.Click(IDC_LOAD);
        EXPECT_EQ(c.ColumnTexts(IDC_LIST_MESSAGES, 1), std::vector<std::string>{"long path"});
    });
    EXPECT_TRUE(m_stBoxes.empty());
}
