// Sorting, the time range, go to time and the highlight through the real dialog: a click on a
// heading, both directions, ties in file order whichever order the load chose, sort and filter
// together and through a reload, the time range's edges, the row nearest a time, and the
// matched text marked in the cells and the details.
#include <QAbstractProxyModel>
#include <QApplication>
#include <QHeaderView>
#include <QImage>
#include <QMenu>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "QarnMessageType.h"
#include "QuorvelDlg.h"
#include "QuorvelHighlight.h"
#include "QuorvelTools.h"
#include "ViewerFixture.h"

namespace {

class SortDlg : public CQuorvelDlg
{
public:
    using CQuorvelDlg::m_listMessages;
    using CQuorvelDlg::m_pTools;
};

CQuorvelTools& Tools(CDialog& d) { return *static_cast<SortDlg&>(d).m_pTools; }

template <class T>
T* Child(const DialogControls& c, const char* pcName)
{
    return c.Window()->findChild<T*>(QString::fromLatin1(pcName));
}

// The file's records, oldest first. Every message differs as text, but "Alpha" and "alpha",
// "beta" and "Beta", "CNet" and "cnet" are ties when compared as text; rows 0 and 2 share
// their time and their number.
struct TimedRecord
{
    const char* pcTimestamp;
    const char* pcMessage;
    int lId;
    const char* pcClass;
    const char* pcMethod;
};
const TimedRecord RECORDS[] = {
    {"05/03/2004 12:00:02.000", "beta", 10, "CNet", "Send"},
    {"05/03/2004 12:00:01.000", "Alpha", 9, "CDisk", "Check"},
    {"05/03/2004 12:00:02.000", "alpha", 10, "CNet", "Run"},
    {"05/03/2004 11:59:59.999", "gamma", -1000, "CAbc", "Send"},
    {"05/03/2004 12:00:03.500", "Beta", 1004, "cnet", "Zap"},
};

std::string DayText()
{
    std::string stText = "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n<messages>\n";
    for (const TimedRecord& r : RECORDS) {
        stText += std::string("<msg timestamp=\"") + r.pcTimestamp + "\" class=\"" + r.pcClass +
                  "\" method=\"" + r.pcMethod + "\" threadid=\"42\" type=\"" +
                  std::to_string(QARN_MSG_ERROR) + "\" id=\"" + std::to_string(r.lId) + "\">\n" +
                  r.pcMessage + "\n</msg>\n\n";
    }
    return stText + "</messages>";
}

void Load(const DialogControls& c, const std::string& stPath, bool bOlderFirst)
{
    c.Check(IDC_CHECK_CUSTOMER)->setChecked(false);
    c.Check(IDC_CHECK_OLDERFIRST)->setChecked(bOlderFirst);
    c.Edit(IDC_EDIT_LOGFILE)->setText(QString::fromStdString(stPath));
    c.Button(IDC_LOAD)->click();
}

// The messages of the shown rows, top to bottom.
std::vector<std::string> Shown(const DialogControls& c)
{
    QTableView* pList = c.List(IDC_LIST_MESSAGES);
    std::vector<std::string> stTexts;
    for (int nRow = 0; nRow < pList->model()->rowCount(); ++nRow) {
        // The view's model holds the shown rows only: the view hides none itself.
        EXPECT_FALSE(pList->isRowHidden(nRow)) << nRow;
        stTexts.push_back(pList->model()->index(nRow, 1).data().toString().toStdString());
    }
    return stTexts;
}

// The messages of the records, in this order of records.
std::vector<std::string> Messages(const std::vector<int>& stRecords)
{
    std::vector<std::string> stTexts;
    for (const int n : stRecords) {
        stTexts.push_back(RECORDS[n].pcMessage);
    }
    return stTexts;
}

void ClickHeading(const DialogControls& c, int nColumn)
{
    QHeaderView* pHeader = c.List(IDC_LIST_MESSAGES)->horizontalHeader();
    const int nX = pHeader->sectionViewportPosition(nColumn) + pHeader->sectionSize(nColumn) / 2;
    QTest::mouseClick(pHeader->viewport(), Qt::LeftButton, Qt::NoModifier,
                      QPoint(nX, pHeader->height() / 2));
}

}  // namespace

struct SortCase
{
    const char* name;
    int nColumn;
    std::vector<int> stAscending;  // records, top to bottom
    std::vector<int> stDescending;
};

class SortTest : public ViewerTest, public ::testing::WithParamInterface<std::tuple<SortCase, bool>>
{
};

