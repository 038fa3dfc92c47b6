// The list filled in batches: after a load it holds what the parser reads, row for row, and
// rows inserted without a return to the event loop are seen at once by every reader; a row
// inserted among many repaints only the rows it moved, and the rows are painted, found and
// placed as a plain table on the same rows does.
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QPaintEvent>
#include <QPainter>
#include <QProxyStyle>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <algorithm>
#include <cstring>
#include <deque>
#include <filesystem>

#include "CQarn_LogParser.h"
#include "QarnDayFileGenerator.h"
#include "QarnMessageType.h"
#include "QarnMfcWidgets.h"
#include "QuorvelDlg.h"
#include "ViewerFixture.h"

namespace {

// One row as the user sees it: the five texts as they are (the tooltip's), and the icon.
struct ShownRow
{
    std::vector<QString> stCells;
    int nImage;
    bool operator==(const ShownRow& other) const
    {
        return stCells == other.stCells && nImage == other.nImage;
    }
};

// A load: a file, the boxes checked, the level chosen and the order.
struct BatchCase
{
    std::string name;
    std::string stFile;  // "bulk": a generated file larger than one batch; else a fixture
    bool bCustomer;
    bool bError;
    bool bWarning;
    bool bInfo;
    int nLevel;
    bool bOlderFirst;
};
void PrintTo(const BatchCase& row, std::ostream* pStream) { *pStream << row.name; }

// Records in the generated file: more than QARN_LIST_BATCH_ROWS, so that a load of it is told
// to the view in more than one batch.
constexpr long BULK_RECORDS = 70000;

struct Filter
{
    const char* pcName;
    bool bCustomer, bError, bWarning, bInfo;
    int nLevel;
};
constexpr Filter FILTERS[] = {
    {"none", false, false, false, false, 0},  {"customer", true, false, false, false, 0},
    {"error", false, true, false, false, 0},  {"warning", false, false, true, false, 0},
    {"info_0", false, false, false, true, 0}, {"info_3", false, false, false, true, 3},
    {"info_5", false, false, false, true, 5}, {"all_info_2", true, true, true, true, 2},
};

std::vector<BatchCase> Cases()
{
    std::vector<BatchCase> stCases;
    const char* const pcFixtures[] = {"latin1", "char_refs", "trimming", "missing_attributes",
                                      "numbers"};
    for (const char* pcFile : pcFixtures) {
        for (const Filter& f : FILTERS) {
            for (const bool bOlder : {false, true}) {
                stCases.push_back({std::string(pcFile) + "_" + f.pcName +
                                       (bOlder ? "_oldest_first" : "_newest_first"),
                                   pcFile, f.bCustomer, f.bError, f.bWarning, f.bInfo, f.nLevel,
                                   bOlder});
            }
        }
    }
    // The large file on a few settings: it is the one that crosses a batch.
    for (const Filter& f : {FILTERS[0], FILTERS[3], FILTERS[7]}) {
        for (const bool bOlder : {false, true}) {
            stCases.push_back(
                {std::string("bulk_") + f.pcName + (bOlder ? "_oldest_first" : "_newest_first"),
                 "bulk", f.bCustomer, f.bError, f.bWarning, f.bInfo, f.nLevel, bOlder});
        }
    }
    return stCases;
}

class ListBatchTest : public ViewerTest, public ::testing::WithParamInterface<BatchCase>
{
protected:
    std::string FileOf(const BatchCase& param)
    {
        const std::string stPath = Path(param.stFile + ".xml");
        if (param.stFile == "bulk") {
            EXPECT_TRUE(QarnWriteBulkDayFile(stPath, BULK_RECORDS, 7));
        } else {
            std::filesystem::copy_file(
                std::string(QARN_READER_FIXTURES) + "/" + param.stFile + ".xml", stPath);
        }
        return stPath;
    }
};

// The rows the parser gives for the filter word, in the list's order, and the status line.
std::vector<ShownRow> ParserRows(const std::string& stFile, long lFilter, bool bOlderFirst,
                                 std::string& rsStatus)
{
    CQarn_LogParser parser;
    std::vector<ShownRow> stRows;
    EXPECT_EQ(parser.Open(stFile.c_str()), 0);
    parser.SetFilter("type", lFilter);
    LogElement st;
    long lWarnings = 0;
    long lErrors = 0;
    while (parser.GetLogElement(st) == 0) {
        lWarnings += st.nCategory == QARN_CATEGORY_WARNING ? 1 : 0;
        lErrors += st.nCategory == QARN_CATEGORY_ERROR ? 1 : 0;
        stRows.push_back({{QString::fromLocal8Bit(st.pcTimeStamp),
                           QString::fromLocal8Bit(st.pcText), QString::number(st.lId),
                           QString::fromLocal8Bit(st.pcClass), QString::fromLocal8Bit(st.pcMethod)},
                          st.nCategory});
    }
    parser.ReleaseDocument();
    if (!bOlderFirst) {
        std::reverse(stRows.begin(), stRows.end());
    }
    rsStatus = std::to_string(stRows.size()) + " lines : " + std::to_string(lWarnings) +
               " warnings - " + std::to_string(lErrors) + " errors";
    return stRows;
}

std::vector<ShownRow> ListRows(const QAbstractItemModel& model)
{
    std::vector<ShownRow> stRows;
    for (int nRow = 0; nRow < model.rowCount(); ++nRow) {
        ShownRow row{{}, model.index(nRow, 0).data(QARN_IMAGE_ROLE).toInt()};
        for (int nCol = 0; nCol < 5; ++nCol) {
            row.stCells.push_back(model.index(nRow, nCol).data(Qt::ToolTipRole).toString());
        }
        stRows.push_back(std::move(row));
    }
    return stRows;
}

}  // namespace

