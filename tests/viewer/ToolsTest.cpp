// The main window's tools through the real dialog: the status line's room, the busy load,
// copying rows, the find bar, the details window, reload, follow, the file chooser and the
// accessible texts.
#include <QAccessible>
#include <QAccessibleInterface>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QCursor>
#include <QDialog>
#include <QFileDialog>
#include <QFontMetrics>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "CQarn_LogClient.h"
#include "CQarn_LogWriter.h"
#include "QarnMessageType.h"
#include "QarnMfcWidgets.h"
#include "QuorvelDlg.h"
#include "QuorvelTools.h"
#include "ViewerFixture.h"

namespace {

// The dialog with its tools and status line within the test's reach.
class ToolsDlg : public CQuorvelDlg
{
public:
    using CQuorvelDlg::m_pTools;
    using CQuorvelDlg::m_staticLines;
};

// Looks the field up by its object name at any depth below the window; null when there is no such
// child, so a test asserts on the result before it relies on it.
QLineEdit* FindText(const DialogControls& c)
{
    return c.Window()->findChild<QLineEdit*>(QStringLiteral("QuorvelFindText"));
}

// A missing label gives a readable text instead of a null access, so the comparison fails and
// prints "<no count>".
QString CountText(const DialogControls& c)
{
    const auto* pCount = c.Window()->findChild<QLabel*>(QStringLiteral("QuorvelFindCount"));
    return pCount != nullptr ? pCount->text() : QStringLiteral("<no count>");
}

// Reads the current row, which is not the same as the selection; -1 stands for no current row, and
// the "no_match" find case counts on that value.
int CurrentRow(const DialogControls& c)
{
    const QModelIndex current = c.List(IDC_LIST_MESSAGES)->currentIndex();
    return current.isValid() ? current.row() : -1;
}

// Drives the dialog as a user would: both boxes and the path are set before the click, because the
// load reads them when it starts. click() runs the handler before it returns, so callers can check
// the list and the status line on the next line.
void Load(const DialogControls& c, const std::string& stPath, bool bOlderFirst = true)
{
    c.Check(IDC_CHECK_CUSTOMER)->setChecked(false);
    c.Check(IDC_CHECK_OLDERFIRST)->setChecked(bOlderFirst);
    c.Edit(IDC_EDIT_LOGFILE)->setText(QString::fromStdString(stPath));
    c.Button(IDC_LOAD)->click();
}

// A client of the logging toolkit, as a program that writes day files has.
class CAppender : public CQarn_LogClient
{
public:
    // One template serves any message id. The "%s" copies the template as it is, so its "%d"
    // survives for the later formatting and turns a last argument of 60 into "appended 60".
    // Returns 0 when text was written and 1 otherwise.
    int GetMessageTemplate(int /*nMsgId*/, char* pcMsgTemplate) override
    {
        return std::snprintf(pcMsgTemplate, QARN_MSG_SIZE, "%s", "appended %d") > 0 ? 0 : 1;
    }
};

}  // namespace

// The status line ------------------------------------------------------------------------------

struct StatusCase;
// Declared ahead of the type so that GoogleTest finds it by the argument's type where it prints a
// parameter; otherwise a failure would show the struct's raw bytes. The body stands at the end of
// the file.
void PrintTo(const StatusCase& c, std::ostream* pOut);
// The name becomes the test's suffix, so it must be unique within its suite and hold nothing but
// letters, digits and underscores. The same goes for the other case types here.
struct StatusCase
{
    const char* name;
    const char* pcText;
};

// The fixture already derives from GoogleTest's test class, so the parameter is mixed in with
// WithParamInterface rather than with TestWithParam, which would bring in that base a second time.
class StatusFitTest : public ViewerTest, public ::testing::WithParamInterface<StatusCase>
{
};

// Puts the text straight into the status line instead of loading a file, so that counts far beyond
// what a test could write to disk are measured too.
TEST_P(StatusFitTest, WholeTextFitsTheLabel)
{
    ToolsDlg dlg;
    RunModal(dlg, [](CDialog& d) {
        // The cast holds because the dialog handed to RunModal above is a ToolsDlg; it opens the
        // members that ToolsDlg makes public.
        auto& dialog = static_cast<ToolsDlg&>(d);
        const DialogControls c(d);
        // Taken before the text changes, so that the last check can tell a label that grew to make
        // room from one that had the room all along.
        const QRect rBefore = c.Label(IDC_STATIC_LINES)->geometry();
        // Written through the dialog's own member and read back through the label widget, which
        // shows that the two are the same control.
        dialog.m_staticLines.SetWindowText(GetParam().pcText);
        const QLabel* pLabel = c.Label(IDC_STATIC_LINES);
        EXPECT_EQ(pLabel->text(), GetParam().pcText);
        // Measures with the label's real font and against the area inside its margins. The outcome
        // depends on the font in use, so a failure prints it.
        EXPECT_LE(QFontMetrics(pLabel->font()).horizontalAdvance(pLabel->text()),
                  pLabel->contentsRect().width())
            << "font " << pLabel->font().toString().toStdString();
        EXPECT_EQ(pLabel->geometry(), rBefore);  // the template's rectangle
    });
}

// The last case holds the largest 32-bit signed value, 2147483647, three times: ten digits a
// count, the widest line that int counts can make.
INSTANTIATE_TEST_SUITE_P(
    Counts, StatusFitTest,
    ::testing::Values(
        StatusCase{"small", "5 lines : 1 warnings - 1 errors"},
        StatusCase{"a_million_lines", "1000000 lines : 219394 warnings - 240894 errors"},
        StatusCase{"largest_counts", "2147483647 lines : 2147483647 warnings - 2147483647 errors"}),
    [](const auto& row) { return std::string(row.param.name); });

// Watches the label with an event filter while the load runs. The filter sees the "Loading" paint,
// notes the cursor at that moment and queues a click on the button; a second "Loading" paint
// afterwards would show that the click was not dropped.
TEST_F(ViewerTest, LoadShowsLoadingUnderABusyCursorAndDropsInputMadeMeanwhile)
{
    const std::string stFile =
        WriteDayFile("day.xml", {{QARN_MSG_CUSTOMER, "one"}, {QARN_MSG_ERROR, "two"}});
    CQuorvelDlg dlg;
    RunModal(dlg, [&](CDialog& d) {
        const DialogControls c(d);
        // Painting "at once" needs a window that the platform shows.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(c.Window()));
        QLabel* pLabel = c.Label(IDC_STATIC_LINES);
        QPushButton* pLoad = c.Button(IDC_LOAD);
        // Counts just the paints made while the text starts with "Loading". Exactly 1 is expected:
        // 0 means the text never reached the screen, 2 means a second load ran.
        int nLoadingPaints = 0;
        bool bBusyWhilePainted = false;
        // The status line is painted during the load; a click on "Load" made then is queued.
        struct Filter : QObject
        {
            // A local class cannot use the enclosing function's local variables, so the work sits
            // in a function object that is filled in afterwards by a lambda that can.
            std::function<void(QEvent*)> fn;
            bool eventFilter(QObject*, QEvent* pEvent) override
            {
                fn(pEvent);
                // Returning false lets the event go on to the label; true would swallow the paint.
                return false;
            }
        } filter;
        filter.fn = [&](QEvent* pEvent) {
            // The label is also painted with its ordinary texts, before and after the load; those
            // paints must neither count nor queue clicks.
            if (pEvent->type() != QEvent::Paint || !pLabel->text().startsWith("Loading")) {
                return;
            }
            ++nLoadingPaints;
            // Sampled during the paint, because the override cursor is gone again once the load is
            // over. The null test comes first, as no override cursor means a null pointer.
            bBusyWhilePainted = QApplication::overrideCursor() != nullptr &&
                                QApplication::overrideCursor()->shape() == Qt::WaitCursor;
            const QPoint centre = pLoad->rect().center();
            // Posted and not sent, so that the press waits in the queue as real input made during
            // a load would. The queue takes ownership of the event, which is why it is created
            // with new.
            QCoreApplication::postEvent(
                pLoad, new QMouseEvent(QEvent::MouseButtonPress, centre, pLoad->mapToGlobal(centre),
                                       Qt::LeftButton, Qt::LeftButton, Qt::NoModifier));
            // The release completes the click. Its button state is NoButton, since no button is
            // down any longer, while the press above reports the left button as held.
            QCoreApplication::postEvent(
                pLoad,
                new QMouseEvent(QEvent::MouseButtonRelease, centre, pLoad->mapToGlobal(centre),
                                Qt::LeftButton, Qt::NoButton, Qt::NoModifier));
        };
        // Installed just before the load and removed after the rounds of event handling below; the
        // filter and what its lambda refers to are locals of this block.
        pLabel->installEventFilter(&filter);
        Load(c, stFile);
        // Gives a click that survived the load several chances to be delivered. It would start a
        // second load, whose "Loading" paint would raise the count to 2.
        for (int i = 0; i < 5; ++i) {
            QCoreApplication::processEvents();
        }
        pLabel->removeEventFilter(&filter);
        EXPECT_EQ(nLoadingPaints, 1) << "the click made during the load was replayed";
        EXPECT_TRUE(bBusyWhilePainted);
        // Null again after the load: an override cursor that is not taken back would stay over the
        // whole application.
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
        EXPECT_EQ(pLabel->text(), "2 lines : 0 warnings - 1 errors");
    });
}

// Loads a whole file and then a missing one. The first gives counts to keep; the second must
// report its failure in a box that appears with the normal cursor.
TEST_F(ViewerTest, FailedLoadKeepsTheLastCountsAndEndsTheBusyCursorBeforeTheBox)
{
    const std::string stFile = WriteDayFile("day.xml", {{QARN_MSG_CUSTOMER, "one"}});
    // Starts as true so that the check at the end also fails when no box comes up and the hook
    // never runs.
    bool bBusyAtBox = true;
    // The hook stands in for the box, so the cursor it sees is the one the user would have over
    // the box. IDOK answers it.
    QarnSetMessageBoxHook([&](LPCTSTR, LPCTSTR, UINT) {
        bBusyAtBox = QApplication::overrideCursor() != nullptr;
        return IDOK;
    });
    CQuorvelDlg dlg;
    RunModal(dlg, [&](CDialog& d) {
        const DialogControls c(d);
        Load(c, stFile);
        Load(c, Path("missing.xml"));
        // Still the counts of the first file: neither "Loading" nor an empty count may be left
        // behind by the failed load.
        EXPECT_EQ(c.Label(IDC_STATIC_LINES)->text(), "1 lines : 0 warnings - 0 errors");
    });
    EXPECT_FALSE(bBusyAtBox);
}