TEST_P(SortTest, HeadingClicksSortBothWaysWithTiesInFileOrder)
{
    const SortCase& sc = std::get<0>(GetParam());
    const bool bOlderFirst = std::get<1>(GetParam());
    const std::string stFile = WriteText("day.xml", DayText());
    SortDlg dlg;
    RunModal(dlg, [&](CDialog& d) {
        const DialogControls c(d);
        Load(c, stFile, bOlderFirst);
        const std::vector<int> stFileOrder =
            bOlderFirst ? std::vector<int>{0, 1, 2, 3, 4} : std::vector<int>{4, 3, 2, 1, 0};
        ASSERT_EQ(Shown(c), Messages(stFileOrder));
        QHeaderView* pHeader = c.List(IDC_LIST_MESSAGES)->horizontalHeader();

        ClickHeading(c, sc.nColumn);
        EXPECT_EQ(Tools(d).SortColumn(), sc.nColumn);
        EXPECT_FALSE(Tools(d).IsSortDescending());
        EXPECT_EQ(Shown(c), Messages(sc.stAscending));
        EXPECT_TRUE(pHeader->isSortIndicatorShown());
        EXPECT_EQ(pHeader->sortIndicatorSection(), sc.nColumn);
        EXPECT_EQ(pHeader->sortIndicatorOrder(), Qt::AscendingOrder);

        ClickHeading(c, sc.nColumn);
        EXPECT_TRUE(Tools(d).IsSortDescending());
        EXPECT_EQ(Shown(c), Messages(sc.stDescending));
        EXPECT_EQ(pHeader->sortIndicatorOrder(), Qt::DescendingOrder);

        // The list's own rows and calls are untouched by the view's order.
        CListCtrl& list = static_cast<SortDlg&>(d).m_listMessages;
        for (int nRow = 0; nRow < 5; ++nRow) {
            char pcText[64] = {};
            list.GetItemText(nRow, 1, pcText, static_cast<int>(sizeof pcText));
            EXPECT_STREQ(pcText, RECORDS[stFileOrder[static_cast<std::size_t>(nRow)]].pcMessage);
        }

        Tools(d).ShowFileOrder();
        EXPECT_EQ(Tools(d).SortColumn(), -1);
        EXPECT_FALSE(pHeader->isSortIndicatorShown());
        EXPECT_EQ(Shown(c), Messages(stFileOrder));
    });
}

INSTANTIATE_TEST_SUITE_P(
    Columns, SortTest,
    ::testing::Combine(
        ::testing::Values(SortCase{"timestamp_as_time", 0, {3, 1, 0, 2, 4}, {4, 0, 2, 1, 3}},
                          SortCase{"message_as_text", 1, {1, 2, 0, 4, 3}, {3, 0, 4, 1, 2}},
                          SortCase{"nb_as_number", 2, {3, 1, 0, 2, 4}, {4, 0, 2, 1, 3}},
                          SortCase{"class_as_text", 3, {3, 1, 0, 2, 4}, {0, 2, 4, 1, 3}},
                          SortCase{"method_as_text", 4, {1, 2, 0, 3, 4}, {4, 0, 3, 2, 1}}),
        ::testing::Bool()),
    [](const auto& row) {
        return std::string(std::get<0>(row.param).name) +
               (std::get<1>(row.param) ? "_older_first" : "_newest_first");
    });