TEST_P(ListBatchTest, ListHoldsWhatTheParserReads)
{
    const BatchCase& param = GetParam();
    const std::string stFile = FileOf(param);
    long lFilter = 0;
    lFilter |= param.bCustomer ? QARN_MSG_CUSTOMER : 0;
    lFilter |= param.bError ? QARN_MSG_ERROR : 0;
    lFilter |= param.bWarning ? QARN_MSG_WARNING : 0;
    lFilter |= param.bInfo ? QARN_MSG_INFO + param.nLevel : 0;
    std::string stStatus;
    const std::vector<ShownRow> stExpected =
        ParserRows(stFile, lFilter, param.bOlderFirst, stStatus);

    CQuorvelDlg dlg;
    RunModal(dlg, [&](CDialog& d) {
        const DialogControls c(d);
        c.Edit(IDC_EDIT_LOGFILE)->setText(QString::fromStdString(stFile));
        c.Check(IDC_CHECK_CUSTOMER)->setChecked(param.bCustomer);
        c.Check(IDC_CHECK_ERROR)->setChecked(param.bError);
        c.Check(IDC_CHECK_WARNING)->setChecked(param.bWarning);
        c.Check(IDC_CHECK_INFO)->setChecked(param.bInfo);
        c.Combo(IDC_COMBO_INFOLEVEL)->setCurrentIndex(param.nLevel);
        c.Check(IDC_CHECK_OLDERFIRST)->setChecked(param.bOlderFirst);
        c.Click(IDC_LOAD);
        const std::vector<ShownRow> stShown = ListRows(*c.List(IDC_LIST_MESSAGES)->model());
        ASSERT_EQ(stShown.size(), stExpected.size());
        for (std::size_t i = 0; i < stShown.size(); ++i) {
            ASSERT_EQ(stShown[i], stExpected[i])
                << "row " << i << ": " << stShown[i].stCells[1].toStdString() << " / "
                << stExpected[i].stCells[1].toStdString();
        }
        EXPECT_EQ(c.Label(IDC_STATIC_LINES)->text().toStdString(), stStatus);
    });
    EXPECT_TRUE(m_stBoxes.empty());
}

INSTANTIATE_TEST_SUITE_P(Loads, ListBatchTest, ::testing::ValuesIn(Cases()),
                         [](const auto& row) { return row.param.name; });

namespace {

constexpr int IDD_BATCH = 9201;
constexpr int ID_BATCH_LIST = 9202;

constexpr QarnDialogItem s_batchItems[] = {
    {ID_BATCH_LIST, QarnControlKind::ListView, nullptr, 4, 4, 150, 60,
     LVS_REPORT | LVS_SINGLESEL | WS_BORDER | WS_TABSTOP, 0},
    {IDCANCEL, QarnControlKind::Button, "Close", 100, 70, 40, 14, BS_PUSHBUTTON | WS_TABSTOP, 0},
};
constexpr QarnDialogResource s_batchDialogs[] = {
    {IDD_BATCH, "Batch", "MS Shell Dlg", 8, 160, 90, WS_POPUP | WS_CAPTION | DS_SETFONT, 0,
     s_batchItems, sizeof(s_batchItems) / sizeof(s_batchItems[0]), nullptr, 0},
};
constexpr QarnResourceTable s_batchTable = {s_batchDialogs, 1, nullptr, 0};
const QarnResourceRegistration s_batchRegistration(s_batchTable);

class CBatchDlg : public CDialog
{
public:
    CBatchDlg() : CDialog(IDD_BATCH) { InitCommonControls(); }
};

// Rows inserted in one go, without a return to the event loop: where each goes, and how many.
struct InsertCase
{
    const char* name;
    int nShownFirst;  // rows inserted and shown by the view before
    int nRows;
    const char* pcPattern;  // one letter a row, repeated: 't' at the top, 'b' at the end
    int nNotifications;     // the view's insertions of the rows once the event loop has run
};
void PrintTo(const InsertCase& row, std::ostream* pStream) { *pStream << row.name; }

class InsertBatchTest : public ViewerTest, public ::testing::WithParamInterface<InsertCase>
{
};

}  // namespace