// Copying rows ---------------------------------------------------------------------------------

TEST_F(ViewerTest, CopyPutsTheSelectedRowsOnTheClipboardInListOrder)
{
    // A record gives type, text, class, method and id; the shorter ones below take the fixture's
    // values, which show up as id 1, CQarn_Test and Run. Each record's time is one second and one
    // millisecond after the one before it, so 12:00:02.002 marks the third.
    const std::string stFile = WriteDayFile(
        "day.xml", {{QARN_MSG_CUSTOMER, "first", "COrders", "Ship", 12},
                    {QARN_MSG_ERROR, "second line one\nline two", "CStock", "Count", 7},
                    {QARN_MSG_WARNING, "third"},
                    {QARN_MSG_INFO + 3, "fourth", "CNet", "Send", -1000}});
    ToolsDlg dlg;
    RunModal(dlg, [&](CDialog& d) {
        const DialogControls c(d);
        Load(c, stFile, false);  // newest first: fourth, third, second, first
        QTableView* pList = c.List(IDC_LIST_MESSAGES);
        pList->setFocus();
        // Rows 3 and 1 picked with Ctrl in reverse order, then copied with Ctrl+C.
        const auto select = [&](int nRow, QItemSelectionModel::SelectionFlags flags) {
            // The Rows flag widens the index in column 0 to its whole row, which is what
            // selectedRows() counts.
            pList->selectionModel()->select(pList->model()->index(nRow, 0),
                                            flags | QItemSelectionModel::Rows);
        };
        // With the newest first, row 3 is "first" and row 1 is "third". They are picked in the
        // order 3, 1, but the copy has to give 1 before 3.
        select(3, QItemSelectionModel::ClearAndSelect);
        select(1, QItemSelectionModel::Select);
        // Emptied so that text left over from an earlier copy cannot satisfy the check.
        QGuiApplication::clipboard()->clear();
        QTest::keyClick(pList, Qt::Key_C, Qt::ControlModifier);
        // A copied line has the kind, time, text, id, class and method, separated by tabs and
        // ended by a line feed. The kind leads here, although column 0 of the list is the time.
        EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(),
                  "warning\t05/03/2004 12:00:02.002\tthird\t1\tCQarn_Test\tRun\n"
                  "customer\t05/03/2004 12:00:00.000\tfirst\t12\tCOrders\tShip\n");
        // Ctrl+A, then the messages alone, line feeds kept.
        QTest::keyClick(pList, Qt::Key_A, Qt::ControlModifier);
        EXPECT_EQ(pList->selectionModel()->selectedRows().size(), 4);
        // Called directly with true for the message texts alone. Nothing is quoted in this form,
        // so the second record's own line feed makes five lines out of four rows.
        static_cast<ToolsDlg&>(d).m_pTools->CopyRows(true);
        EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(),
                  "fourth\nthird\nsecond line one\nline two\nfirst\n");
        // The same four rows are still selected, now copied as whole rows. The text with a line
        // feed is put in quotes here, so that a spreadsheet keeps it in one cell.
        QTest::keyClick(pList, Qt::Key_C, Qt::ControlModifier);
        EXPECT_EQ(
            QGuiApplication::clipboard()->text().toStdString(),
            "info level 3\t05/03/2004 12:00:03.003\tfourth\t-1000\tCNet\tSend\n"
            "warning\t05/03/2004 12:00:02.002\tthird\t1\tCQarn_Test\tRun\n"
            "error\t05/03/2004 12:00:01.001\t\"second line one\nline two\"\t7\tCStock\tCount\n"
            "customer\t05/03/2004 12:00:00.000\tfirst\t12\tCOrders\tShip\n");
    });
}

// The same keys mean something else in the path field: they must select and copy its text and not
// be taken over for the list's rows.
TEST_F(ViewerTest, CtrlCInThePathFieldCopiesTheField)
{
    CQuorvelDlg dlg;
    RunModal(dlg, [&](CDialog& d) {
        const DialogControls c(d);
        QLineEdit* pEdit = c.Edit(IDC_EDIT_LOGFILE);
        pEdit->setText("/var/log/app-05.xml");
        pEdit->setFocus();
        QTest::keyClick(pEdit, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(pEdit, Qt::Key_C, Qt::ControlModifier);
        EXPECT_EQ(QGuiApplication::clipboard()->text(), "/var/log/app-05.xml");
    });
}

// Keys -----------------------------------------------------------------------------------------

struct KeyCase;
void PrintTo(const KeyCase& c, std::ostream* pOut);
// One key press in a list of 300 rows: where it starts, what is pressed and where the current row
// must end up.
struct KeyCase
{
    const char* name;
    // Made the current row before the key is pressed. The page cases start at an end of the list,
    // so that there is a full list to move through.
    int nStartRow;
    Qt::Key eKey;
    Qt::KeyboardModifiers eModifiers;
    int nRow;  // the row gone to, or -1 for one that is not the start row
};

class KeyTest : public ViewerTest, public ::testing::WithParamInterface<KeyCase>
{
};

// Checks that three things agree after a key press: the current row, the single selected row and
// the row that Ctrl+C copies. A key that moved the current row but left the selection behind would
// make the copy take a row the user did not go to.
TEST_P(KeyTest, TheRowGoneToIsTheSelectionThatCtrlCCopies)
{
    const KeyCase& kc = GetParam();
    std::vector<DayRecord> stRecords;
    // 300 rows are more than the list shows at once, so a page key cannot reach the far end by
    // chance. The texts are alike; it is the timestamps that tell the rows apart.
    for (int i = 0; i < 300; ++i) {
        stRecords.push_back({QARN_MSG_CUSTOMER, "record"});
    }
    const std::string stFile = WriteDayFile("day.xml", stRecords);
    ToolsDlg dlg;
    RunModal(dlg, [&](CDialog& d) {
        const DialogControls c(d);
        Load(c, stFile);
        QTableView* pList = c.List(IDC_LIST_MESSAGES);
        // A page key moves by the height of the viewport, so the window has to be laid out and on
        // screen first.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(c.Window()));
        pList->setFocus();
        // Setting the index on the view, and not on the selection model without an update, also
        // selects the row, as a click would.
        pList->setCurrentIndex(pList->model()->index(kc.nStartRow, 0));
        ASSERT_EQ(CurrentRow(c), kc.nStartRow);
        QTest::keyClick(pList, kc.eKey, kc.eModifiers);
        const int nRow = CurrentRow(c);
        if (kc.nRow >= 0) {
            EXPECT_EQ(nRow, kc.nRow);
        } else {
            // How far a page goes depends on the font and the window's height, so the page cases
            // ask just for a row other than the start.
            EXPECT_NE(nRow, kc.nStartRow);
        }
        const QModelIndexList stSelected = pList->selectionModel()->selectedRows();
        // Exactly one row: the start row must have left the selection when the key moved on.
        ASSERT_EQ(stSelected.size(), 1);
        EXPECT_EQ(stSelected.front().row(), nRow);
        QGuiApplication::clipboard()->clear();
        QTest::keyClick(pList, Qt::Key_C, Qt::ControlModifier);
        // Compared with the tools' own line for that row first, then with a line written out here,
        // so that an error shared by CopyLine and the copy is caught as well.
        EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(),
                  static_cast<ToolsDlg&>(d).m_pTools->CopyLine(nRow, false));
        // The list is oldest first, so row n holds record n and its time is RecordTimestamp(n).
        EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(),
                  "customer\t" + RecordTimestamp(nRow) + "\trecord\t1\tCQarn_Test\tRun\n");
    });
}

// With 300 records the rows run from 0 to 299, so End goes to 299 and Home to 0, with Ctrl or
// without.
INSTANTIATE_TEST_SUITE_P(
    Moves, KeyTest,
    ::testing::Values(KeyCase{"end", 10, Qt::Key_End, Qt::NoModifier, 299},
                      KeyCase{"ctrl_end", 10, Qt::Key_End, Qt::ControlModifier, 299},
                      KeyCase{"home", 150, Qt::Key_Home, Qt::NoModifier, 0},
                      KeyCase{"ctrl_home", 150, Qt::Key_Home, Qt::ControlModifier, 0},
                      KeyCase{"page_down", 0, Qt::Key_PageDown, Qt::NoModifier, -1},
                      // Ctrl with a page key goes to another day file: the row stays, selected.
                      KeyCase{"ctrl_page_down", 0, Qt::Key_PageDown, Qt::ControlModifier, 0},
                      KeyCase{"page_up", 299, Qt::Key_PageUp, Qt::NoModifier, -1},
                      KeyCase{"ctrl_page_up", 299, Qt::Key_PageUp, Qt::ControlModifier, 299}),
    [](const auto& row) { return std::string(row.param.name); });

// Covers the state in which a row is current but nothing is selected; the copy then falls back to
// the current row instead of leaving the clipboard empty.
TEST_F(ViewerTest, CtrlCWithoutASelectionCopiesTheCurrentRow)
{
    const std::string stFile =
        WriteDayFile("day.xml", {{QARN_MSG_CUSTOMER, "first"}, {QARN_MSG_ERROR, "second"}});
    CQuorvelDlg dlg;
    RunModal(dlg, [&](CDialog& d) {
        const DialogControls c(d);
        Load(c, stFile);
        QTableView* pList = c.List(IDC_LIST_MESSAGES);
        pList->setFocus();
        // NoUpdate moves the current index without touching the selection.
        pList->selectionModel()->setCurrentIndex(pList->model()->index(1, 0),
                                                 QItemSelectionModel::NoUpdate);
        // Drops any selection made before; clearSelection() leaves the current index where it is,
        // at row 1.
        pList->selectionModel()->clearSelection();
        QGuiApplication::clipboard()->clear();
        QTest::keyClick(pList, Qt::Key_C, Qt::ControlModifier);
        EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(),
                  "error\t05/03/2004 12:00:01.001\tsecond\t1\tCQarn_Test\tRun\n");
    });
}