TEST_F(ViewerTest, SortAndFilterCombineAndLastThroughAReload)
{
    const std::string stFile = WriteText("day.xml", DayText());
    SortDlg dlg;
    RunModal(dlg, [&](CDialog& d) {
        const DialogControls c(d);
        Load(c, stFile, true);
        QTableView* pList = c.List(IDC_LIST_MESSAGES);
        pList->setFocus();
        QTest::keyClick(pList, Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier);
        Child<QComboBox>(c, "QuorvelFilterField")->setCurrentIndex(2);  // Class
        Child<QLineEdit>(c, "QuorvelFilterText")->setText("cnet");
        Tools(d).ApplyFilter();
        EXPECT_EQ(Shown(c), Messages({0, 2, 4}));

        // Sorted after filtering, and filtering again while sorted.
        EXPECT_TRUE(Tools(d).SortBy(4, true));  // Method, descending
        EXPECT_EQ(Shown(c), Messages({4, 0, 2}));
        EXPECT_EQ(Child<QLabel>(c, "QuorvelFilterCount")->text(), "3 of 5 rows");
        Child<QLineEdit>(c, "QuorvelFilterFrom")->setText("12:00:02.001");
        Tools(d).ApplyFilter();
        EXPECT_EQ(Shown(c), Messages({4}));
        Child<QLineEdit>(c, "QuorvelFilterFrom")->clear();
        Tools(d).ApplyFilter();

        // The current record stays current through a sort and a reload.
        const QModelIndex current = pList->model()->index(1, 0);  // "beta"
        pList->setCurrentIndex(current);
        Tools(d).SortBy(1, false);  // Message
        EXPECT_EQ(Shown(c), Messages({2, 0, 4}));
        EXPECT_EQ(pList->currentIndex().siblingAtColumn(1).data().toString(), "beta");

        Tools(d).Reload();
        EXPECT_EQ(Tools(d).SortColumn(), 1);
        EXPECT_EQ(Shown(c), Messages({2, 0, 4}));
        EXPECT_EQ(pList->currentIndex().siblingAtColumn(1).data().toString(), "beta");
        EXPECT_EQ(Child<QLabel>(c, "QuorvelFilterCount")->text(), "3 of 5 rows");

        // A load in the other order: the same sorted rows, ties still in file order.
        c.Check(IDC_CHECK_OLDERFIRST)->setChecked(false);
        c.Button(IDC_LOAD)->click();
        EXPECT_EQ(Shown(c), Messages({2, 0, 4}));
        Tools(d).ShowFileOrder();
        EXPECT_EQ(Shown(c), Messages({4, 2, 0}));

        // Find goes from match to match in the order shown.
        Tools(d).SortBy(4, false);  // Method: Run, Send, Zap
        EXPECT_EQ(Shown(c), Messages({2, 0, 4}));
        Tools(d).ShowFindBar();
        Child<QLineEdit>(c, "QuorvelFindText")->setText("e");  // beta, Beta, and CNet's rows
        // From "alpha", the first shown row (the view's first row is hidden).
        for (int nRow = 0; nRow < pList->model()->rowCount(); ++nRow) {
            if (pList->model()->index(nRow, 1).data().toString() == "alpha") {
                pList->setCurrentIndex(pList->model()->index(nRow, 0));
            }
        }
        std::vector<std::string> stVisited;
        for (int i = 0; i < 3; ++i) {
            Tools(d).FindNext(true);
            stVisited.push_back(
                pList->currentIndex().siblingAtColumn(1).data().toString().toStdString());
        }
        EXPECT_EQ(stVisited, Messages({0, 4, 2}));
    });
}

struct RangeCase
{
    const char* name;
    const char* pcFrom;
    const char* pcTo;
    std::vector<int> stShown;  // records, in file order
    bool bError;               // a field shows that it holds no time
};

class TimeRangeBarTest : public ViewerTest, public ::testing::WithParamInterface<RangeCase>
{
};

TEST_P(TimeRangeBarTest, HidesTheRowsOutsideBothEdges)
{
    const RangeCase& rc = GetParam();
    const std::string stFile = WriteText("day.xml", DayText());
    SortDlg dlg;
    RunModal(dlg, [&](CDialog& d) {
        const DialogControls c(d);
        Load(c, stFile, true);
        Tools(d).ShowFilterBar();
        auto* pFrom = Child<QLineEdit>(c, "QuorvelFilterFrom");
        auto* pTo = Child<QLineEdit>(c, "QuorvelFilterTo");
        ASSERT_NE(pFrom, nullptr);
        ASSERT_NE(pTo, nullptr);
        EXPECT_EQ(pFrom->accessibleName(), "Time from");
        EXPECT_EQ(pTo->accessibleName(), "Time to");
        pFrom->setText(rc.pcFrom);
        pTo->setText(rc.pcTo);
        const int nShown = Tools(d).ApplyFilter();
        EXPECT_EQ(Shown(c), Messages(rc.stShown));
        EXPECT_EQ(nShown, static_cast<int>(rc.stShown.size()));
        EXPECT_EQ(Child<QLabel>(c, "QuorvelFilterCount")->text(),
                  QString("%1 of 5 rows").arg(rc.stShown.size()));
        EXPECT_EQ(Child<QLabel>(c, "QuorvelFilterTimeError")->text().startsWith("Not a time"),
                  rc.bError);
        // Typing filters too, after its pause.
        pFrom->clear();
        pTo->clear();
        QTRY_COMPARE_WITH_TIMEOUT(Shown(c).size(), std::size_t{5}, 5000);
    });
}