TEST_P(InsertBatchTest, EveryReaderSeesTheRowsAndTheViewLearnsOfThemOnce)
{
    const InsertCase& param = GetParam();
    CBatchDlg dlg;
    RunModal(dlg, [&](CDialog& d) {
        CListCtrl list;
        CDataExchange dx(&d, FALSE);
        DDX_Control(&dx, ID_BATCH_LIST, list);
        ASSERT_EQ(list.InsertColumn(0, "A"), 0);
        ASSERT_EQ(list.InsertColumn(1, "B"), 1);
        QAbstractItemModel* pModel = DialogControls(d).List(ID_BATCH_LIST)->model();
        std::deque<std::string> stMirror;
        for (int i = 0; i < param.nShownFirst; ++i) {
            stMirror.push_back("shown " + std::to_string(i));
            list.InsertItem(i, stMirror.back().c_str(), 0);
            list.SetItemText(i, 1, ("second " + stMirror.back()).c_str());
        }
        QCoreApplication::processEvents();
        ASSERT_EQ(pModel->rowCount(), param.nShownFirst);
        QSignalSpy inserted(pModel, &QAbstractItemModel::rowsInserted);
        const std::size_t nPattern = std::strlen(param.pcPattern);
        for (int i = 0; i < param.nRows; ++i) {
            const bool bTop = param.pcPattern[static_cast<std::size_t>(i) % nPattern] == 't';
            const std::string stText = "row " + std::to_string(i);
            SCOPED_TRACE(stText);
            const int nAt = bTop ? 0 : list.GetItemCount();
            const int nItem = list.InsertItem(nAt, stText.c_str(), i % 9);
            ASSERT_EQ(nItem, nAt);
            ASSERT_TRUE(list.SetItemText(nItem, 1, ("second " + stText).c_str()));
            if (bTop) {
                stMirror.push_front(stText);
            } else {
                stMirror.push_back(stText);
            }
            ASSERT_EQ(list.GetItemCount(), static_cast<int>(stMirror.size()));
        }
        // The list's own reads see every row before the event loop runs.
        char pcCell[32];
        for (std::size_t i = 0; i < stMirror.size(); ++i) {
            list.GetItemText(static_cast<int>(i), 0, pcCell, sizeof pcCell);
            ASSERT_EQ(stMirror[i], pcCell) << "row " << i;
            list.GetItemText(static_cast<int>(i), 1, pcCell, sizeof pcCell);
            ASSERT_EQ("second " + stMirror[i], pcCell) << "row " << i;
        }
        QCoreApplication::processEvents();
        EXPECT_EQ(inserted.count(), param.nNotifications);
        ASSERT_EQ(pModel->rowCount(), static_cast<int>(stMirror.size()));
        for (std::size_t i = 0; i < stMirror.size(); ++i) {
            ASSERT_EQ(pModel->index(static_cast<int>(i), 0).data().toString().toStdString(),
                      stMirror[i])
                << "row " << i;
        }
    });
}

INSTANTIATE_TEST_SUITE_P(
    Patterns, InsertBatchTest,
    ::testing::Values(InsertCase{"top_only", 0, 1000, "t", 1},
                      InsertCase{"end_only", 0, 1000, "b", 1},
                      InsertCase{"both_ends_into_an_empty_list", 0, 1000, "tbb", 1},
                      InsertCase{"top_above_shown_rows", 3, 1000, "t", 1},
                      InsertCase{"both_ends_around_shown_rows", 3, 1000, "tbb", 2},
                      InsertCase{"end_past_one_batch", 0, QARN_LIST_BATCH_ROWS + 10, "b", 2},
                      InsertCase{"top_past_one_batch", 3, QARN_LIST_BATCH_ROWS + 10, "t", 2}),
    [](const auto& row) { return std::string(row.param.name); });