// Stopping a first load keeps what was read: the list shows an unbroken run of records from the
// start of the file, with matching counts and a visible mark that the list is partial. It is no
// error, so no box appears.
TEST_F(ViewerTest, EscapeDuringALoadStopsItKeepingTheRowsReadSoFar)
{
    std::vector<DayRecord> stRecords;
    // Errors and warnings take turns, starting with an error, so the counts for any number of rows
    // read can be worked out below.
    for (int i = 0; i < 5000; ++i) {
        stRecords.push_back({i % 2 == 0 ? QARN_MSG_ERROR : QARN_MSG_WARNING, "record"});
    }
    const std::string stFile = WriteDayFile("day.xml", stRecords);
    CQuorvelDlg dlg;
    RunModal(dlg, [&](CDialog& d) {
        const DialogControls c(d);
        QTableView* pList = c.List(IDC_LIST_MESSAGES);
        auto* pMark = c.Window()->findChild<QLabel*>(QStringLiteral("QuorvelPartial"));
        // The mark has to exist before any load; it is shown and hidden, and the later checks use
        // this same pointer.
        ASSERT_NE(pMark, nullptr);
        EXPECT_FALSE(pMark->isVisible());
        // The key waits in the queue until the load looks at its input.
        QCoreApplication::postEvent(
            pList, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
        Load(c, stFile);
        // How many rows are read before the key is noticed is not fixed. The checks below are
        // therefore bounds and sums made from this number.
        const int nRows = pList->model()->rowCount();
        EXPECT_GT(nRows, 0);
        EXPECT_LT(nRows, 5000);
        // Oldest first, each row the record of its place: no row lost or doubled.
        EXPECT_EQ(c.ColumnTexts(IDC_LIST_MESSAGES, 0).back(), RecordTimestamp(nRows - 1));
        // Among the first n records every second one is a warning, beginning with the second. For
        // n = 5 that is 5 / 2 = 2 warnings and 5 - 2 = 3 errors.
        EXPECT_EQ(c.Label(IDC_STATIC_LINES)->text().toStdString(),
                  std::to_string(nRows) + " lines : " + std::to_string(nRows / 2) + " warnings - " +
                      std::to_string(nRows - nRows / 2) + " errors");
        EXPECT_TRUE(pMark->isVisible());
        EXPECT_EQ(pMark->toolTip(), "Partial list: the load was stopped (Escape)");
        // The tool tip is for the mouse; the same words as accessible name give the reason to a
        // screen reader.
        EXPECT_EQ(pMark->accessibleName(), pMark->toolTip());
        // The mark sits beside the status line and must not cover its text.
        EXPECT_FALSE(pMark->geometry().intersects(c.Label(IDC_STATIC_LINES)->geometry()));
        EXPECT_TRUE(c.Window()->isVisible()) << "Escape during the load closed the window";
        EXPECT_TRUE(m_stBoxes.empty());
        // The next load reads the whole file and takes the mark away.
        c.Button(IDC_LOAD)->click();
        EXPECT_EQ(pList->model()->rowCount(), 5000);
        EXPECT_FALSE(pMark->isVisible());
        // At rest, Escape closes the window as before.
        QTest::keyClick(pList, Qt::Key_Escape);
        EXPECT_FALSE(c.Window()->isVisible());
    });
}

// A stopped reload is treated otherwise than a stopped load: there were rows on show already, so
// these come back exactly, with selection, scroll position and counts, and nothing of the new file
// is mixed in.
TEST_F(ViewerTest, EscapeDuringF5CancelsItKeepingTheRowsShownExactly)
{
    std::vector<DayRecord> stRecords;
    for (int i = 0; i < 5000; ++i) {
        stRecords.push_back({i % 2 == 0 ? QARN_MSG_ERROR : QARN_MSG_WARNING, "before"});
    }
    const std::string stFile = WriteDayFile("day.xml", stRecords);
    CQuorvelDlg dlg;
    RunModal(dlg, [&](CDialog& d) {
        const DialogControls c(d);
        QTableView* pList = c.List(IDC_LIST_MESSAGES);
        auto* pMark = c.Window()->findChild<QLabel*>(QStringLiteral("QuorvelPartial"));
        ASSERT_NE(pMark, nullptr);
        Load(c, stFile);
        ASSERT_EQ(pList->model()->rowCount(), 5000);
        pList->setFocus();
        // The current row, 1234, and the row scrolled to, 2000, are kept apart on purpose, so that
        // the selection and the scroll position are each checked for themselves.
        pList->selectionModel()->setCurrentIndex(
            pList->model()->index(1234, 0),
            QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        pList->scrollTo(pList->model()->index(2000, 0), QAbstractItemView::PositionAtTop);
        // Read back from the point just inside the viewport's corner instead of assuming 2000; the
        // later check compares with what was really on top.
        const int nTop = pList->indexAt(QPoint(1, 1)).row();
        // Copies of the texts, not references into the model, so they still hold the old rows
        // after the reload has been tried.
        const std::vector<std::string> stTimes = c.ColumnTexts(IDC_LIST_MESSAGES, 0);
        const std::vector<std::string> stTexts = c.ColumnTexts(IDC_LIST_MESSAGES, 1);
        const QString stStatus = c.Label(IDC_STATIC_LINES)->text();
        ASSERT_EQ(stStatus, "5000 lines : 2500 warnings - 2500 errors");

        // A whole reload would show the file as it is now.
        std::vector<DayRecord> stChanged;
        // The new content differs in number, kind and text, so a single row or count taken over
        // from it would be noticed.
        for (int i = 0; i < 6000; ++i) {
            stChanged.push_back({QARN_MSG_CUSTOMER, "after"});
        }
        WriteDayFile("day.xml", stChanged);
        // The key waits in the queue until the reload looks at its input.
        QCoreApplication::postEvent(
            pList, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
        // F5 is delivered directly and runs ahead of the queued Escape, which the reload then
        // finds while it reads.
        QTest::keyClick(pList, Qt::Key_F5);
        EXPECT_EQ(c.ColumnTexts(IDC_LIST_MESSAGES, 0), stTimes);
        EXPECT_EQ(c.ColumnTexts(IDC_LIST_MESSAGES, 1), stTexts);
        EXPECT_EQ(c.Label(IDC_STATIC_LINES)->text(), stStatus);
        EXPECT_EQ(pList->currentIndex().row(), 1234);
        const QModelIndexList stSelected = pList->selectionModel()->selectedRows();
        ASSERT_EQ(stSelected.size(), 1);
        EXPECT_EQ(stSelected.front().row(), 1234);
        EXPECT_EQ(pList->indexAt(QPoint(1, 1)).row(), nTop);
        EXPECT_FALSE(pMark->isVisible()) << "a cancelled reload is no partial list";
        EXPECT_TRUE(c.Window()->isVisible()) << "Escape during the reload closed the window";
        EXPECT_TRUE(m_stBoxes.empty());

        // F5 again, left alone, shows the file as it is.
        QTest::keyClick(pList, Qt::Key_F5);
        // The second F5 finds no Escape in the queue. It proves that the cancelled one left the
        // dialog able to reload and that the file had indeed changed.
        EXPECT_EQ(pList->model()->rowCount(), 6000);
        EXPECT_EQ(c.Label(IDC_STATIC_LINES)->text(), "6000 lines : 0 warnings - 0 errors");
        EXPECT_EQ(pList->model()->index(0, 1).data().toString(), "after");
        EXPECT_FALSE(pMark->isVisible());
    });
}

namespace {

// A merged view: a day's customer and debug file, or two files of different days.
struct MergedReloadCase
{
    const char* name;
    // Handed to SetLogFiles with the two names: true for the files of one day, false for files
    // that are chosen together.
    bool bDay;
    const char* pcFirst;
    const char* pcSecond;
};

// Stands in the same unnamed namespace as its type, because GoogleTest finds the function by the
// namespace of its argument.
void PrintTo(const MergedReloadCase& row, std::ostream* pStream) { *pStream << row.name; }

class MergedReloadTest : public ViewerTest, public ::testing::WithParamInterface<MergedReloadCase>
{
protected:
    // nRecords records a file, texts "<stem> <i>", errors and warnings by turns.
    void WriteBoth(const char* pcStem, int nRecords, int lType = 0)
    {
        const MergedReloadCase& rCase = GetParam();
        for (const char* pcName : {rCase.pcFirst, rCase.pcSecond}) {
            std::vector<std::string> stTexts;
            // All texts are complete before the first c_str() is taken below: a vector that grows
            // moves its strings, and a pointer taken earlier could then point at nothing.
            for (int i = 0; i < nRecords; ++i) {
                stTexts.push_back(std::string(pcStem) + " " + pcName + " " + std::to_string(i));
            }
            std::vector<DayRecord> stRecords;
            for (int i = 0; i < nRecords; ++i) {
                // The given type wins when there is one; otherwise even records are errors and odd
                // ones warnings. 2500 records a file thus give 1250 of each, and the two files
                // together 2500 errors and 2500 warnings.
                stRecords.push_back({lType != 0   ? lType
                                     : i % 2 == 0 ? QARN_MSG_ERROR
                                                  : QARN_MSG_WARNING,
                                     stTexts[static_cast<std::size_t>(i)].c_str()});
            }
            WriteDayFile(pcName, stRecords);
        }
    }
};

}  // namespace

// The same promise as for a single file, held for two merged ones. In addition the number of
// columns and the text of the path field must survive, since they belong to the merged view too.
TEST_P(MergedReloadTest, EscapeDuringF5OfAMergedViewCancelsItKeepingTheRowsShownExactly)
{
    const MergedReloadCase& rCase = GetParam();
    WriteBoth("before", 2500);
    CQuorvelDlg dlg;
    // The files are given before the dialog runs, so the view is merged from its first load on.
    dlg.SetLogFiles({Path(rCase.pcFirst), Path(rCase.pcSecond)}, rCase.bDay);
    RunModal(dlg, [&](CDialog& d) {
        const DialogControls c(d);
        QTableView* pList = c.List(IDC_LIST_MESSAGES);
        auto* pMark = c.Window()->findChild<QLabel*>(QStringLiteral("QuorvelPartial"));
        ASSERT_NE(pMark, nullptr);
        // Every kind, oldest first: "Load" reloads the merged view.
        c.Check(IDC_CHECK_CUSTOMER)->setChecked(false);
        c.Check(IDC_CHECK_OLDERFIRST)->setChecked(true);
        // The button is pressed directly and not through Load(), which would put a single path
        // into the field.
        c.Button(IDC_LOAD)->click();
        ASSERT_EQ(pList->model()->rowCount(), 5000);
        ASSERT_EQ(pList->model()->columnCount(), 6);
        pList->setFocus();
        pList->selectionModel()->setCurrentIndex(
            pList->model()->index(1234, 0),
            QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        pList->scrollTo(pList->model()->index(2000, 0), QAbstractItemView::PositionAtTop);
        const int nTop = pList->indexAt(QPoint(1, 1)).row();
        std::vector<std::vector<std::string>> stColumns;
        // Column 5, the last of the six, is compared as well as the time and the text that the
        // test for a single file looks at.
        for (const int nColumn : {0, 1, 5}) {
            stColumns.push_back(c.ColumnTexts(IDC_LIST_MESSAGES, nColumn));
        }
        const QString stStatus = c.Label(IDC_STATIC_LINES)->text();
        ASSERT_EQ(stStatus, "5000 lines : 2500 warnings - 2500 errors");
        // The field has its own text for a merged view, whatever that is; it is just compared with
        // itself after the cancelled reload.
        const QString stField = c.Edit(IDC_EDIT_LOGFILE)->text();

        // A whole reload would show the files as they are now.
        WriteBoth("after", 3000, QARN_MSG_CUSTOMER);
        QCoreApplication::postEvent(
            pList, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
        QTest::keyClick(pList, Qt::Key_F5);
        // Counts the saved columns, 0, 1 and 2, while the loop runs over the list's own columns 0,
        // 1 and 5.
        std::size_t nColumn = 0;
        for (const int nListColumn : {0, 1, 5}) {
            EXPECT_EQ(c.ColumnTexts(IDC_LIST_MESSAGES, nListColumn), stColumns[nColumn++])
                << "column " << nListColumn;
        }
        EXPECT_EQ(pList->model()->columnCount(), 6);
        EXPECT_EQ(c.Label(IDC_STATIC_LINES)->text(), stStatus);
        EXPECT_EQ(c.Edit(IDC_EDIT_LOGFILE)->text(), stField);
        EXPECT_EQ(pList->currentIndex().row(), 1234);
        const QModelIndexList stSelected = pList->selectionModel()->selectedRows();
        ASSERT_EQ(stSelected.size(), 1);
        EXPECT_EQ(stSelected.front().row(), 1234);
        EXPECT_EQ(pList->indexAt(QPoint(1, 1)).row(), nTop);
        EXPECT_FALSE(pMark->isVisible()) << "a cancelled reload is no partial list";
        EXPECT_TRUE(c.Window()->isVisible()) << "Escape during the reload closed the window";
        EXPECT_TRUE(m_stBoxes.empty());

        // F5 again, left alone, shows the files as they are, still merged.
        QTest::keyClick(pList, Qt::Key_F5);
        EXPECT_EQ(pList->model()->rowCount(), 6000);
        EXPECT_EQ(pList->model()->columnCount(), 6);
        EXPECT_EQ(c.Label(IDC_STATIC_LINES)->text(), "6000 lines : 0 warnings - 0 errors");
        // Both files begin with a record of their own numbered 0, so just the stem is checked and
        // not which file comes first.
        EXPECT_TRUE(pList->model()->index(0, 1).data().toString().startsWith("after "));
        EXPECT_FALSE(pMark->isVisible());
        EXPECT_TRUE(m_stBoxes.empty());
    });
}

// The first case has two files of the same number, 05, taken as one day; the second has two
// unrelated names and no day.
INSTANTIATE_TEST_SUITE_P(
    Views, MergedReloadTest,
    ::testing::Values(MergedReloadCase{"day_view", true, "app-05.xml", "app-05-d.xml"},
                      MergedReloadCase{"several_files", false, "app-05.xml", "tool-07.xml"}),
    [](const auto& rInfo) { return std::string(rInfo.param.name); });

// The key is pressed in the path field, so the help must open from there and not just from the
// list. Because the window is not modal, the key press returns at once and the test goes on with
// both windows open.
TEST_F(ViewerTest, F1ShowsTheKeysBesideTheWindow)
{
    CQuorvelDlg dlg;
    RunModal(dlg, [&](CDialog& d) {
        const DialogControls c(d);
        QTest::keyClick(c.Edit(IDC_EDIT_LOGFILE), Qt::Key_F1);
        auto* pKeys = c.Window()->findChild<QDialog*>(QStringLiteral("QuorvelKeys"));
        ASSERT_NE(pKeys, nullptr);
        EXPECT_TRUE(pKeys->isVisible());
        EXPECT_FALSE(pKeys->isModal());
        EXPECT_EQ(pKeys->windowTitle(), "Keys");
        auto* pTable = pKeys->findChild<QTableWidget*>(QStringLiteral("QuorvelKeysTable"));
        ASSERT_NE(pTable, nullptr);
        // Collects column 0, which holds the key names, and then checks that the expected ones are
        // among them; rows beyond these do not fail the test.
        QStringList stKeys;
        for (int nRow = 0; nRow < pTable->rowCount(); ++nRow) {
            stKeys << pTable->item(nRow, 0)->text();
        }
        for (const char* pcKey :
             {"Enter", "Escape", "Ctrl+O", "F5", "Ctrl+T", "Ctrl+F", "Ctrl+A", "Ctrl+C",
              "Alt+Enter, double click", "F1", "Ctrl+Page Up, Ctrl+Page Down"}) {
            EXPECT_TRUE(stKeys.contains(pcKey)) << pcKey;
        }
        // Escape closes the keys, not the window.
        QTest::keyClick(pTable, Qt::Key_Escape);
        EXPECT_FALSE(pKeys->isVisible());
        EXPECT_TRUE(c.Window()->isVisible());
    });
}

// A damaged file ------------------------------------------------------------------------------

struct DamageCase;
void PrintTo(const DamageCase& c, std::ostream* pOut);
// One answer to the error box and the number of rows it must lead to.
struct DamageCase
{
    const char* name;
    int nAnswer;  // the box's answer
    // 0 also means that the refusal stands, and the test then takes its shorter branch.
    int nRows;
};

class DamageBoxTest : public ViewerTest, public ::testing::WithParamInterface<DamageCase>
{
};

// Loads a good file and then one that breaks off in the middle of a record. Depending on the
// answer given by the hook, the dialog either refuses the file or shows the whole records that
// come before the break.
TEST_P(DamageBoxTest, BoxOffersTheRecordsBeforeTheDamage)
{
    // Its single record gives the "1 lines" count that a refused load has to leave in place.
    const std::string stGood = WriteDayFile("good.xml", {{QARN_MSG_CUSTOMER, "x"}});
    std::string stText = "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n<messages>\n";
    for (int i = 0; i < 6; ++i) {
        stText += "<msg timestamp=\"" + RecordTimestamp(i) +
                  "\" class=\"C\" method=\"M\" threadid=\"1\" type=\"" +
                  std::to_string(i % 2 == 0 ? QARN_MSG_ERROR : QARN_MSG_WARNING) + "\" id=\"" +
                  std::to_string(i) + "\">\nrecord " + std::to_string(i) + "\n</msg>\n";
    }
    // Cut in the middle of the fifth record's text: four whole records before the damage.
    const std::string stCut = WriteText("cut.xml", stText.substr(0, stText.find("record 4") + 3));
    std::vector<std::string> stButtons;
    // Notes the box and the label of its extra button while the box is being asked, then answers
    // in the user's place. This hook fills m_stBoxes itself, which the checks below rely on.
    QarnSetMessageBoxHook([&](LPCTSTR pcText, LPCTSTR, UINT nType) {
        m_stBoxes.push_back(CapturedBox{pcText, "", nType, true, QarnLastMessageBoxDetail()});
        stButtons.push_back(QarnLastMessageBoxButton());
        return GetParam().nAnswer;
    });
    CQuorvelDlg dlg;
    RunModal(dlg, [&](CDialog& d) {
        const DialogControls c(d);
        auto* pMark = c.Window()->findChild<QLabel*>(QStringLiteral("QuorvelPartial"));
        ASSERT_NE(pMark, nullptr);
        Load(c, stGood);
        Load(c, stCut);
        // One box for two loads: the good file must not raise any.
        ASSERT_EQ(m_stBoxes.size(), 1u);
        EXPECT_EQ(m_stBoxes[0].stText, "Error opening log file (error 1002)");
        // The flags still ask for a plain OK box; the second button is offered on top of them and
        // answers with IDCONTINUE.
        EXPECT_EQ(m_stBoxes[0].nType, static_cast<UINT>(MB_OK | MB_ICONERROR));
        EXPECT_EQ(stButtons[0], "Show the records before the damage");
        QTableView* pList = c.List(IDC_LIST_MESSAGES);
        ASSERT_EQ(pList->model()->rowCount(), GetParam().nRows);
        // The return in this branch leaves the lambda, so the checks for a partial list below are
        // skipped.
        if (GetParam().nRows == 0) {
            // The refusal as it always was: empty list, the last counts, no mark.
            EXPECT_EQ(c.Label(IDC_STATIC_LINES)->text(), "1 lines : 0 warnings - 0 errors");
            EXPECT_FALSE(pMark->isVisible());
            return;
        }
        // Oldest first: the records 0 to 3 and never a half one; the status line counts them.
        EXPECT_EQ(c.ColumnTexts(IDC_LIST_MESSAGES, 1),
                  (std::vector<std::string>{"record 0", "record 1", "record 2", "record 3"}));
        // Records 0 and 2 are errors, 1 and 3 are warnings; record 4 would have been a third
        // error.
        EXPECT_EQ(c.Label(IDC_STATIC_LINES)->text(), "4 lines : 2 warnings - 2 errors");
        EXPECT_TRUE(pMark->isVisible());
        EXPECT_EQ(pMark->toolTip(),
                  "Partial list: damaged at line 16, column 4; the records before it");
        // A load of a whole file takes the mark away.
        Load(c, stGood);
        EXPECT_FALSE(pMark->isVisible());
    });
}

INSTANTIATE_TEST_SUITE_P(Answers, DamageBoxTest,
                         ::testing::Values(DamageCase{"ok_keeps_the_refusal", IDOK, 0},
                                           DamageCase{"second_button_reads_up_to_the_damage",
                                                      IDCONTINUE, 4}),
                         [](const auto& row) { return std::string(row.param.name); });

// With no file there is nothing to read before the damage, so the box has its plain form: an empty
// label means that no second button is offered.
TEST_F(ViewerTest, FileThatCannotBeOpenedIsOfferedNoRecords)
{
    CQuorvelDlg dlg;
    RunModal(dlg, [&](CDialog& d) {
        const DialogControls c(d);
        Load(c, Path("missing.xml"));
        ASSERT_EQ(m_stBoxes.size(), 1u);
        EXPECT_EQ(std::string(QarnLastMessageBoxButton()), "");
    });
}

// The tests above answer through a hook and never see a box on screen. This one shows the real box
// twice and checks that Enter and Escape keep their old meaning, while the second button has to be
// pressed on purpose.
TEST_F(ViewerTest, DamageBoxOnScreenKeepsOkAsDefaultAndEscape)
{
    std::string stText = "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n<messages>\n";
    for (int i = 0; i < 3; ++i) {
        stText += "<msg timestamp=\"" + RecordTimestamp(i) +
                  "\" class=\"C\" method=\"M\" threadid=\"1\" type=\"32768\" id=\"1\">\nr" +
                  std::to_string(i) + "\n</msg>\n";
    }
    // Breaks off inside the start tag of a fourth record, which leaves three whole ones, r0 to r2.
    const std::string stCut = WriteText("cut.xml", stText + "<msg timest");
    QarnSetMessageBoxHook(nullptr);  // the real box
    CQuorvelDlg dlg;
    RunModal(dlg, [&](CDialog& d) {
        const DialogControls c(d);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(c.Window()));
        // Each box is answered from a timer: Escape the first time, the second button then.
        int nBoxes = 0;
        // Filled by the timer below and read after the load has returned, because the box and its
        // buttons are gone by then.
        QStringList stButtons;
        bool bOkDefault = false;
        // The box blocks inside the load with an event loop of its own. Timers still fire in that
        // loop, which makes this the way to reach the box.
        auto* pTimer = new QTimer(c.Window());
        QObject::connect(pTimer, &QTimer::timeout, [&]() {
            // The active modal widget can also be the dialog itself, while no box is up; the cast
            // then gives null and the timer waits for its next turn.
            auto* pBox = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (pBox == nullptr) {
                return;
            }
            ++nBoxes;
            // Emptied for each box, so that the later check for two buttons counts one box and not
            // both.
            stButtons.clear();
            for (QAbstractButton* pButton : pBox->buttons()) {
                stButtons << pButton->text();
            }
            // Compared while the box is alive; its button pointers must not be kept beyond it.
            bOkDefault = pBox->defaultButton() == pBox->button(QMessageBox::Ok);
            // The first box gets Escape, which has to count as the refusal; the return keeps the
            // button search below for the second box.
            if (nBoxes == 1) {
                QTest::keyClick(pBox, Qt::Key_Escape);
                return;
            }
            for (QAbstractButton* pButton : pBox->buttons()) {
                if (pButton->text() == "Show the records before the damage") {
                    pButton->click();
                }
            }
        });
        pTimer->start(20);
        // A safety net: a modal window other than the dialog that is still open after ten seconds
        // is closed, so the test fails instead of hanging.
        QTimer::singleShot(10000, c.Window(), [&]() {
            if (auto* pModal = QApplication::activeModalWidget(); pModal != c.Window()) {
                pModal->close();
            }
        });
        Load(c, stCut);
        // Load() returned, so the first box has been answered, and by exactly one Escape.
        EXPECT_EQ(nBoxes, 1);
        EXPECT_TRUE(stButtons.contains("Show the records before the damage"))
            << stButtons.join(',').toStdString();
        EXPECT_EQ(stButtons.size(), 2);
        EXPECT_TRUE(bOkDefault);
        EXPECT_EQ(c.List(IDC_LIST_MESSAGES)->model()->rowCount(), 0) << "Escape kept the refusal";
        // The same path once more. The box comes up a second time and the timer now presses the
        // button that shows the records.
        c.Button(IDC_LOAD)->click();
        // Stopped here because its lambda refers to locals of this block, while the timer itself
        // belongs to the window and lives longer.
        pTimer->stop();
        EXPECT_EQ(nBoxes, 2);
        EXPECT_EQ(c.ColumnTexts(IDC_LIST_MESSAGES, 1),
                  (std::vector<std::string>{"r0", "r1", "r2"}));
    });
}

// Find -----------------------------------------------------------------------------------------

namespace {

// Rows (oldest first): 0 "Disk full", 1 "disk checked", 2 "Order shipped", 3 "DISK gone",
// 4 "nothing" (class CDisk).
std::vector<DayRecord> FindRecords()
{
    // Searching for "disk" in any case finds rows 0, 1 and 3 by their text and row 4 by its class
    // alone, which is what tells the two search scopes apart.
    return {{QARN_MSG_ERROR, "Disk full"},
            {QARN_MSG_INFO, "disk checked"},
            {QARN_MSG_CUSTOMER, "Order shipped"},
            {QARN_MSG_WARNING, "DISK gone"},
            {QARN_MSG_INFO + 1, "nothing", "CDisk"}};
}

}  // namespace

struct FindCase;
void PrintTo(const FindCase& c, std::ostream* pOut);
// One search: the text, the options of the bar, the direction and what five presses must lead to.
struct FindCase
{
    const char* name;
    const char* pcText;
    bool bMatchCase;
    bool bMessageOnly;
    bool bForward;
    // With no current row a forward search begins at the first match and a backward one at the
    // last; -1 stands for a press that found nothing.
    std::vector<int> stVisits;  // rows reached by five presses from no current row
    const char* pcCount;        // the count shown after the first press
};

class FindTest : public ViewerTest, public ::testing::WithParamInterface<FindCase>
{
};

// Opens the bar with Ctrl+F, sets its options and presses five times, more often than there are
// matches, so that each case with a match also goes past the end and round again.
TEST_P(FindTest, GoesFromMatchToMatchAndWrapsAround)
{
    const FindCase& fc = GetParam();
    const std::string stFile = WriteDayFile("day.xml", FindRecords());
    CQuorvelDlg dlg;
    RunModal(dlg, [&](CDialog& d) {
        const DialogControls c(d);
        Load(c, stFile);
        QTableView* pList = c.List(IDC_LIST_MESSAGES);
        pList->setFocus();
        // Loading may leave a row current; without this the first match would depend on it.
        pList->selectionModel()->clearCurrentIndex();
        QTest::keyClick(pList, Qt::Key_F, Qt::ControlModifier);
        QLineEdit* pText = FindText(c);
        ASSERT_NE(pText, nullptr);
        EXPECT_TRUE(pText->isVisible());
        EXPECT_TRUE(pText->hasFocus());
        EXPECT_EQ(pText->parentWidget()->accessibleName(), "Find bar");
        // Not a control of the template: none has its id.
        EXPECT_EQ(pText->property("qarnControlId"), QVariant());
        c.Window()->findChild<QCheckBox*>("QuorvelFindMatchCase")->setChecked(fc.bMatchCase);
        // The flag serves as the index of the choice: false is entry 0, the whole row, and true is
        // entry 1, the message alone.
        c.Window()->findChild<QComboBox*>("QuorvelFindScope")->setCurrentIndex(fc.bMessageOnly);
        pText->setText(fc.pcText);
        // Cleared again, because setting the text may have moved the current row already and the
        // visits below count from no row.
        pList->selectionModel()->clearCurrentIndex();
        // Were Enter to press "Load", this path would show a box.
        c.Edit(IDC_EDIT_LOGFILE)->setText(QString::fromStdString(Path("missing.xml")));
        std::vector<int> stVisits;
        for (int i = 0; i < 5; ++i) {
            // Enter in the field, then F3 / Shift+F3 from the list.
            if (i == 0) {
                QTest::keyClick(pText, Qt::Key_Return,
                                fc.bForward ? Qt::NoModifier : Qt::ShiftModifier);
                // Read after the first press, when a forward search stands on match 1 and a
                // backward one on the last, such as "4 of 4".
                EXPECT_EQ(CountText(c), fc.pcCount);
            } else {
                QTest::keyClick(pList, Qt::Key_F3,
                                fc.bForward ? Qt::NoModifier : Qt::ShiftModifier);
            }
            stVisits.push_back(CurrentRow(c));
            // Without a match there is no current row, and so nothing to be selected or in view.
            if (CurrentRow(c) >= 0) {
                EXPECT_TRUE(pList->selectionModel()->isRowSelected(CurrentRow(c), QModelIndex()));
                // A match must also be scrolled into view; its rectangle then overlaps the visible
                // part of the list.
                EXPECT_TRUE(pList->viewport()->rect().intersects(
                    pList->visualRect(pList->model()->index(CurrentRow(c), 0))));
            }
        }
        EXPECT_EQ(stVisits, fc.stVisits);
        EXPECT_TRUE(m_stBoxes.empty()) << "Enter in the find bar pressed Load";
        // Escape closes the bar, not the dialog.
        QTest::keyClick(pText, Qt::Key_Escape);
        EXPECT_FALSE(pText->isVisible());
        EXPECT_TRUE(c.Window()->isVisible());
    });
}

// With matches at 0, 1, 3 and 4, five presses forward visit 0, 1, 3, 4 and 0 again. Matching the
// case leaves row 1 alone, since "Disk", "DISK" and the class CDisk all differ from "disk", and a
// lone match is found again at each press.
INSTANTIATE_TEST_SUITE_P(
    Texts, FindTest,
    ::testing::Values(
        FindCase{"any_case_forward", "disk", false, false, true, {0, 1, 3, 4, 0}, "1 of 4"},
        FindCase{"any_case_backward", "disk", false, false, false, {4, 3, 1, 0, 4}, "4 of 4"},
        FindCase{"match_case", "disk", true, false, true, {1, 1, 1, 1, 1}, "1 of 1"},
        FindCase{
            "message_only_leaves_the_class", "disk", false, true, true, {0, 1, 3, 0, 1}, "1 of 3"},
        FindCase{
            "kind_words_are_in_the_row", "warning", false, false, true, {3, 3, 3, 3, 3}, "1 of 1"},
        FindCase{"no_match", "absent", false, false, true, {-1, -1, -1, -1, -1}, "No matches"}),
    [](const auto& row) { return std::string(row.param.name); });

// Enter on a check box in the bar has to search as it does in the text field, and Escape has to
// close the bar. In a dialog both keys would otherwise reach the window, where they press the
// default button or close it.
TEST_F(ViewerTest, KeysOnTheFindBarsBoxesStayInTheBar)
{
    const std::string stFile = WriteDayFile("day.xml", FindRecords());
    CQuorvelDlg dlg;
    RunModal(dlg, [&](CDialog& d) {
        const DialogControls c(d);
        Load(c, stFile);
        QTest::keyClick(c.List(IDC_LIST_MESSAGES), Qt::Key_F, Qt::ControlModifier);
        FindText(c)->setText("disk");
        // Starts from no current row, so that the two presses lead to the matches at rows 0 and 1.
        c.List(IDC_LIST_MESSAGES)->selectionModel()->clearCurrentIndex();
        // Makes a wrongly pressed "Load" visible: the missing file would raise a box, which the
        // check below looks for.
        c.Edit(IDC_EDIT_LOGFILE)->setText(QString::fromStdString(Path("missing.xml")));
        auto* pMatchCase = c.Window()->findChild<QCheckBox*>("QuorvelFindMatchCase");
        pMatchCase->setFocus();
        QTest::keyClick(pMatchCase, Qt::Key_Return);
        EXPECT_EQ(CurrentRow(c), 0);
        QTest::keyClick(pMatchCase, Qt::Key_Return);
        EXPECT_EQ(CurrentRow(c), 1);
        EXPECT_TRUE(m_stBoxes.empty()) << "Enter in the find bar pressed Load";
        QTest::keyClick(pMatchCase, Qt::Key_Escape);
        EXPECT_FALSE(pMatchCase->isVisible());
        EXPECT_TRUE(c.Window()->isVisible());
    });
}

// Details --------------------------------------------------------------------------------------

struct DetailsCase;
void PrintTo(const DetailsCase& c, std::ostream* pOut);
// One type value and the two lines that the details show for it.
struct DetailsCase
{
    const char* name;
    int lType;
    const char* pcKind;
    const char* pcType;
};

class DetailsTest : public ViewerTest, public ::testing::WithParamInterface<DetailsCase>
{
};

// Opens the details by a double click and compares the whole text, line for line, so an added,
// missing or reordered field fails here.
TEST_P(DetailsTest, ShowTheWholeRecord)
{
    const DetailsCase& dc = GetParam();
    // The message has line breaks and leading spaces, which the details must show as they are. The
    // thread id is not given here, so the expected 42 is the fixture's.
    const std::string stFile = WriteDayFile(
        "day.xml", {{dc.lType, "Order 8812 could not be shipped:\ncarrier refused\n  the label",
                     "COrders", "Ship", 12}});
    CQuorvelDlg dlg;
    RunModal(dlg, [&](CDialog& d) {
        const DialogControls c(d);
        Load(c, stFile);
        QTableView* pList = c.List(IDC_LIST_MESSAGES);
        // The rectangle of a row means something to a mouse event only when the list is laid out
        // on screen.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(c.Window()));
        pList->scrollToTop();
        const QRect rRow = pList->visualRect(pList->model()->index(0, 1));
        ASSERT_TRUE(rRow.isValid());
        // A double click as the window system delivers it: press, release, double click,
        // release.
        QTest::mouseClick(pList->viewport(), Qt::LeftButton, Qt::NoModifier, rRow.center());
        // Built on the stack because it is sent and not posted: sendEvent() delivers it at once
        // and leaves it to the caller.
        QMouseEvent dblClick(QEvent::MouseButtonDblClick, rRow.center(),
                             pList->viewport()->mapToGlobal(rRow.center()), Qt::LeftButton,
                             Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(pList->viewport(), &dblClick);
        QTest::mouseRelease(pList->viewport(), Qt::LeftButton, Qt::NoModifier, rRow.center());
        auto* pText = c.Window()->findChild<QPlainTextEdit*>("QuorvelDetailsText");
        ASSERT_NE(pText, nullptr);
        EXPECT_TRUE(pText->window()->isVisible());
        // The details are a child of the dialog, so findChild reaches them, and yet a window of
        // their own.
        EXPECT_NE(pText->window(), c.Window());
        EXPECT_EQ(pText->toPlainText().toStdString(),
                  std::string("Timestamp: 05/03/2004 12:00:00.000\nKind: ") + dc.pcKind +
                      "\nType: " + dc.pcType +
                      "\nId: 12\nClass: COrders\nMethod: Ship\nThread id: 42\nMessage:\n"
                      "Order 8812 could not be shipped:\ncarrier refused\n  the label\n");
    });
}

// The kind is decided by the bits that are set. 0xC000 is 0x8000 with 0x4000 and reads as an
// error, not as a customer message; 0x5000 is 0x4000 with 0x1000, where the warning goes before
// the error. In 0x2005 the low part, 5, is the level.
INSTANTIATE_TEST_SUITE_P(
    Kinds, DetailsTest,
    ::testing::Values(DetailsCase{"customer", 0x8000, "customer", "0x8000 (32768)"},
                      DetailsCase{"customer_error", 0xC000, "error", "0xC000 (49152)"},
                      DetailsCase{"warning_and_error", 0x5000, "warning", "0x5000 (20480)"},
                      DetailsCase{"info_level_0", 0x2000, "info level 0", "0x2000 (8192)"},
                      DetailsCase{"info_level_5", 0x2005, "info level 5", "0x2005 (8197)"}),
    [](const auto& row) { return std::string(row.param.name); });

// A text over the limit of 4095 is cut and given an ellipsis. The details must say so for a text
// that was cut and must not say so for whole texts that merely end in the same character, so the
// ending alone cannot decide it.
TEST_F(ViewerTest, CutTextEndsWithAMarkAndTheDetailsSayWhere)
{
    const std::string stLong(5000, 'x');
    // Exactly at the limit: one character more would be cut, this one is whole.
    const std::string stFull(4095, 'y');
    // Whole records whose texts are what a cut row shows: the mark at the limit, the mark alone.
    const std::string stLooksCut = std::string(4092, 'z') + "&#x2026;";
    // The ellipsis takes three bytes in UTF-8, so 4092 + 3 = 4095 bytes, just the size of a full
    // field.
    const std::string stShown = std::string(4092, 'z') + "\xE2\x80\xA6";
    const std::string stFile = WriteDayFile("day.xml", {{QARN_MSG_CUSTOMER, stLong.c_str()},
                                                        {QARN_MSG_CUSTOMER, stFull.c_str()},
                                                        {QARN_MSG_CUSTOMER, "short"},
                                                        {QARN_MSG_CUSTOMER, stLooksCut.c_str()},
                                                        {QARN_MSG_CUSTOMER, "&#x2026;"}});
    ToolsDlg dlg;
    RunModal(dlg, [&](CDialog& d) {
        const DialogControls c(d);
        Load(c, stFile);
        auto& tools = *static_cast<ToolsDlg&>(d).m_pTools;
        // As loaded, and as F5 puts the rows it read aside into the list.
        for (const char* pcLoad : {"load", "reload"}) {
            // Names the pass in a failure, as the checks are the same for both.
            SCOPED_TRACE(pcLoad);
            const std::vector<std::string> stTexts = c.ColumnTexts(IDC_LIST_MESSAGES, 1);
            ASSERT_EQ(stTexts.size(), 5u);
            EXPECT_EQ(stTexts[0], std::string(4095, 'x') + "\xE2\x80\xA6");
            EXPECT_EQ(stTexts[1], stFull) << "a text that fills the field whole has no mark";
            EXPECT_EQ(stTexts[2], "short");
            EXPECT_EQ(stTexts[3], stShown);
            EXPECT_EQ(stTexts[4], "\xE2\x80\xA6");
            // The text keeps its first 4095 characters, then the mark; the heading tells the
            // reader that the rest is missing.
            EXPECT_NE(tools.DetailsText(0).find("\nMessage (cut at 4095 characters):\n" +
                                                std::string(4095, 'x') + "\xE2\x80\xA6\n"),
                      std::string::npos);
            EXPECT_NE(tools.DetailsText(1).find("\nMessage:\n" + stFull + "\n"), std::string::npos);
            EXPECT_NE(tools.DetailsText(2).find("\nMessage:\nshort\n"), std::string::npos);
            EXPECT_NE(tools.DetailsText(3).find("\nMessage:\n" + stShown + "\n"), std::string::npos)
                << "a whole text that ends with the mark at the limit is not taken for a cut one";
            EXPECT_NE(tools.DetailsText(4).find("\nMessage:\n\xE2\x80\xA6\n"), std::string::npos);
            // Replaces the rows with those of a fresh reading, so that the second pass checks that
            // the knowledge of the cut survives a reload.
            tools.Reload();
        }
    });
}

// The window with the details stays open beside the list. The text widget is looked up once and
// read again after the row has changed, so it has to be filled anew and not replaced.
TEST_F(ViewerTest, DetailsStayOpenAndFollowTheSelection)
{
    const std::string stFile =
        WriteDayFile("day.xml", {{QARN_MSG_CUSTOMER, "first"}, {QARN_MSG_ERROR, "second"}});
    CQuorvelDlg dlg;
    RunModal(dlg, [&](CDialog& d) {
        const DialogControls c(d);
        Load(c, stFile);
        QTableView* pList = c.List(IDC_LIST_MESSAGES);
        pList->setFocus();
        pList->setCurrentIndex(pList->model()->index(0, 0));
        // Were Alt+Enter to press "Load", this path would show a box.
        c.Edit(IDC_EDIT_LOGFILE)->setText(QString::fromStdString(Path("missing.xml")));
        QTest::keyClick(pList, Qt::Key_Return, Qt::AltModifier);
        auto* pText = c.Window()->findChild<QPlainTextEdit*>("QuorvelDetailsText");
        ASSERT_NE(pText, nullptr);
        EXPECT_TRUE(pText->toPlainText().contains("Message:\nfirst\n"));
        EXPECT_TRUE(m_stBoxes.empty()) << "Alt+Enter pressed Load";
        // The key goes to the list, which must still take keys while the details are open; it
        // moves the current row from 0 to 1.
        QTest::keyClick(pList, Qt::Key_Down);
        EXPECT_TRUE(pText->window()->isVisible());
        EXPECT_TRUE(pText->toPlainText().contains("Kind: error\n"));
        EXPECT_TRUE(pText->toPlainText().contains("Message:\nsecond\n"));
    });
}

struct MenuCase;
void PrintTo(const MenuCase& c, std::ostream* pOut);
// One entry of the list's context menu and the exact text that it must leave on the clipboard.
struct MenuCase
{
    const char* name;
    const char* pcAction;     // the entry triggered
    const char* pcClipboard;  // what it copied of the first row
};

class MenuTest : public ViewerTest, public ::testing::WithParamInterface<MenuCase>
{
};

// Opens the menu by a right click on the first row, reads its entries and triggers the one under
// test. The row's message holds a tab, quotes, a comma and a line feed, the characters that the
// copy forms treat differently.
TEST_P(MenuTest, ContextMenuOffersCopyDetailsFindFilterReloadAndFollow)
{
    const std::string stFile = WriteDayFile(
        "day.xml", {{QARN_MSG_CUSTOMER, "first\tsays \"hi\",\nline"}, {QARN_MSG_ERROR, "second"}});
    CQuorvelDlg dlg;
    RunModal(dlg, [&](CDialog& d) {
        const DialogControls c(d);
        Load(c, stFile);
        QTableView* pList = c.List(IDC_LIST_MESSAGES);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(c.Window()));
        pList->scrollToTop();
        // In the viewport's coordinates, which is what an event sent to the viewport has to carry.
        const QPoint point = pList->visualRect(pList->model()->index(0, 1)).center();
        QStringList stActions;
        // The timer fires again and again; this keeps the entries from being collected or
        // triggered twice.
        bool bSeen = false;
        QGuiApplication::clipboard()->clear();
        // The menu runs its own loop: it is found and used from a timer.
        auto* pTimer = new QTimer(c.Window());
        QObject::connect(pTimer, &QTimer::timeout, [&]() {
            auto* pMenu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (pMenu == nullptr || bSeen) {
                return;
            }
            bSeen = true;
            for (QAction* pAction : pMenu->actions()) {
                if (!pAction->isSeparator()) {
                    // The ampersand marks the shortcut letter and is not part of the words shown.
                    stActions << pAction->text().remove('&');
                }
                if (pAction->text().remove('&') == GetParam().pcAction) {
                    // Triggered while the menu is open; the copy has run when the call returns.
                    pAction->trigger();
                }
            }
            // Ends the menu's own loop, and with it the sendEvent() call below that is waiting for
            // it.
            pMenu->close();
        });
        pTimer->start(20);
        QContextMenuEvent event(QContextMenuEvent::Mouse, point,
                                pList->viewport()->mapToGlobal(point));
        // Does not return until the menu is closed, so the timer has to be running already.
        QApplication::sendEvent(pList->viewport(), &event);
        pTimer->stop();
        EXPECT_TRUE(bSeen);
        // The order counts as well as the words; separators were left out above.
        EXPECT_EQ(stActions,
                  QStringList({"Copy", "Copy as CSV", "Copy message", "Details\u2026", "Find\u2026",
                               "Filter\u2026", "Open day\u2026", "Reload", "Follow"}));
        // The right click selected the row under it.
        EXPECT_EQ(CurrentRow(c), 0);
        EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), GetParam().pcClipboard);
    });
}

// The plain message copy keeps the text as it is. The other two wrap it in quotes and double the
// quotes inside, so "hi" becomes ""hi"". They differ in what separates the fields, a tab or a
// comma.
INSTANTIATE_TEST_SUITE_P(
    Entries, MenuTest,
    ::testing::Values(
        MenuCase{"copy_message_keeps_the_raw_text", "Copy message", "first\tsays \"hi\",\nline\n"},
        MenuCase{"copy_quotes_tabs_quotes_and_breaks", "Copy",
                 "customer\t05/03/2004 12:00:00.000\t\"first\tsays \"\"hi\"\",\nline\"\t1\t"
                 "CQarn_Test\tRun\n"},
        MenuCase{"copy_as_csv_quotes_commas_quotes_and_breaks", "Copy as CSV",
                 "customer,05/03/2004 12:00:00.000,\"first\tsays \"\"hi\"\",\nline\",1,"
                 "CQarn_Test,Run\n"}),
    [](const auto& row) { return std::string(row.param.name); });

// Reload and follow ----------------------------------------------------------------------------

TEST_F(ViewerTest, F5ReloadsKeepingTheSelectedRecord)
{
    // The one text of its kind lets the test recognise the record again after its row number has
    // changed.
    std::vector<DayRecord> stRecords;
    for (int i = 0; i < 200; ++i) {
        stRecords.push_back({QARN_MSG_CUSTOMER, i == 150 ? "the chosen one" : "filler"});
    }
    const std::string stFile = WriteDayFile("day.xml", stRecords);
    CQuorvelDlg dlg;
    RunModal(dlg, [&](CDialog& d) {
        const DialogControls c(d);
        Load(c, stFile, false);  // newest first: record 150 is row 49
        QTableView* pList = c.List(IDC_LIST_MESSAGES);
        // Row 49 because 200 records, newest first, put record 150 at 199 - 150.
        pList->setCurrentIndex(pList->model()->index(49, 0));
        pList->scrollTo(pList->model()->index(40, 0), QAbstractItemView::PositionAtTop);
        const int nTop = pList->indexAt(QPoint(1, 1)).row();
        // Ten records more: the chosen one moves down ten rows, and so does the view.
        stRecords.insert(stRecords.end(), 10, DayRecord{QARN_MSG_CUSTOMER, "newer"});
        WriteDayFile("day.xml", stRecords);
        QTest::keyClick(pList, Qt::Key_F5);
        EXPECT_EQ(pList->model()->rowCount(), 210);
        EXPECT_EQ(CurrentRow(c), 59);
        EXPECT_EQ(pList->model()->index(59, 1).data().toString(), "the chosen one");
        EXPECT_TRUE(pList->selectionModel()->isRowSelected(59, QModelIndex()));
        // The top row moves by ten as well, so the user keeps looking at the same records.
        EXPECT_EQ(pList->indexAt(QPoint(1, 1)).row(), nTop + 10);
        EXPECT_EQ(c.Label(IDC_STATIC_LINES)->text(), "210 lines : 0 warnings - 0 errors");
    });
}

// Lets the real log writer append to a file while the dialog follows it. The writer is a shared
// object, so the test sets its directory and name first and takes them back at the end.
TEST_F(ViewerTest, FollowShowsWhatTheWriterAppends)
{
    theLogWriter.SetDirectory(Path("logs").c_str());
    theLogWriter.SetName("app");
    CAppender appender;
    // Gives the file a first record, so that there is something to load before following starts.
    // The last argument fills the "%d" of the template.
    appender.Log("CApp", "Run", QARN_MSG_CUSTOMER, 1, 0);
    // The path is read from the writer only after this call has succeeded.
    ASSERT_EQ(theLogWriter.BuildFilePath(0), 0);
    const std::string stFile = theLogWriter.GetPath();
    ToolsDlg dlg;
    RunModal(dlg, [&](CDialog& d) {
        const DialogControls c(d);
        Load(c, stFile, true);  // oldest first: the newest record is the last row
        ASSERT_EQ(c.List(IDC_LIST_MESSAGES)->model()->rowCount(), 1);
        EXPECT_EQ(c.Window()->windowTitle(), "Quorvel");
        QTableView* pList = c.List(IDC_LIST_MESSAGES);
        pList->setFocus();
        QTest::keyClick(pList, Qt::Key_T, Qt::ControlModifier);
        EXPECT_TRUE(static_cast<ToolsDlg&>(d).m_pTools->IsFollowing());
        // The part after the last slash: the title names the file without its directory.
        const QString stName = QString::fromStdString(stFile).section('/', -1);
        EXPECT_EQ(c.Window()->windowTitle(),
                  QString::fromUtf8("Quorvel \u2014 following ") + stName);
        // 59 more records, numbered 2 to 60, make 60 rows with the first one; the number in the
        // text then equals the row plus one.
        for (int i = 2; i <= 60; ++i) {
            appender.Log("CApp", "Run", QARN_MSG_CUSTOMER, 1, i);
        }
        // Appended records are not shown within the Log() call. The macro keeps handling events
        // and compares again until the count is right or 20 seconds are over.
        QTRY_COMPARE_WITH_TIMEOUT(pList->model()->rowCount(), 60, 20000);
        // Waited for separately, so the test does not depend on the rows and the status line
        // changing in the same step.
        QTRY_COMPARE_WITH_TIMEOUT(c.Label(IDC_STATIC_LINES)->text(),
                                  QString("60 lines : 0 warnings - 0 errors"), 20000);
        EXPECT_EQ(pList->model()->index(59, 1).data().toString(), "appended 60");
        // The view stays at the newest record.
        EXPECT_TRUE(
            pList->viewport()->rect().intersects(pList->visualRect(pList->model()->index(59, 0))));
        EXPECT_TRUE(m_stBoxes.empty());
        // The same key ends the following, and the title goes back to its plain form.
        QTest::keyClick(pList, Qt::Key_T, Qt::ControlModifier);
        EXPECT_EQ(c.Window()->windowTitle(), "Quorvel");
        EXPECT_FALSE(static_cast<ToolsDlg&>(d).m_pTools->IsFollowing());
    });
    // Clears the shared writer, so that a later test does not write into this one's directory.
    theLogWriter.SetDirectory("");
    theLogWriter.SetName("");
}

// File chooser and accessibility ---------------------------------------------------------------

TEST_F(ViewerTest, CtrlOChoosesAFileStartingInTheCurrentFilesDirectoryAndLoadsIt)
{
    // Both files lie in one directory. The old one is never loaded here; its path in the field
    // just tells the chooser where to start.
    const std::string stOld = WriteDayFile("old.xml", {{QARN_MSG_CUSTOMER, "x"}});
    const std::string stNew = WriteDayFile("new.xml", {{QARN_MSG_CUSTOMER, "y"}});
    CQuorvelDlg dlg;
    RunModal(dlg, [&](CDialog& d) {
        const DialogControls c(d);
        ASSERT_TRUE(QTest::qWaitForWindowActive(c.Window()));
        c.Edit(IDC_EDIT_LOGFILE)->setText(QString::fromStdString(stOld));
        QString stStartDir;
        bool bSeen = false;
        // Polls for the chooser, so that a missing one fails rather than hangs.
        auto* pTimer = new QTimer(c.Window());
        QObject::connect(pTimer, &QTimer::timeout, [&]() {
            auto* pChooser = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            // Null while another window, or the dialog itself, is the active modal one. The flag
            // makes the test answer the chooser once.
            if (pChooser == nullptr || bSeen) {
                return;
            }
            bSeen = true;
            // Read before a name is typed, so it is the directory the dialog opened the chooser
            // with.
            stStartDir = pChooser->directory().absolutePath();
            // The object name of the name field in Qt's own file dialog. Should it not be found,
            // the chooser stays open until the ten second timer below closes it.
            auto* pName = pChooser->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            if (pName != nullptr) {
                pName->setText(QString::fromStdString(stNew));
                QTest::keyClick(pName, Qt::Key_Return);
            }
        });
        pTimer->start(20);
        // Closes a chooser that was not answered, so that the key press below returns and the
        // checks can fail.
        QTimer::singleShot(10000, c.Window(), [&]() {
            if (auto* pModal = QApplication::activeModalWidget(); pModal != c.Window()) {
                pModal->close();
            }
        });
        // Returns when the chooser has been closed, since that runs modally within the key press.
        QTest::keyClick(c.Edit(IDC_EDIT_LOGFILE), Qt::Key_O, Qt::ControlModifier);
        pTimer->stop();
        EXPECT_TRUE(bSeen);
        // Path("") ends with a separator, which absolutePath() does not have, so its last
        // character is dropped for the comparison.
        EXPECT_EQ(stStartDir.toStdString(), Path("").substr(0, Path("").size() - 1));
        EXPECT_EQ(c.Edit(IDC_EDIT_LOGFILE)->text().toStdString(), stNew);
        // Loaded at once, with the check boxes' settings.
        ASSERT_EQ(c.List(IDC_LIST_MESSAGES)->model()->rowCount(), 1);
        // The text tells the files apart: "y" is in the new one and "x" in the old one.
        EXPECT_EQ(c.List(IDC_LIST_MESSAGES)->model()->index(0, 1).data().toString(), "y");
        EXPECT_EQ(c.Label(IDC_STATIC_LINES)->text(), "1 lines : 0 warnings - 0 errors");
    });
}

namespace {

// The accessible text eText of a widget, as assistive technology asks for it.
QString AccessibleText(QWidget* pWidget, QAccessible::Text eText)
{
    // The interface belongs to Qt and is not deleted here. A widget without one gives a text that
    // makes the failure readable.
    QAccessibleInterface* pInterface = QAccessible::queryAccessibleInterface(pWidget);
    return pInterface != nullptr ? pInterface->text(eText) : QStringLiteral("<no interface>");
}

}  // namespace

// Each name is checked twice, as the widget's property and as the accessibility interface reports
// it, because the second is what a screen reader gets.
TEST_F(ViewerTest, FieldListAndRowsHaveAccessibleTexts)
{
    const std::string stFile = WriteDayFile(
        "day.xml", {{QARN_MSG_WARNING, "Disk almost full"}, {QARN_MSG_INFO + 2, "ok"}});
    CQuorvelDlg dlg;
    RunModal(dlg, [&](CDialog& d) {
        const DialogControls c(d);
        Load(c, stFile);
        EXPECT_EQ(c.Edit(IDC_EDIT_LOGFILE)->accessibleName(), "Log file path");
        EXPECT_EQ(AccessibleText(c.Edit(IDC_EDIT_LOGFILE), QAccessible::Name), "Log file path");
        EXPECT_EQ(c.List(IDC_LIST_MESSAGES)->accessibleName(), "Messages");
        EXPECT_EQ(AccessibleText(c.List(IDC_LIST_MESSAGES), QAccessible::Name), "Messages");
        const QAbstractItemModel* pModel = c.List(IDC_LIST_MESSAGES)->model();
        // Column 0 speaks for the whole row: the kind, which the list's texts in columns 0 and 1
        // do not give, then the time and the message.
        EXPECT_EQ(pModel->index(0, 0).data(Qt::AccessibleTextRole).toString(),
                  "warning, 05/03/2004 12:00:00.000, Disk almost full");
        EXPECT_EQ(pModel->index(1, 0).data(Qt::AccessibleTextRole).toString(),
                  "info level 2, 05/03/2004 12:00:01.001, ok");
        // The check boxes need no separate name; what is written beside them is what is read out.
        for (const int nId :
             {IDC_CHECK_CUSTOMER, IDC_CHECK_ERROR, IDC_CHECK_WARNING, IDC_CHECK_INFO}) {
            EXPECT_EQ(AccessibleText(c.Check(nId), QAccessible::Name), c.Check(nId)->text());
        }
    });
}

// Two loads with different counts show that the name follows the text and is not one set once.
TEST_F(ViewerTest, StatusLineReadsAsItsText)
{
    const std::string stOne = WriteDayFile("one.xml", {{QARN_MSG_WARNING, "a"}});
    const std::string stTwo =
        WriteDayFile("two.xml", {{QARN_MSG_ERROR, "a"}, {QARN_MSG_ERROR, "b"}});
    CQuorvelDlg dlg;
    RunModal(dlg, [&](CDialog& d) {
        const DialogControls c(d);
        QLabel* pStatus = c.Label(IDC_STATIC_LINES);
        // No name of its own: the label's text is its name, and Qt tells of each change.
        EXPECT_EQ(pStatus->accessibleName(), "");
        Load(c, stOne);
        EXPECT_EQ(AccessibleText(pStatus, QAccessible::Name), "1 lines : 1 warnings - 0 errors");
        Load(c, stTwo);
        EXPECT_EQ(AccessibleText(pStatus, QAccessible::Name), "2 lines : 0 warnings - 2 errors");
    });
}

// A combo box has a name and a value. The name has to stay the label's words when the choice
// changes, and the choice has to appear as the value; otherwise a listener would hear "3" and not
// learn what it sets.
TEST_F(ViewerTest, ListsAreNamedByTheirLabelsNotTheirChoice)
{
    const std::string stFile = WriteDayFile("day.xml", {{QARN_MSG_CUSTOMER, "a"}});
    CQuorvelDlg dlg;
    RunModal(dlg, [&](CDialog& d) {
        const DialogControls c(d);
        QComboBox* pLevel = c.Combo(IDC_COMBO_INFOLEVEL);
        EXPECT_EQ(pLevel->accessibleName(), "Info level");
        EXPECT_EQ(AccessibleText(pLevel, QAccessible::Name), "Info level");
        EXPECT_EQ(AccessibleText(pLevel, QAccessible::Value), "0");
        c.Click(IDC_CHECK_INFO);
        // Index 3 is the entry "3", as the levels are listed from 0.
        pLevel->setCurrentIndex(3);
        EXPECT_EQ(AccessibleText(pLevel, QAccessible::Name), "Info level");
        EXPECT_EQ(AccessibleText(pLevel, QAccessible::Value), "3");
        EXPECT_EQ(QAccessible::queryAccessibleInterface(pLevel)->role(), QAccessible::ComboBox);
        Load(c, stFile);
        // Opens the find bar first, as the scope choice is part of it.
        QTest::keyClick(c.List(IDC_LIST_MESSAGES), Qt::Key_F, Qt::ControlModifier);
        auto* pScope = c.Window()->findChild<QComboBox*>(QStringLiteral("QuorvelFindScope"));
        ASSERT_NE(pScope, nullptr);
        EXPECT_EQ(AccessibleText(pScope, QAccessible::Name), "Where to find");
        EXPECT_EQ(AccessibleText(pScope, QAccessible::Value), "Whole row");
    });
}

// Opens the details through the tools directly and checks the window that assistive technology
// meets: its role, its name and that it does not block the dialog.
TEST_F(ViewerTest, DetailsAreADialog)
{
    const std::string stFile = WriteDayFile("day.xml", {{QARN_MSG_CUSTOMER, "a"}});
    ToolsDlg dlg;
    RunModal(dlg, [&](CDialog& d) {
        const DialogControls c(d);
        Load(c, stFile);
        // The details show the current row, so one has to be set first.
        c.List(IDC_LIST_MESSAGES)->setCurrentIndex(c.List(IDC_LIST_MESSAGES)->model()->index(0, 0));
        static_cast<ToolsDlg&>(d).m_pTools->ShowDetails();
        auto* pDetails = c.Window()->findChild<QDialog*>(QStringLiteral("QuorvelDetails"));
        ASSERT_NE(pDetails, nullptr);
        EXPECT_TRUE(pDetails->isVisible());
        EXPECT_FALSE(pDetails->isModal());
        QAccessibleInterface* pInterface = QAccessible::queryAccessibleInterface(pDetails);
        ASSERT_NE(pInterface, nullptr);
        EXPECT_EQ(pInterface->role(), QAccessible::Dialog);
        EXPECT_EQ(pInterface->text(QAccessible::Name), "Record details");
        // Escape closes the details, not the window.
        QTest::keyClick(pDetails->findChild<QPlainTextEdit*>(), Qt::Key_Escape);
        EXPECT_FALSE(pDetails->isVisible());
        EXPECT_TRUE(c.Window()->isVisible());
    });
}

// The command line without a display -----------------------------------------------------------

struct OptionCase;
void PrintTo(const OptionCase& c, std::ostream* pOut);
// A command line argument and the first line that the program has to answer with.
struct OptionCase
{
    const char* name;
    const char* pcArgument;
    const char* pcFirstLine;
};

// Needs neither dialog nor log files, so it does without the viewer's fixture and can use
// TestWithParam.
class OptionTest : public ::testing::TestWithParam<OptionCase>
{
};

// Runs the built program as a process of its own and reads what it prints. Status 0 shows that it
// never tried to start the display platform.
TEST_P(OptionTest, AnswersOnTheTerminalWithoutADisplay)
{
    // A platform that cannot start here: the answer must come before the widget application.
    const std::string stCommand =
        std::string("env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb ") + QUORVEL_PROGRAM +
        " " + GetParam().pcArgument + " 2>&1";
    // The deleter closes the pipe if an assertion leaves the test early; pclose() also waits for
    // the child to end.
    std::unique_ptr<FILE, int (*)(FILE*)> pPipe(popen(stCommand.c_str(), "r"), &pclose);
    ASSERT_NE(pPipe, nullptr);
    std::string stOutput;
    char pcBuffer[512];
    // fgets() gives at most 511 characters at a time. Longer lines arrive in pieces and are joined
    // by appending.
    while (std::fgets(pcBuffer, sizeof pcBuffer, pPipe.get()) != nullptr) {
        stOutput += pcBuffer;
    }
    // release() hands the pipe over, so that the deleter does not close it a second time; the
    // explicit call is needed for the exit status.
    const int nStatus = pclose(pPipe.release());
    EXPECT_EQ(nStatus, 0) << stOutput;
    // Without a line feed find() gives npos and the whole output is compared. Error output is
    // merged in by the command, so a message printed first would fail here.
    EXPECT_EQ(stOutput.substr(0, stOutput.find('\n')), GetParam().pcFirstLine);
}

// The expected version line is joined by the compiler from two string literals, the second one
// supplied by the build.
INSTANTIATE_TEST_SUITE_P(Options, OptionTest,
                         ::testing::Values(OptionCase{"help", "--help", "Usage: quorvel [FILE]"},
                                           OptionCase{"version", "--version",
                                                      "quorvel " QUORVEL_VERSION}),
                         [](const auto& row) { return std::string(row.param.name); });

// These bodies stand here because they need the complete types. Printing the name alone keeps
// failure messages short.
void PrintTo(const StatusCase& c, std::ostream* pOut) { *pOut << c.name; }
void PrintTo(const FindCase& c, std::ostream* pOut) { *pOut << c.name; }
void PrintTo(const DetailsCase& c, std::ostream* pOut) { *pOut << c.name; }
void PrintTo(const MenuCase& c, std::ostream* pOut) { *pOut << c.name; }
void PrintTo(const KeyCase& c, std::ostream* pOut) { *pOut << c.name; }
void PrintTo(const DamageCase& c, std::ostream* pOut) { *pOut << c.name; }
void PrintTo(const OptionCase& c, std::ostream* pOut) { *pOut << c.name; }