INSTANTIATE_TEST_SUITE_P(
    Edges, TimeRangeBarTest,
    ::testing::Values(
        RangeCase{"none", "", "", {0, 1, 2, 3, 4}, false},
        RangeCase{"from_exactly_at_a_row", "12:00:01.000", "", {0, 1, 2, 4}, false},
        RangeCase{"from_one_ms_after_it", "12:00:01.001", "", {0, 2, 4}, false},
        RangeCase{"to_exactly_at_a_row", "", "11:59:59.999", {3}, false},
        RangeCase{"to_second_holds_its_milliseconds", "", "12:00:03", {0, 1, 2, 3, 4}, false},
        RangeCase{"to_minute_before", "", "11:59", {3}, false},
        RangeCase{"both_edges", "12:00:01", "12:00:02", {0, 1, 2}, false},
        RangeCase{"whole_timestamps",
                  "05/03/2004 12:00:02.000",
                  "05/03/2004 12:00:02.000",
                  {0, 2},
                  false},
        RangeCase{"other_day", "06/03/2004 00:00", "", {}, false},
        RangeCase{"invalid_from_bounds_nothing", "25:00", "12:00:01", {1, 3}, true},
        RangeCase{"invalid_to", "", "later", {0, 1, 2, 3, 4}, true}),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(ViewerTest, GoToTimeSelectsTheNearestShownRow)
{
    const std::string stFile = WriteText("day.xml", DayText());
    SortDlg dlg;
    RunModal(dlg, [&](CDialog& d) {
        const DialogControls c(d);
        Load(c, stFile, true);
        QTableView* pList = c.List(IDC_LIST_MESSAGES);
        const auto currentMessage = [pList]() {
            return pList->currentIndex().siblingAtColumn(1).data().toString().toStdString();
        };
        pList->setFocus();
        QTest::keyClick(pList, Qt::Key_G, Qt::ControlModifier);
        auto* pText = Child<QLineEdit>(c, "QuorvelGoToText");
        ASSERT_NE(pText, nullptr);
        EXPECT_TRUE(pText->hasFocus());
        EXPECT_EQ(pText->accessibleName(), "Time to go to");
        // Enter goes; Load is not pressed.
        c.Edit(IDC_EDIT_LOGFILE)->setText(QString::fromStdString(Path("missing.xml")));
        pText->setText("12:00:03");
        QTest::keyClick(pText, Qt::Key_Return);
        EXPECT_EQ(currentMessage(), "Beta");  // 0.5 s away, the others 1 s
        EXPECT_TRUE(m_stBoxes.empty());

        struct GoCase
        {
            const char* pcTime;
            int nRecord;  // -1: none
        };
        const GoCase stCases[] = {{"11:00", 3},        {"12:00:01.4", 1},
                                  {"12:00:01.6", 0},   {"12:00:02", 0},
                                  {"23:59:59.999", 4}, {"05/03/2004 12:00:01.000", 1},
                                  {"not a time", -1},  {"12:61", -1}};
        for (const GoCase& gc : stCases) {
            pList->setCurrentIndex(QModelIndex());
            const int nRow = Tools(d).GoToTime(gc.pcTime);
            if (gc.nRecord < 0) {
                EXPECT_EQ(nRow, -1) << gc.pcTime;
                EXPECT_EQ(Child<QLabel>(c, "QuorvelGoToResult")->text(), "Not a time");
            } else {
                EXPECT_EQ(nRow, gc.nRecord) << gc.pcTime;
                EXPECT_EQ(currentMessage(), RECORDS[gc.nRecord].pcMessage) << gc.pcTime;
            }
        }
        // Of two rows as near, the first shown; rows the filter hides are not gone to.
        Tools(d).SortBy(1, true);  // Message descending: gamma, beta, Beta, Alpha, alpha
        EXPECT_EQ(Tools(d).GoToTime("12:00:02"), 0);
        Tools(d).ShowFilterBar();
        Child<QLineEdit>(c, "QuorvelFilterText")->setText("alpha");
        Tools(d).ApplyFilter();
        EXPECT_EQ(Tools(d).GoToTime("12:00:02"), 2);
        EXPECT_EQ(Tools(d).GoToTime("12:00:03.500"), 2);
        Child<QLineEdit>(c, "QuorvelFilterText")->setText("nothing like it");
        Tools(d).ApplyFilter();
        EXPECT_EQ(Tools(d).GoToTime("12:00"), -1);
        EXPECT_EQ(Child<QLabel>(c, "QuorvelGoToResult")->text(), "No row has a time");
    });
}

// The viewport's width beyond the columns shown.
int FreeWidth(QTableView* pList)
{
    const QHeaderView* pHeader = pList->horizontalHeader();
    int nColumns = 0;
    for (int n = 0; n < pHeader->count(); ++n) {
        nColumns += pHeader->isSectionHidden(n) ? 0 : pHeader->sectionSize(n);
    }
    return pList->viewport()->width() - nColumns;
}

// The columns shown end exactly at the viewport's right edge: no strip is left after the last.
::testing::AssertionResult ColumnsFillTheList(QTableView* pList)
{
    if (FreeWidth(pList) == 0) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << FreeWidth(pList) << " pixels beyond the columns";
}

TEST_F(ViewerTest, MessageColumnTakesTheWidthAndAHeadingEdgeFitsItsColumn)
{
    const std::string stFile = WriteText("day.xml", DayText());
    std::vector<DayRecord> stMany(80, DayRecord{0x4000, "many"});
    const std::string stLong = WriteDayFile("long.xml", stMany);
    SortDlg dlg;
    RunModal(dlg, [&](CDialog& d) {
        const DialogControls c(d);
        QTableView* pList = c.List(IDC_LIST_MESSAGES);
        QHeaderView* pHeader = pList->horizontalHeader();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(c.Window()));
        QTRY_VERIFY_WITH_TIMEOUT(ColumnsFillTheList(pList), 5000);  // at start
        const int nStart = pHeader->sectionSize(1);
        EXPECT_GT(nStart, 400);  // the window is wider than the template's columns
        Load(c, stFile, true);
        EXPECT_TRUE(ColumnsFillTheList(pList));
        const QSize size = c.Window()->size();
        c.Window()->resize(size.width() + 200, size.height());
        QTRY_COMPARE_WITH_TIMEOUT(pHeader->sectionSize(1), nStart + 200, 5000);
        EXPECT_TRUE(ColumnsFillTheList(pList));
        // Rows enough for a scroll bar: the columns still end at the viewport's edge.
        Load(c, stLong, true);
        QTRY_VERIFY_WITH_TIMEOUT(pList->verticalScrollBar()->isVisible(), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(ColumnsFillTheList(pList), 5000);
        c.Window()->resize(size);
        QTRY_VERIFY_WITH_TIMEOUT(ColumnsFillTheList(pList), 5000);
        EXPECT_EQ(pHeader->sectionSize(0), 150);
        // A wider column takes from the Message column, never below its start.
        pHeader->resizeSection(3, 120 + 1000);
        EXPECT_EQ(pHeader->sectionSize(1), 400);
        pHeader->resizeSection(3, 120);
        EXPECT_TRUE(ColumnsFillTheList(pList));
        // A width the user gives the Message column stays, and takes the window's changes.
        pHeader->resizeSection(1, 700);
        QCoreApplication::processEvents();
        EXPECT_EQ(pHeader->sectionSize(1), 700);
        const int nSpare = FreeWidth(pList);
        c.Window()->resize(size.width() + 100, size.height());
        QTRY_COMPARE_WITH_TIMEOUT(pHeader->sectionSize(1), 800, 5000);
        // The scroll bar goes with the long file's rows: the user's spare width stays.
        Load(c, stFile, true);
        QTRY_VERIFY_WITH_TIMEOUT(!pList->verticalScrollBar()->isVisible(), 5000);
        QTRY_COMPARE_WITH_TIMEOUT(FreeWidth(pList), nSpare, 5000);
        EXPECT_GT(pHeader->sectionSize(1), 800);

        // A double click on the right edge of "Nb" fits it to "-1000" and its heading.
        const int nEdge = pHeader->sectionViewportPosition(2) + pHeader->sectionSize(2) - 1;
        QTest::mouseDClick(pHeader->viewport(), Qt::LeftButton, Qt::NoModifier,
                           QPoint(nEdge, pHeader->height() / 2));
        const int nFit = pHeader->sectionSize(2);
        pHeader->resizeSection(2, 50);
        pList->resizeColumnToContents(2);
        EXPECT_EQ(pHeader->sectionSize(2), nFit);
        EXPECT_NE(nFit, 50);
        EXPECT_EQ(Tools(d).SortColumn(), -1);  // the edge does not sort
    });
}

struct RangesCase
{
    const char* name;
    const char* pcText;
    std::vector<CQuorvelHighlight> stHighlights;
    QList<QPair<int, int>> stRanges;
};

class HighlightRangesTest : public ::testing::TestWithParam<RangesCase>
{
};

TEST_P(HighlightRangesTest, FindsEveryOccurrenceJoiningOverlaps)
{
    EXPECT_EQ(QuorvelHighlightRanges(QString::fromUtf8(GetParam().pcText), GetParam().stHighlights),
              GetParam().stRanges);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, HighlightRangesTest,
    ::testing::Values(
        RangesCase{"nothing_to_highlight", "Disk full", {}, {}},
        RangesCase{"empty_text", "Disk full", {{"", false, false}}, {}},
        RangesCase{
            "any_case_twice", "Disk full, disk gone", {{"disk", false, false}}, {{0, 4}, {11, 4}}},
        RangesCase{"match_case", "Disk full, disk gone", {{"disk", false, true}}, {{11, 4}}},
        RangesCase{"regex", "SKU-3310 and SKU-7", {{"SKU-\\d+", true, false}}, {{0, 8}, {13, 5}}},
        RangesCase{"invalid_regex", "a(b", {{"(", true, false}}, {}},
        RangesCase{"empty_regex_match", "abc", {{"x*", true, false}}, {}},
        RangesCase{
            "overlaps_joined", "abcdef", {{"abc", false, false}, {"cde", false, false}}, {{0, 5}}},
        RangesCase{"two_bars_apart",
                   "Disk full",
                   {{"full", false, false}, {"Disk", false, false}},
                   {{0, 4}, {5, 4}}}),
    [](const auto& row) { return std::string(row.param.name); });

// A pattern is compiled once for many cells: the same text with the other case, and patterns
// used again after many others, still give their own ranges.
TEST(HighlightRangesTest, EachPatternKeepsItsOwnCase)
{
    const QString stText = QStringLiteral("Disk disk d1 d22");
    const QList<QPair<int, int>> stAnyCase = {{0, 4}, {5, 4}};
    const QList<QPair<int, int>> stMatchCase = {{5, 4}};
    for (int nRound = 0; nRound < 3; ++nRound) {
        EXPECT_EQ(QuorvelHighlightRanges(stText, {{"disk", true, false}}), stAnyCase);
        EXPECT_EQ(QuorvelHighlightRanges(stText, {{"disk", true, true}}), stMatchCase);
        for (int nDigits = 1; nDigits <= 12; ++nDigits) {
            const QString stPattern = QStringLiteral("d\\d{%1}\\b").arg(nDigits);
            const QList<QPair<int, int>> stRanges = nDigits == 1   ? QList<QPair<int, int>>{{10, 2}}
                                                    : nDigits == 2 ? QList<QPair<int, int>>{{13, 3}}
                                                                   : QList<QPair<int, int>>{};
            EXPECT_EQ(QuorvelHighlightRanges(stText, {{stPattern, true, true}}), stRanges)
                << stPattern.toStdString();
        }
    }
}

TEST_F(ViewerTest, MatchedTextIsHighlightedInTheCellsAndTheDetails)
{
    const std::string stFile = WriteText("day.xml", DayText());
    SortDlg dlg;
    RunModal(dlg, [&](CDialog& d) {
        const DialogControls c(d);
        Load(c, stFile, true);
        QTableView* pList = c.List(IDC_LIST_MESSAGES);
        // Pixels of the highlight's colour in the message cell of view row nRow.
        const auto marked = [pList](int nRow) {
            const QRect rCell = pList->visualRect(pList->model()->index(nRow, 1));
            const QImage image = pList->viewport()->grab(rCell).toImage();
            int nMarked = 0;
            for (int y = 0; y < image.height(); ++y) {
                for (int x = 0; x < image.width(); ++x) {
                    const QColor colour = image.pixelColor(x, y);
                    nMarked += colour.red() > 240 && colour.green() > 200 && colour.blue() < 150;
                }
            }
            return nMarked;
        };
        EXPECT_EQ(marked(0), 0);
        Tools(d).ShowFindBar();
        Child<QLineEdit>(c, "QuorvelFindText")->setText("eta");  // "beta" and "Beta"
        pList->setCurrentIndex(pList->model()->index(3, 0));     // "gamma", not a match
        EXPECT_GT(marked(0), 0);
        EXPECT_EQ(marked(1), 0);
        EXPECT_GT(marked(4), 0);
        QTest::keyClick(Child<QLineEdit>(c, "QuorvelFindText"), Qt::Key_Escape);
        EXPECT_EQ(marked(0), 0);

        // The filter's text, a pattern here, marks the cells and the details.
        Tools(d).ShowFilterBar();
        Child<QCheckBox>(c, "QuorvelFilterRegex")->setChecked(true);
        Child<QLineEdit>(c, "QuorvelFilterText")->setText("^al");
        Tools(d).ApplyFilter();
        // The view holds the passing rows only, each marked; "beta" is not among them.
        ASSERT_EQ(Shown(c), (std::vector<std::string>{"Alpha", "alpha"}));
        EXPECT_GT(marked(0), 0);  // "Alpha"
        EXPECT_GT(marked(1), 0);  // "alpha"
        // A pattern anchored at the start marks no line of the details but the find bar's
        // text does.
        Tools(d).ShowFindBar();
        Child<QLineEdit>(c, "QuorvelFindText")->setText("LPH");
        pList->setCurrentIndex(pList->model()->index(1, 0));  // "alpha"
        Tools(d).ShowDetails();
        auto* pDetails = Child<QPlainTextEdit>(c, "QuorvelDetailsText");
        ASSERT_NE(pDetails, nullptr);
        const QList<QTextEdit::ExtraSelection> stMarks = pDetails->extraSelections();
        ASSERT_FALSE(stMarks.isEmpty());
        EXPECT_EQ(stMarks.front().cursor.selectedText(), "lph");
    });
}

TEST_F(ViewerTest, TheRowFoundIsScrolledAboveTheBars)
{
    std::vector<DayRecord> stRecords;
    for (int i = 0; i < 200; ++i) {
        stRecords.push_back({QARN_MSG_ERROR, i % 40 == 39 ? "needle" : "hay"});
    }
    const std::string stFile = WriteDayFile("day.xml", stRecords);
    SortDlg dlg;
    RunModal(dlg, [&](CDialog& d) {
        const DialogControls c(d);
        Load(c, stFile, true);
        QTableView* pList = c.List(IDC_LIST_MESSAGES);
        // A low window: the two bars stacked below the rows leave the list a few of them.
        c.Window()->resize(c.Window()->width(), 260);
        Tools(d).ShowFilterBar();
        Tools(d).ShowFindBar();
        QCoreApplication::processEvents();
        int nBarsTop = pList->viewport()->height();
        for (const char* pcBar : {"QuorvelFindBar", "QuorvelFilterBar"}) {
            auto* pBar = Child<QFrame>(c, pcBar);
            ASSERT_NE(pBar, nullptr);
            ASSERT_TRUE(pBar->isVisible());
            nBarsTop = std::min(
                nBarsTop, pList->viewport()->mapFrom(c.Window(), pBar->geometry().topLeft()).y());
        }
        ASSERT_GE(nBarsTop, pList->viewport()->height()) << "the bars cover rows";
        Child<QLineEdit>(c, "QuorvelFindText")->setText("needle");
        // From the first match (39) to 159; 199, the last row, cannot go higher.
        for (int i = 0; i < 3; ++i) {
            const int nRow = Tools(d).FindNext(true);
            ASSERT_EQ(nRow % 40, 39);
            const QRect rRow = pList->visualRect(pList->currentIndex());
            EXPECT_LT(rRow.bottom(), nBarsTop) << "row " << nRow;
            EXPECT_GE(rRow.top(), 0) << "row " << nRow;
        }
    });
}

TEST_F(ViewerTest, ContextMenuOffersFileOrderWhileSorted)
{
    const std::string stFile = WriteText("day.xml", DayText());
    SortDlg dlg;
    RunModal(dlg, [&](CDialog& d) {
        const DialogControls c(d);
        Load(c, stFile, true);
        QTableView* pList = c.List(IDC_LIST_MESSAGES);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(c.Window()));
        // The menu's entries, and "File order" chosen when it is there.
        const auto menuEntries = [&]() {
            QStringList stActions;
            bool bSeen = false;
            auto* pTimer = new QTimer(c.Window());
            QObject::connect(pTimer, &QTimer::timeout, [&]() {
                auto* pMenu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
                if (pMenu == nullptr || bSeen) {
                    return;
                }
                bSeen = true;
                QAction* pFileOrder = nullptr;
                for (QAction* pAction : pMenu->actions()) {
                    if (!pAction->isSeparator()) {
                        stActions << pAction->text().remove('&');
                    }
                    if (pAction->text().remove('&') == "File order") {
                        pFileOrder = pAction;
                    }
                }
                pMenu->close();
                if (pFileOrder != nullptr) {
                    pFileOrder->trigger();
                }
            });
            pTimer->start(10);
            Q_EMIT pList->customContextMenuRequested(
                pList->visualRect(pList->model()->index(0, 1)).center());
            delete pTimer;
            return stActions;
        };
        EXPECT_FALSE(menuEntries().contains("File order"));
        ClickHeading(c, 2);
        ASSERT_EQ(Shown(c), Messages({3, 1, 0, 2, 4}));
        EXPECT_TRUE(menuEntries().contains("File order"));
        EXPECT_EQ(Tools(d).SortColumn(), -1);
        EXPECT_EQ(Shown(c), Messages({0, 1, 2, 3, 4}));
    });
}