// A reader through Qt in the middle of a fill (a box that looks at the list, the view asked
// for its rows) sees every row so far, and the rows after it follow in order.
TEST_F(ViewerTest, ReaderInTheMiddleOfAFillSeesTheRowsSoFar)
{
    CBatchDlg dlg;
    RunModal(dlg, [&](CDialog& d) {
        CListCtrl list;
        CDataExchange dx(&d, FALSE);
        DDX_Control(&dx, ID_BATCH_LIST, list);
        list.InsertColumn(0, "A");
        const DialogControls c(d);
        for (const char* pcText : {"one", "two", "three"}) {
            list.InsertItem(0, pcText, 0);
        }
        EXPECT_EQ(c.ColumnTexts(ID_BATCH_LIST, 0),
                  (std::vector<std::string>{"three", "two", "one"}));
        list.InsertItem(0, "four", 1);
        list.InsertItem(list.GetItemCount(), "zero", 2);
        EXPECT_EQ(c.ColumnTexts(ID_BATCH_LIST, 0),
                  (std::vector<std::string>{"four", "three", "two", "one", "zero"}));
        EXPECT_EQ(c.Images(ID_BATCH_LIST), (std::vector<int>{1, 0, 0, 0, 2}));
        EXPECT_EQ(list.GetItemImage(4), 2);
    });
}

// A load that stops at a failure keeps its rows: those read before the box are in the list
// when the box shows, and stay after it.
TEST_F(ViewerTest, RowsReadBeforeAFailureBoxAreShownWithIt)
{
    CBatchDlg dlg;
    RunModal(dlg, [&](CDialog& d) {
        CListCtrl list;
        CDataExchange dx(&d, FALSE);
        DDX_Control(&dx, ID_BATCH_LIST, list);
        list.InsertColumn(0, "A");
        const DialogControls c(d);
        std::vector<std::string> stAtTheBox;
        QarnSetMessageBoxHook([&](LPCTSTR, LPCTSTR, UINT) {
            stAtTheBox = c.ColumnTexts(ID_BATCH_LIST, 0);
            return IDOK;
        });
        list.InsertItem(list.GetItemCount(), "first", 0);
        list.InsertItem(list.GetItemCount(), "second", 0);
        d.MessageBox("Error getting log element (error 1004)", "Error", MB_OK | MB_ICONERROR);
        QarnSetMessageBoxHook(nullptr);
        EXPECT_EQ(stAtTheBox, (std::vector<std::string>{"first", "second"}));
        QCoreApplication::processEvents();
        EXPECT_EQ(c.ColumnTexts(ID_BATCH_LIST, 0), (std::vector<std::string>{"first", "second"}));
    });
}

// Texts set again and again leave copies behind, which are given back once they outweigh the
// rows: every cell keeps its text through that, and a row's packed bytes stay readable.
TEST_F(ViewerTest, CellsSetAgainAndAgainKeepTheirTexts)
{
    CBatchDlg dlg;
    RunModal(dlg, [&](CDialog& d) {
        CListCtrl list;
        CDataExchange dx(&d, FALSE);
        DDX_Control(&dx, ID_BATCH_LIST, list);
        list.InsertColumn(0, "A");
        list.InsertColumn(1, "B");
        list.InsertColumn(2, "C");
        for (int i = 0; i < 3; ++i) {
            list.InsertItem(i, ("row " + std::to_string(i)).c_str(), i);
            list.SetItemText(i, 2, ("third " + std::to_string(i)).c_str());
        }
        // 200 texts of 64 KB in the middle row's middle cell: 12 MB of copies left behind.
        std::string stLast;
        for (int n = 0; n < 200; ++n) {
            stLast = std::string(65536, static_cast<char>('a' + n % 26)) + std::to_string(n);
            ASSERT_TRUE(list.SetItemText(1, 1, stLast.c_str()));
        }
        std::vector<char> pcCell(70000);
        EXPECT_EQ(list.GetItemText(1, 1, pcCell.data(), static_cast<int>(pcCell.size())),
                  static_cast<int>(stLast.size()));
        EXPECT_EQ(std::string(pcCell.data()), stLast);
        for (int i = 0; i < 3; ++i) {
            list.GetItemText(i, 0, pcCell.data(), static_cast<int>(pcCell.size()));
            EXPECT_EQ(std::string(pcCell.data()), "row " + std::to_string(i));
            list.GetItemText(i, 2, pcCell.data(), static_cast<int>(pcCell.size()));
            EXPECT_EQ(std::string(pcCell.data()), "third " + std::to_string(i));
            EXPECT_EQ(list.GetItemImage(i), i);
        }
        QarnListRow row;
        ASSERT_TRUE(QarnListReadRow(list, 0, row));
        EXPECT_EQ(row.stCells, (std::vector<std::string>{"row 0", "", "third 0"}));
    });
}