namespace {

// The list rows that the view shows, in its order.
std::vector<int> ViewRows(const DialogControls& c)
{
    QTableView* pList = c.List(IDC_LIST_MESSAGES);
    const auto* pProxy = qobject_cast<const QAbstractProxyModel*>(pList->model());
    std::vector<int> stRows;
    for (int nRow = 0; nRow < pList->model()->rowCount(); ++nRow) {
        const QModelIndex index = pList->model()->index(nRow, 0);
        stRows.push_back(pProxy != nullptr ? pProxy->mapToSource(index).row() : nRow);
    }
    return stRows;
}

}  // namespace

TEST_F(ViewerTest, AFilterOfManyRowsWhileSortedShowsWhatAPlainScanFindsInTheSortedOrder)
{
    // More rows than a slice of the filter and a part of the sort, with many ties.
    constexpr int ROWS = 120000;
    std::vector<std::string> stTexts(ROWS);
    std::vector<int> stIds(ROWS);
    std::vector<DayRecord> stRecords;
    for (int i = 0; i < ROWS; ++i) {
        stTexts[static_cast<std::size_t>(i)] = "Msg " + std::to_string((i * 7919) % 1000) +
                                               (i % 3 == 0 ? " Disk" : "") +
                                               (i % 5 == 0 ? " full" : "");
        stIds[static_cast<std::size_t>(i)] = (i * 31) % 97;
        stRecords.push_back({QARN_MSG_ERROR, stTexts[static_cast<std::size_t>(i)].c_str(),
                             "CQarn_Test", "Run", stIds[static_cast<std::size_t>(i)]});
    }
    const std::string stFile = WriteDayFile("day.xml", stRecords);
    const auto folded = [&stTexts](int i) {
        std::string stText = stTexts[static_cast<std::size_t>(i)];
        for (char& ch : stText) {
            ch = (ch >= 'A' && ch <= 'Z') ? static_cast<char>(ch - 'A' + 'a') : ch;
        }
        return stText;
    };
    // A plain scan of the records (list row i is record i, oldest first), then the order of
    // the sort with ties in file order.
    const auto scan = [](const std::function<bool(int)>& passes,
                         const std::function<bool(int, int)>& before) {
        std::vector<int> stRows;
        for (int i = 0; i < ROWS; ++i) {
            if (passes(i)) {
                stRows.push_back(i);
            }
        }
        std::stable_sort(stRows.begin(), stRows.end(), before);
        return stRows;
    };
    const auto byText = [&folded](int a, int b) { return folded(a) < folded(b); };
    const auto byIdDown = [&stIds](int a, int b) {
        return stIds[static_cast<std::size_t>(a)] > stIds[static_cast<std::size_t>(b)];
    };
    SortDlg dlg;
    RunModal(dlg, [&](CDialog& d) {
        const DialogControls c(d);
        Load(c, stFile, true);
        ASSERT_EQ(c.List(IDC_LIST_MESSAGES)->model()->rowCount(), ROWS);
        Tools(d).SortBy(1, false);  // Message
        Tools(d).ShowFilterBar();
        auto* pText = Child<QLineEdit>(c, "QuorvelFilterText");
        auto* pCount = Child<QLabel>(c, "QuorvelFilterCount");
        // Typed: filtered in slices after the pause.
        pText->setText("disk");
        QTRY_COMPARE_WITH_TIMEOUT(pCount->text(), QString("40000 of 120000 rows"), 30000);
        EXPECT_EQ(ViewRows(c), scan([](int i) { return i % 3 == 0; }, byText));
        // Fewer rows: the same order kept.
        pText->setText("disk full");
        QTRY_COMPARE_WITH_TIMEOUT(pCount->text(), QString("8000 of 120000 rows"), 30000);
        EXPECT_EQ(ViewRows(c), scan([](int i) { return i % 15 == 0; }, byText));
        // Another sort of the rows shown, then more rows again, sorted too.
        Tools(d).SortBy(2, true);  // Nb, descending
        EXPECT_EQ(ViewRows(c), scan([](int i) { return i % 15 == 0; }, byIdDown));
        pText->setText("full");
        QTRY_COMPARE_WITH_TIMEOUT(pCount->text(), QString("24000 of 120000 rows"), 30000);
        EXPECT_EQ(ViewRows(c), scan([](int i) { return i % 5 == 0; }, byIdDown));
        pText->clear();
        EXPECT_EQ(Tools(d).ApplyFilter(), ROWS);
        EXPECT_EQ(ViewRows(c), scan([](int) { return true; }, byIdDown));
    });
}