namespace {

// One row inserted into a list of LAYOUT_ROWS rows scrolled to nTopRow: what the view repaints.
struct RepaintCase
{
    const char* name;
    int nTopRow;
    int nInsertAt;  // INSERT_AT_END: after the last row
    bool bPaints;   // whether any of the rows shown is repainted
    bool bWhole;    // the whole view, rather than from the inserted row down
};
void PrintTo(const RepaintCase& row, std::ostream* pStream) { *pStream << row.name; }

constexpr int LAYOUT_ROWS = 500;
constexpr int INSERT_AT_END = -1;

class InsertRepaintTest : public ViewerTest, public ::testing::WithParamInterface<RepaintCase>
{
};

// Adds up the regions of the paint events of the widget it filters.
class CPaintRecorder : public QObject
{
public:
    bool eventFilter(QObject* /*pWatched*/, QEvent* pEvent) override
    {
        if (pEvent->type() == QEvent::Paint) {
            m_painted += static_cast<QPaintEvent*>(pEvent)->region();
        }
        return false;
    }
    QRegion m_painted;
};

}  // namespace

TEST_P(InsertRepaintTest, OnlyTheRowsThatMoveAreRepaintedAndTheScrollBarCountsTheRow)
{
    const RepaintCase& rCase = GetParam();
    CBatchDlg dlg;
    RunModal(dlg, [&](CDialog& d) {
        CListCtrl list;
        CDataExchange dx(&d, FALSE);
        DDX_Control(&dx, ID_BATCH_LIST, list);
        ASSERT_EQ(list.InsertColumn(0, "A"), 0);
        for (int i = 0; i < LAYOUT_ROWS; ++i) {
            list.InsertItem(i, ("row " + std::to_string(i)).c_str(), 0);
        }
        QTableView* pView = DialogControls(d).List(ID_BATCH_LIST);
        pView->scrollTo(pView->model()->index(rCase.nTopRow, 0), QAbstractItemView::PositionAtTop);
        QTest::qWait(50);
        ASSERT_EQ(pView->verticalScrollBar()->value(), rCase.nTopRow);
        const int nMaximum = pView->verticalScrollBar()->maximum();
        ASSERT_GT(nMaximum, 0);

        CPaintRecorder recorder;
        pView->viewport()->installEventFilter(&recorder);
        const QRegion& painted = recorder.m_painted;
        const int nAt = rCase.nInsertAt == INSERT_AT_END ? LAYOUT_ROWS : rCase.nInsertAt;
        ASSERT_EQ(list.InsertItem(nAt, "new", 1), nAt);
        QTest::qWait(50);

        EXPECT_EQ(pView->model()->rowCount(), LAYOUT_ROWS + 1);
        EXPECT_EQ(pView->model()->index(nAt, 0).data().toString(), "new");
        EXPECT_EQ(pView->verticalScrollBar()->value(), rCase.nTopRow);
        EXPECT_EQ(pView->verticalScrollBar()->maximum(), nMaximum + 1);
        const QRect rView = pView->viewport()->rect();
        if (!rCase.bPaints) {
            EXPECT_TRUE(painted.isEmpty()) << "repainted rows that did not move";
        } else if (rCase.bWhole) {
            EXPECT_EQ(painted.boundingRect(), rView);
        } else {
            EXPECT_EQ(painted.boundingRect(),
                      QRect(0, pView->rowViewportPosition(nAt), rView.width(),
                            rView.height() - pView->rowViewportPosition(nAt)));
        }
        // The table's own layout of every row gives the scroll bar the same range.
        pView->viewport()->removeEventFilter(&recorder);
        pView->setRootIndex(QModelIndex());
        QTest::qWait(50);
        EXPECT_EQ(pView->verticalScrollBar()->maximum(), nMaximum + 1);
    });
}

INSTANTIATE_TEST_SUITE_P(
    Places, InsertRepaintTest,
    ::testing::Values(RepaintCase{"below_the_rows_shown", 0, INSERT_AT_END, false, false},
                      RepaintCase{"below_the_rows_shown_scrolled", 100, INSERT_AT_END, false,
                                  false},
                      RepaintCase{"among_the_rows_shown", 0, 2, true, false},
                      RepaintCase{"at_the_top_row_shown", 100, 100, true, true},
                      RepaintCase{"above_the_rows_shown", 100, 0, true, true}),
    [](const auto& row) { return std::string(row.param.name); });

namespace {

// Rows inserted into a list of LAYOUT_ROWS rows that keeps its rows shown, scrolled to nTopRow:
// where the view goes and what it repaints.
struct KeepCase
{
    const char* name;
    int nTopRow;
    int nInsertAt;  // INSERT_AT_END: after the last row
    int nInserted;  // rows inserted one by one without a return to the event loop
    int nNewTop;    // the top row afterwards
    bool bPaints;   // whether the new rows are painted at the top (else nothing is)
};
void PrintTo(const KeepCase& row, std::ostream* pStream) { *pStream << row.name; }

class KeepRowsShownTest : public ViewerTest, public ::testing::WithParamInterface<KeepCase>
{
};

}  // namespace

TEST_P(KeepRowsShownTest, RowsInsertedAboveMoveTheViewWithTheRowsItShows)
{
    const KeepCase& rCase = GetParam();
    CBatchDlg dlg;
    RunModal(dlg, [&](CDialog& d) {
        CListCtrl list;
        CDataExchange dx(&d, FALSE);
        DDX_Control(&dx, ID_BATCH_LIST, list);
        QarnSetListKeepsRowsShown(list, TRUE);
        ASSERT_EQ(list.InsertColumn(0, "A"), 0);
        for (int i = 0; i < LAYOUT_ROWS; ++i) {
            list.InsertItem(i, ("row " + std::to_string(i)).c_str(), 0);
        }
        QTableView* pView = DialogControls(d).List(ID_BATCH_LIST);
        pView->scrollTo(pView->model()->index(rCase.nTopRow, 0), QAbstractItemView::PositionAtTop);
        QTest::qWait(50);
        ASSERT_EQ(pView->verticalScrollBar()->value(), rCase.nTopRow);
        const int nMaximum = pView->verticalScrollBar()->maximum();
        ASSERT_GT(nMaximum, 0);
        const QString stTopText = pView->indexAt(QPoint(1, 1)).data().toString();

        CPaintRecorder recorder;
        pView->viewport()->installEventFilter(&recorder);
        for (int i = 0; i < rCase.nInserted; ++i) {
            const int nAt =
                rCase.nInsertAt == INSERT_AT_END ? list.GetItemCount() : rCase.nInsertAt;
            ASSERT_EQ(list.InsertItem(nAt, ("new " + std::to_string(i)).c_str(), 1), nAt);
        }
        QTest::qWait(50);

        EXPECT_EQ(pView->model()->rowCount(), LAYOUT_ROWS + rCase.nInserted);
        EXPECT_EQ(pView->verticalScrollBar()->value(), rCase.nNewTop);
        EXPECT_EQ(pView->verticalScrollBar()->maximum(), nMaximum + rCase.nInserted);
        if (rCase.nNewTop != rCase.nTopRow || rCase.nInsertAt == INSERT_AT_END) {
            EXPECT_EQ(pView->indexAt(QPoint(1, 1)).data().toString(), stTopText)
                << "the rows shown changed";
        } else {
            EXPECT_EQ(pView->indexAt(QPoint(1, 1)).data().toString(),
                      QString("new %1").arg(rCase.nInserted - 1));
        }
        if (rCase.bPaints) {
            // The rows shown moved down with their pixels: only the new rows are painted.
            const QRect rPainted = recorder.m_painted.boundingRect();
            EXPECT_EQ(rPainted.top(), 0);
            EXPECT_GE(rPainted.bottom() + 1, pView->rowViewportPosition(rCase.nInserted));
            EXPECT_LT(rPainted.bottom(), pView->rowViewportPosition(rCase.nInserted + 1));
        } else {
            EXPECT_TRUE(recorder.m_painted.isEmpty()) << "repainted rows that did not change";
        }
        // The table's own layout of every row gives the scroll bar the same range and keeps
        // the top row.
        pView->viewport()->removeEventFilter(&recorder);
        pView->setRootIndex(QModelIndex());
        QTest::qWait(50);
        EXPECT_EQ(pView->verticalScrollBar()->maximum(), nMaximum + rCase.nInserted);
        EXPECT_EQ(pView->verticalScrollBar()->value(), rCase.nNewTop);
    });
}

INSTANTIATE_TEST_SUITE_P(
    Places, KeepRowsShownTest,
    ::testing::Values(KeepCase{"newest_first_at_the_top", 0, 0, 1, 0, true},
                      KeepCase{"newest_first_at_the_top_three", 0, 0, 3, 0, true},
                      KeepCase{"newest_first_scrolled_away", 100, 0, 1, 101, false},
                      KeepCase{"newest_first_scrolled_away_three", 100, 0, 3, 103, false},
                      KeepCase{"above_the_top_row_shown", 100, 50, 2, 102, false},
                      KeepCase{"oldest_first_below_the_rows_shown", 100, INSERT_AT_END, 3, 100,
                               false}),
    [](const auto& row) { return std::string(row.param.name); });

namespace {

// A list of LAYOUT_ROWS rows of two columns wider than the view, scrolled (nTopRow, or -1 for
// the bottom, where the top row is partly shown) and sideways by nSideways pixels, with row
// nSelected selected, nInserted rows inserted at the top since the last look, and with
// bHover the mouse over the third row shown: the list paints, finds cells and places them as
// a plain table on the same rows does.
struct SameAsTableCase
{
    const char* name;
    int nTopRow;
    int nSideways;
    int nSelected;
    int nInserted;
    bool bHover = false;
};
void PrintTo(const SameAsTableCase& row, std::ostream* pStream) { *pStream << row.name; }

class SameAsTableTest : public ViewerTest, public ::testing::WithParamInterface<SameAsTableCase>
{
};

// The style of both views: the cell under the mouse gets a mark over what it shows, which
// the offscreen style draws for no cell.
class HoverMarkStyle : public QProxyStyle
{
public:
    void drawControl(ControlElement eElement, const QStyleOption* pOption, QPainter* pPainter,
                     const QWidget* pWidget) const override
    {
        QProxyStyle::drawControl(eElement, pOption, pPainter, pWidget);
        if (eElement == CE_ItemViewItem && (pOption->state & State_MouseOver)) {
            pPainter->fillRect(QRect(pOption->rect.topLeft(), QSize(6, 6)), Qt::magenta);
        }
    }
};

// A move of the mouse to point over the view's rows, as the viewport gets it.
void HoverAt(QAbstractItemView& view, const QPoint& point)
{
    QHoverEvent move(QEvent::HoverMove, point, view.viewport()->mapToGlobal(point), QPoint(-1, -1));
    QApplication::sendEvent(view.viewport(), &move);
}

}  // namespace

TEST_P(SameAsTableTest, RowsPaintedFoundAndPlacedAsTheTableDoes)
{
    const SameAsTableCase& rCase = GetParam();
    CBatchDlg dlg;
    RunModal(dlg, [&](CDialog& d) {
        CListCtrl list;
        CDataExchange dx(&d, FALSE);
        DDX_Control(&dx, ID_BATCH_LIST, list);
        ASSERT_EQ(list.InsertColumn(0, "A", LVCFMT_LEFT, 260), 0);
        ASSERT_EQ(list.InsertColumn(1, "B", LVCFMT_RIGHT, 180), 1);
        for (int i = 0; i < LAYOUT_ROWS; ++i) {
            const std::string stRow = "row " + std::to_string(i);
            list.InsertItem(i, stRow.c_str(), 0);
            list.SetItemText(i, 1, (stRow + " second cell with a long text").c_str());
        }
        QTableView* pView = DialogControls(d).List(ID_BATCH_LIST);
        HoverMarkStyle style;
        pView->setStyle(&style);
        QTest::qWait(50);
        pView->selectionModel()->setCurrentIndex(
            pView->model()->index(rCase.nSelected, 0),
            QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        for (int i = 0; i < rCase.nInserted; ++i) {
            ASSERT_EQ(list.InsertItem(0, ("new " + std::to_string(i)).c_str(), 0), 0);
        }
        if (rCase.nTopRow < 0) {
            pView->scrollToBottom();
        } else {
            pView->scrollTo(pView->model()->index(rCase.nTopRow, 0),
                            QAbstractItemView::PositionAtTop);
        }
        pView->horizontalScrollBar()->setValue(rCase.nSideways);

        // The table that the list is drawn as, beside it in the same window; neither has the
        // focus (the list draws it around the whole row).
        pView->clearFocus();
        QTableView table(pView->parentWidget());
        table.setStyle(&style);
        table.setModel(pView->model());
        table.setSelectionModel(pView->selectionModel());
        table.setShowGrid(false);
        table.setWordWrap(false);
        table.setSelectionBehavior(QAbstractItemView::SelectRows);
        table.setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
        table.setIconSize(pView->iconSize());
        table.setTextElideMode(pView->textElideMode());
        table.setFrameStyle(pView->frameStyle());
        table.setFont(pView->font());
        table.setPalette(pView->palette());
        table.verticalHeader()->hide();
        table.verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
        table.verticalHeader()->setMinimumSectionSize(1);
        table.verticalHeader()->setDefaultSectionSize(
            pView->verticalHeader()->defaultSectionSize());
        for (int nColumn = 0; nColumn < 2; ++nColumn) {
            table.setColumnWidth(nColumn, pView->columnWidth(nColumn));
        }
        table.setGeometry(pView->geometry());
        table.show();
        QTest::qWait(50);
        ASSERT_EQ(table.viewport()->size(), pView->viewport()->size());
        table.verticalScrollBar()->setValue(pView->verticalScrollBar()->value());
        table.horizontalScrollBar()->setValue(pView->horizontalScrollBar()->value());
        QTest::qWait(50);
        ASSERT_EQ(table.verticalScrollBar()->maximum(), pView->verticalScrollBar()->maximum());
        ASSERT_EQ(table.verticalHeader()->offset(), pView->verticalHeader()->offset());
        ASSERT_EQ(table.horizontalHeader()->offset(), pView->horizontalHeader()->offset());
        if (rCase.nTopRow < 0) {
            EXPECT_NE(pView->verticalHeader()->offset() % pView->rowHeight(0), 0)
                << "the top row at the bottom is shown whole: the case proves nothing";
        }
        if (rCase.bHover) {
            const QPoint point(30, 2 * pView->rowHeight(0) + 3);
            HoverAt(*pView, point);
            HoverAt(table, point);
            QTest::qWait(50);
        }

        const QImage listImage = pView->viewport()->grab().toImage();
        const QImage tableImage = table.viewport()->grab().toImage();
        ASSERT_EQ(listImage.size(), tableImage.size());
        QRect rDiffers;
        for (int nY = 0; nY < listImage.height(); ++nY) {
            for (int nX = 0; nX < listImage.width(); ++nX) {
                if (listImage.pixel(nX, nY) != tableImage.pixel(nX, nY)) {
                    rDiffers |= QRect(nX, nY, 1, 1);
                }
            }
        }
        EXPECT_TRUE(rDiffers.isNull())
            << "the list paints its rows otherwise at " << rDiffers.x() << "," << rDiffers.y()
            << " " << rDiffers.width() << "x" << rDiffers.height();
        const int nHeight = pView->rowHeight(0);
        for (int nY = -1; nY <= pView->viewport()->height() + nHeight; nY += nHeight / 3 + 1) {
            for (const int nX : {1, 250, pView->viewport()->width() - 1}) {
                EXPECT_EQ(pView->indexAt(QPoint(nX, nY)), table.indexAt(QPoint(nX, nY)))
                    << "at " << nX << "," << nY;
            }
        }
        for (const int nRow : {0, rCase.nSelected, LAYOUT_ROWS + rCase.nInserted - 1}) {
            for (int nColumn = 0; nColumn < 2; ++nColumn) {
                const QModelIndex index = pView->model()->index(nRow, nColumn);
                EXPECT_EQ(pView->visualRect(index), table.visualRect(index)) << "row " << nRow;
            }
        }
        table.setSelectionModel(new QItemSelectionModel(pView->model(), &table));
    });
}

INSTANTIATE_TEST_SUITE_P(
    Views, SameAsTableTest,
    ::testing::Values(SameAsTableCase{"at_the_top", 0, 0, 1, 0},
                      SameAsTableCase{"in_the_middle_selected", 200, 0, 203, 0},
                      SameAsTableCase{"scrolled_sideways", 100, 40, 102, 0},
                      SameAsTableCase{"at_the_bottom_part_of_a_row", -1, 0, LAYOUT_ROWS - 2, 0},
                      SameAsTableCase{"rows_inserted_at_the_top", 0, 0, 2, 3},
                      SameAsTableCase{"rows_inserted_above_the_view", 300, 20, 301, 2},
                      SameAsTableCase{"mouse_over_a_row", 100, 0, 101, 0, true},
                      SameAsTableCase{"mouse_over_the_selected_row", 100, 0, 102, 0, true}),
    [](const auto& row) { return std::string(row.param.name); });
