// Following a day file in the real dialog: only the rows of the records that another process
// adds are inserted, where a load would put them, with the counts of a load; a replaced file is
// loaded whole; a view scrolled away from the newest rows keeps its place.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QPersistentModelIndex>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>
#include <cstdio>
#include <string>
#include <vector>

#include "CQarn_LogClient.h"
#include "CQarn_LogWriter.h"
#include "QarnMessageType.h"
#include "QarnMfcWidgets.h"
#include "QuorvelDlg.h"
#include "QuorvelTools.h"
#include "ViewerFixture.h"

namespace {

// Drives the viewer dialog while day files grow, are replaced or appear, and compares rows,
// counts, selection, scroll place and path field with the expected ones. The tests share one path:
// write files, load them, start following by key, change the files, wait, check. StartFile and
// AppendFromOtherProcess use the writer through the global theLogWriter, which the fixture points
// at a test directory beforehand. The midnight and merged tests write whole files under chosen
// names instead, because there the day in the name decides the outcome. FollowDlg opens m_pTools
// so that the tests can ask whether following is on and sort the list.
class FollowDlg : public CQuorvelDlg
{
public:
    using CQuorvelDlg::m_pTools;
};

// Gives the child process a client whose messages need no message file: whatever the id, the
// template is the same, and the record number passed to Log fills it.
class CFollowedAppender : public CQarn_LogClient
{
public:
    int GetMessageTemplate(int /*nMsgId*/, char* pcMsgTemplate) override
    {
        // The template goes through "%s" so that its own "%d" is copied as text and stays there
        // for the number that is filled in later. snprintf returns the length written, so a
        // positive result is turned into the 0 of success.
        return std::snprintf(pcMsgTemplate, QARN_MSG_SIZE, "%s", "record %d") > 0 ? 0 : 1;
    }
};

// Writes records nFirst to nLast from another process with the writer's own code; every
// third a warning, every fifth an error. True when the process ended well.
bool AppendFromOtherProcess(int nFirst, int nLast)
{
    // The child starts with a copy of the parent's memory, so theLogWriter must have its directory
    // and name before the fork. What the child then changes in that copy does not come back to the
    // parent.
    const pid_t pid = ::fork();
    if (pid < 0) {
        return false;
    }
    if (pid == 0) {
        CFollowedAppender appender;
        for (int i = nFirst; i <= nLast; ++i) {
            // Record 15 carries both bits, as do 30 and 45. It is therefore CountsOf, not this
            // line, that decides under which category such a record is counted.
            const int lType = QARN_MSG_CUSTOMER | (i % 3 == 0 ? QARN_MSG_WARNING : 0) |
                              (i % 5 == 0 ? QARN_MSG_ERROR : 0);
            appender.Log("CFollowed", "Run", lType, 1, i);
        }
        ::_exit(0);
    }
    int nStatus = 0;
    // Waiting here makes the call synchronous: the child has ended before a test looks at the
    // list. WEXITSTATUS has a meaning only after WIFEXITED, so a child killed by a signal gives
    // false by the first test.
    return ::waitpid(pid, &nStatus, 0) == pid && WIFEXITED(nStatus) && WEXITSTATUS(nStatus) == 0;
}

// The status line that records 1 to n give.
QString CountsOf(int n)
{
    int nWarnings = 0;
    int nErrors = 0;
    for (int i = 1; i <= n; ++i) {
        // The display category: the warning bit wins over the error bit.
        if (i % 3 == 0) {
            ++nWarnings;
        } else if (i % 5 == 0) {
            ++nErrors;
        }
    }
    // Worked through for n = 12: 3, 6, 9 and 12 are warnings, 5 and 10 are errors, so the text is
    // "12 lines : 4 warnings - 2 errors". For n = 15 the last record adds a warning and no error.
    return QString("%1 lines : %2 warnings - %3 errors").arg(n).arg(nWarnings).arg(nErrors);
}

struct FollowOrderCase
{
    const char* name;
    bool bOlderFirst;
};

// How the user goes back to the newest rows after some came while the view was elsewhere.
enum class BackBy
{
    // Click, Key and CtrlKey are expected to make the newest row the current one as well;
    // ScrollBack moves only the view, so its case is not checked for a current row.
    Click,       // the button "n new"
    Key,         // End with the newest last, Home with the newest first
    CtrlKey,     // the same with Ctrl
    ScrollBack,  // the scroll bar moved back by hand
    Reload,      // F5: the place stays, the count ends
};

// A day file followed, and a file that appears beside it.
struct MidnightCase
{
    const char* name;
    const char* pcFollowed;
    const char* pcAppearing;
    bool bStale;  // the appearing file is there before, left from last month
    // The expected outcome: true when the path field must change to the appearing file, false when
    // the followed file must stay.
    bool bMoves;
};

// Records with texts "<stem> 1" to "<stem> n".
std::vector<DayRecord> Records(const char* pcStem, int n, std::vector<std::string>& stTexts)
{
    // The texts belong to the caller, because the records are built from pointers into them. The
    // vector must stay alive and unchanged for as long as those pointers are used.
    stTexts.clear();
    for (int i = 1; i <= n; ++i) {
        stTexts.push_back(std::string(pcStem) + " " + std::to_string(i));
    }
    std::vector<DayRecord> stRecords;
    // A second loop, run only once the vector is full: a push_back that reallocates moves the
    // strings, and a short text stored inside its string object moves with it, which would leave
    // earlier pointers dangling.
    for (const std::string& stText : stTexts) {
        stRecords.push_back({QARN_MSG_CUSTOMER, stText.c_str()});
    }
    return stRecords;
}

struct NewRowsCase
{
    const char* name;
    bool bOlderFirst;
    BackBy eBack;
};

}  // namespace

class FollowViewTest : public ViewerTest
{
protected:
    void SetUp() override
    {
        ViewerTest::SetUp();
        // The writer is a global that children copy at the fork, so this has to come before the
        // first AppendFromOtherProcess or StartFile of a test.
        theLogWriter.SetDirectory(Path("logs").c_str());
        theLogWriter.SetName("app");
    }
    void TearDown() override
    {
        // theLogWriter outlives the test, so this test's directory and name are replaced before
        // the base class takes down its own part; otherwise the next test would start with them.
        theLogWriter.SetDirectory("");
        theLogWriter.SetName("");
        ViewerTest::TearDown();
    }

    // The day file that the writer fills, after records 1 to n.
    std::string StartFile(int n)
    {
        // EXPECT and not ASSERT, because a fatal assertion returns without a value and cannot be
        // used in a function that returns a string.
        EXPECT_TRUE(AppendFromOtherProcess(1, n));
        // The child built its path in its own copy of the writer, so the parent has to build it
        // once more before GetPath can return it.
        EXPECT_EQ(theLogWriter.BuildFilePath(0), 0);
        return theLogWriter.GetPath();
    }

    static void Load(const DialogControls& c, const std::string& stPath, bool bOlderFirst)
    {
        // Order and path are set before the click, so that the one load that follows already uses
        // both.
        c.Check(IDC_CHECK_OLDERFIRST)->setChecked(bOlderFirst);
        c.Edit(IDC_EDIT_LOGFILE)->setText(QString::fromStdString(stPath));
        c.Button(IDC_LOAD)->click();
    }

    // Needs a dialog that really is a FollowDlg, since the cast is not checked at run time. A
    // failed assertion here leaves only this helper; the caller goes on.
    static void StartFollowing(const DialogControls& c, CDialog& d)
    {
        QTableView* pList = c.List(IDC_LIST_MESSAGES);
        pList->setFocus();
        QTest::keyClick(pList, Qt::Key_T, Qt::ControlModifier);
        ASSERT_TRUE(static_cast<FollowDlg&>(d).m_pTools->IsFollowing());
    }
};

// Runs every test of this fixture in both orders, as new rows go to opposite ends of the list:
// above the old ones with the newest first, below them with the oldest first.
class FollowOrderTest : public FollowViewTest, public ::testing::WithParamInterface<FollowOrderCase>
{
};

// Tells an insertion from a reload by a persistent index: inserted rows shift it along with its
// record, while a model reset makes it invalid. With the newest first, record 2 goes from row 3 to
// row 10 when seven rows come above it; with the oldest first it stays in row 1.
TEST_P(FollowOrderTest, InsertsOnlyTheNewRowsWhereALoadPutsThemWithTheCounts)
{
    const bool bOlderFirst = GetParam().bOlderFirst;
    const std::string stFile = StartFile(5);
    FollowDlg dlg;
    RunModal(dlg, [&](CDialog& d) {
        const DialogControls c(d);
        Load(c, stFile, bOlderFirst);
        QTableView* pList = c.List(IDC_LIST_MESSAGES);
        ASSERT_EQ(pList->model()->rowCount(), 5);
        // Record 2 chosen: a load would lose the row, an insertion keeps it.
        const int nChosen = bOlderFirst ? 1 : 3;
        pList->setCurrentIndex(pList->model()->index(nChosen, 0));
        const QPersistentModelIndex chosen(pList->model()->index(nChosen, 1));
        StartFollowing(c, d);
        ASSERT_TRUE(AppendFromOtherProcess(6, 12));
        // The waiting macros run the event loop between their tries, so the dialog can notice the
        // change of the file meanwhile. The 20000 milliseconds are a limit, not a delay: the wait
        // ends as soon as the value fits.
        QTRY_COMPARE_WITH_TIMEOUT(pList->model()->rowCount(), 12, 20000);
        // The status line is waited for on its own, so the test does not depend on rows and counts
        // changing in the same step.
        QTRY_COMPARE_WITH_TIMEOUT(c.Label(IDC_STATIC_LINES)->text(), CountsOf(12), 20000);
        for (int nRow = 0; nRow < 12; ++nRow) {
            // With the newest first, row 0 must hold record 12 and row 11 record 1; with the
            // oldest first, row 0 holds record 1.
            const int nRecord = bOlderFirst ? nRow + 1 : 12 - nRow;
            EXPECT_EQ(pList->model()->index(nRow, 1).data().toString(),
                      QString("record %1").arg(nRecord))
                << "row " << nRow;
        }
        ASSERT_TRUE(chosen.isValid()) << "the rows were loaded again, not inserted";
        EXPECT_EQ(chosen.data().toString(), "record 2");
        // The current row and the selection are kept apart in Qt, so both are compared with the
        // place to which the chosen record has moved.
        EXPECT_EQ(pList->currentIndex().row(), chosen.row());
        EXPECT_TRUE(pList->selectionModel()->isRowSelected(chosen.row(), QModelIndex()));
        EXPECT_TRUE(m_stBoxes.empty());
    });
}

// The generator takes the test's name from the case. GoogleTest accepts only letters, digits and
// underscores there, and each name may occur once in a suite.
INSTANTIATE_TEST_SUITE_P(Orders, FollowOrderTest,
                         ::testing::Values(FollowOrderCase{"newest_first", false},
                                           FollowOrderCase{"oldest_first", true}),
                         [](const auto& rInfo) { return std::string(rInfo.param.name); });

// The sort decides the place of a row here, not the load order, so both orders expect the same
// list. Record 2 begins in row 3 of 5, 4, 3, 2, 1 and ends in row 7, since 9, 8, 7 and 6 come in
// above it and 12, 11 and 10 below.
TEST_P(FollowOrderTest, RowsFollowedWhileSortedLandInTheSortAndKeepTheChosenRecord)
{
    const bool bOlderFirst = GetParam().bOlderFirst;
    const std::string stFile = StartFile(5);
    FollowDlg dlg;
    RunModal(dlg, [&](CDialog& d) {
        const DialogControls c(d);
        Load(c, stFile, bOlderFirst);
        QTableView* pList = c.List(IDC_LIST_MESSAGES);
        ASSERT_TRUE(static_cast<FollowDlg&>(d).m_pTools->SortBy(1, true));  // Message, Z to A
        ASSERT_EQ(pList->model()->index(3, 1).data().toString(), "record 2");
        pList->setCurrentIndex(pList->model()->index(3, 0));
        const QPersistentModelIndex chosen(pList->model()->index(3, 1));
        StartFollowing(c, d);
        ASSERT_TRUE(AppendFromOtherProcess(6, 12));
        QTRY_COMPARE_WITH_TIMEOUT(pList->model()->rowCount(), 12, 20000);
        // The row count may reach 12 before the new rows are in their sorted places, so the test
        // also waits for record 9 at the top before it compares the whole list.
        QTRY_COMPARE_WITH_TIMEOUT(pList->model()->index(0, 1).data().toString(),
                                  QString("record 9"), 20000);
        // Sorted as text, not by number: "record 12" compares by its "1" and so falls below
        // "record 2", yet stands above "record 1", of which it is a longer form.
        const QStringList stSorted = {"record 9",  "record 8",  "record 7",  "record 6",
                                      "record 5",  "record 4",  "record 3",  "record 2",
                                      "record 12", "record 11", "record 10", "record 1"};
        for (int nRow = 0; nRow < 12; ++nRow) {
            EXPECT_EQ(pList->model()->index(nRow, 1).data().toString(), stSorted[nRow])
                << "row " << nRow;
        }
        ASSERT_TRUE(chosen.isValid()) << "the view was reset, its selection lost";
        EXPECT_EQ(chosen.data().toString(), "record 2");
        EXPECT_EQ(pList->currentIndex().row(), chosen.row());
        EXPECT_TRUE(pList->selectionModel()->isRowSelected(chosen.row(), QModelIndex()));
    });
}

// The file under the followed path becomes a different and shorter one, so its rows cannot be
// taken as an addition to the four already shown.
TEST_F(FollowViewTest, AReplacedFileIsLoadedWhole)
{
    const std::string stFile = StartFile(4);
    FollowDlg dlg;
    RunModal(dlg, [&](CDialog& d) {
        const DialogControls c(d);
        Load(c, stFile, true);
        QTableView* pList = c.List(IDC_LIST_MESSAGES);
        ASSERT_EQ(pList->model()->rowCount(), 4);
        const QPersistentModelIndex first(pList->model()->index(0, 1));
        StartFollowing(c, d);
        const std::string stOther = WriteDayFile(
            "other.xml",
            {{QARN_MSG_CUSTOMER, "other one"}, {QARN_MSG_CUSTOMER | QARN_MSG_ERROR, "other two"}});
        // rename puts the other file under the followed name in one step, so the dialog never
        // finds the path missing or the file half written.
        ASSERT_EQ(std::rename(stOther.c_str(), stFile.c_str()), 0);
        QTRY_COMPARE_WITH_TIMEOUT(c.Label(IDC_STATIC_LINES)->text(),
                                  QString("2 lines : 0 warnings - 1 errors"), 20000);
        ASSERT_EQ(pList->model()->rowCount(), 2);
        EXPECT_EQ(pList->model()->index(0, 1).data().toString(), "other one");
        EXPECT_EQ(pList->model()->index(1, 1).data().toString(), "other two");
        // An index of an old row that is still valid would mean that the new rows were put beside
        // the old ones or written over them in place.
        EXPECT_FALSE(first.isValid()) << "the old rows stayed";
        EXPECT_TRUE(m_stBoxes.empty());
    });
}

TEST_F(FollowViewTest, AViewScrolledAwayFromTheNewestRowsKeepsItsPlace)
{
    const std::string stFile = StartFile(200);
    FollowDlg dlg;
    RunModal(dlg, [&](CDialog& d) {
        const DialogControls c(d);
        Load(c, stFile, false);  // newest first: new rows come above
        QTableView* pList = c.List(IDC_LIST_MESSAGES);
        ASSERT_EQ(pList->model()->rowCount(), 200);
        // Record 100 is in row 100 when 200 records stand newest first, far enough from both ends
        // for the view to have rows above and below.
        pList->scrollTo(pList->model()->index(100, 0), QAbstractItemView::PositionAtTop);
        const int nTop = pList->indexAt(QPoint(1, 1)).row();
        // In row 0 the view would be at the newest end, where it goes along with new rows, and the
        // check of a kept place would prove nothing.
        ASSERT_GT(nTop, 0);
        const QString stTopText = pList->model()->index(nTop, 1).data().toString();
        StartFollowing(c, d);
        ASSERT_TRUE(AppendFromOtherProcess(201, 212));
        QTRY_COMPARE_WITH_TIMEOUT(pList->model()->rowCount(), 212, 20000);
        // Up to 212 there are 70 multiples of three, and 42 multiples of five of which 14 are
        // warnings too, so 70 warnings and 28 errors are expected.
        QTRY_COMPARE_WITH_TIMEOUT(c.Label(IDC_STATIC_LINES)->text(), CountsOf(212), 20000);
        // The same record at the top of the view, twelve rows further down the list.
        EXPECT_EQ(pList->indexAt(QPoint(1, 1)).row(), nTop + 12);
        EXPECT_EQ(pList->model()->index(nTop + 12, 1).data().toString(), stTopText);
        // Back at the newest end, the view follows the new rows again.
        pList->scrollToTop();
        ASSERT_TRUE(AppendFromOtherProcess(213, 215));
        QTRY_COMPARE_WITH_TIMEOUT(pList->model()->rowCount(), 215, 20000);
        // After the return to the top, three more rows come above, and the view must show the
        // first of them rather than hold on to record 212.
        QTRY_COMPARE_WITH_TIMEOUT(pList->indexAt(QPoint(1, 1)).row(), 0, 20000);
        EXPECT_EQ(pList->model()->index(0, 1).data().toString(), "record 215");
    });
}

class NewRowsTest : public FollowViewTest, public ::testing::WithParamInterface<NewRowsCase>
{
};

// Follows the "n new" button through its life: it appears when rows come in out of view, adds up
// over several additions, and goes away by each of the ways in BackBy. Afterwards one more record
// shows whether counting or following has resumed.
TEST_P(NewRowsTest, RowsAddedAwayFromTheNewestEndAreCountedUntilTheViewGoesBack)
{
    const NewRowsCase& rCase = GetParam();
    const std::string stFile = StartFile(200);
    FollowDlg dlg;
    RunModal(dlg, [&](CDialog& d) {
        const DialogControls c(d);
        Load(c, stFile, rCase.bOlderFirst);
        QTableView* pList = c.List(IDC_LIST_MESSAGES);
        QScrollBar* pBar = pList->verticalScrollBar();
        auto* pNew = c.Window()->findChild<QToolButton*>(QStringLiteral("QuorvelNewRows"));
        ASSERT_NE(pNew, nullptr);
        ASSERT_EQ(pList->model()->rowCount(), 200);
        StartFollowing(c, d);
        // Reads the bar's range at each call instead of keeping it, because the maximum grows with
        // the rows: a value that was the newest end before an addition need not be it afterwards.
        const auto atNewest = [&]() {
            return rCase.bOlderFirst ? pBar->value() == pBar->maximum()
                                     : pBar->value() == pBar->minimum();
        };
        // Away from the newest end: the oldest rows in view.
        if (rCase.bOlderFirst) {
            pList->scrollToTop();
        } else {
            pList->scrollToBottom();
        }
        // Also makes sure that the list is longer than the view. If all rows fitted, minimum and
        // maximum would be equal and both ends would count as the newest.
        ASSERT_FALSE(atNewest());
        // The text is compared instead of the row number, because with the newest first the same
        // record moves down by twelve rows while it stays in place on the screen.
        const QString stTopText = pList->indexAt(QPoint(1, 1)).siblingAtColumn(1).data().toString();
        ASSERT_TRUE(AppendFromOtherProcess(201, 212));
        QTRY_COMPARE_WITH_TIMEOUT(pList->model()->rowCount(), 212, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(pNew->isVisible(), 20000);
        EXPECT_EQ(pNew->text(), "12 new");
        EXPECT_EQ(pList->indexAt(QPoint(1, 1)).siblingAtColumn(1).data().toString(), stTopText)
            << "the view moved";
        ASSERT_TRUE(AppendFromOtherProcess(213, 215));
        QTRY_COMPARE_WITH_TIMEOUT(pList->model()->rowCount(), 215, 20000);
        // The second batch adds to the first, 12 + 3, instead of starting a new count; only going
        // back or reloading ends it.
        QTRY_COMPARE_WITH_TIMEOUT(pNew->text(), QString("15 new"), 20000);
        EXPECT_EQ(pNew->accessibleName(), "15 new rows, go to the newest");
        // The button appears beside the counts while the user reads them, so it must not cover the
        // status line.
        EXPECT_FALSE(pNew->geometry().intersects(c.Label(IDC_STATIC_LINES)->geometry()));
        EXPECT_FALSE(atNewest());

        // The newest is record 215: the last of 215 rows counted from 0 when the oldest come
        // first, otherwise the first.
        const int nNewestRow = rCase.bOlderFirst ? 214 : 0;
        const Qt::Key eKey = rCase.bOlderFirst ? Qt::Key_End : Qt::Key_Home;
        switch (rCase.eBack) {
            case BackBy::Click:
                QTest::mouseClick(pNew, Qt::LeftButton);
                break;
            case BackBy::Key:
                QTest::keyClick(pList, eKey);
                break;
            case BackBy::CtrlKey:
                QTest::keyClick(pList, eKey, Qt::ControlModifier);
                break;
            case BackBy::ScrollBack:
                // Moves the view without a key or a click on a row, so the current row is left
                // where it was.
                pBar->setValue(rCase.bOlderFirst ? pBar->maximum() : pBar->minimum());
                break;
            case BackBy::Reload:
                QTest::keyClick(pList, Qt::Key_F5);
                break;
        }
        // Checked without waiting: the button has to be gone by the time the click, key or scroll
        // has been handled.
        EXPECT_FALSE(pNew->isVisible());
        if (rCase.eBack == BackBy::Reload) {
            // F5 keeps the place: what comes next is counted from nothing.
            EXPECT_FALSE(atNewest());
            ASSERT_TRUE(AppendFromOtherProcess(216, 216));
            QTRY_COMPARE_WITH_TIMEOUT(pList->model()->rowCount(), 216, 20000);
            // Had the reload kept the old count, the button would now say "16 new" instead of "1
            // new".
            QTRY_COMPARE_WITH_TIMEOUT(pNew->text(), QString("1 new"), 20000);
            EXPECT_TRUE(pNew->isVisible());
            return;
        }
        EXPECT_TRUE(atNewest());
        if (rCase.eBack != BackBy::ScrollBack) {
            EXPECT_EQ(pList->currentIndex().row(), nNewestRow);
            EXPECT_EQ(pList->model()->index(nNewestRow, 1).data().toString(), "record 215");
        }
        // At the newest end again, the view follows and counts nothing.
        ASSERT_TRUE(AppendFromOtherProcess(216, 216));
        QTRY_COMPARE_WITH_TIMEOUT(pList->model()->rowCount(), 216, 20000);
        // With the oldest first the added row raises the bar's maximum, so the view has to scroll
        // once more to be at the newest end; hence the wait.
        QTRY_VERIFY_WITH_TIMEOUT(atNewest(), 20000);
        EXPECT_FALSE(pNew->isVisible());
    });
}

// The cases are a choice of pairs, not every order with every way: the reload, for example, is
// tried with the newest first only, and Ctrl with End only.
INSTANTIATE_TEST_SUITE_P(
    Ways, NewRowsTest,
    ::testing::Values(NewRowsCase{"oldest_first_button", true, BackBy::Click},
                      NewRowsCase{"newest_first_button", false, BackBy::Click},
                      NewRowsCase{"oldest_first_end", true, BackBy::Key},
                      NewRowsCase{"newest_first_home", false, BackBy::Key},
                      NewRowsCase{"oldest_first_ctrl_end", true, BackBy::CtrlKey},
                      NewRowsCase{"newest_first_scrolled_back", false, BackBy::ScrollBack},
                      NewRowsCase{"oldest_first_scrolled_back", true, BackBy::ScrollBack},
                      NewRowsCase{"newest_first_f5", false, BackBy::Reload}),
    [](const auto& rInfo) { return std::string(rInfo.param.name); });

// Writes files under fixed names instead of going through the writer, so that the day in a name
// does not depend on the day on which the tests run.
class MidnightTest : public FollowViewTest, public ::testing::WithParamInterface<MidnightCase>
{
protected:
    std::string Write(const char* pcName, const char* pcStem, int n)
    {
        std::vector<std::string> stTexts;
        // Writing a name again with a larger n repeats the earlier texts and adds to them, so it
        // looks like growth: "today" with 3 and then 4 gives the same three records and "today 4".
        // The texts live until the call returns.
        return WriteDayFile(pcName, Records(pcStem, n, stTexts));
    }
};

TEST_P(MidnightTest, FollowingMovesToTheNextDaysFileOnlyWhenTheWriterStartsIt)
{
    const MidnightCase& rCase = GetParam();
    const std::string stFollowed = Write(rCase.pcFollowed, "today", 3);
    if (rCase.bStale) {
        // Left from last month: written long before the followed file.
        const std::string stStale = Write(rCase.pcAppearing, "last month", 5);
        // The first entry is the access time, the second the modification time, in seconds and
        // nanoseconds. Both are set far before the followed file, which was written a moment ago,
        // so the name of the next day is present but its content is old.
        const struct timespec stTimes[2] = {{1000000000, 0}, {1000000000, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, stStale.c_str(), stTimes, 0), 0);
    }
    FollowDlg dlg;
    RunModal(dlg, [&](CDialog& d) {
        const DialogControls c(d);
        Load(c, stFollowed, true);
        QTableView* pList = c.List(IDC_LIST_MESSAGES);
        auto* pNote = c.Window()->findChild<QLabel*>(QStringLiteral("QuorvelFollowNote"));
        ASSERT_NE(pNote, nullptr);
        ASSERT_EQ(pList->model()->rowCount(), 3);
        StartFollowing(c, d);
        const std::string stAppearing = Write(rCase.pcAppearing, "tomorrow", 2);
        if (!rCase.bMoves) {
            // A change of the followed file shows that the other one was seen and left alone.
            Write(rCase.pcFollowed, "today", 4);
            // A wait cannot show that nothing happens, so the order of the two writes matters: the
            // other file is written before the fourth record, and once that row is there the path
            // field is checked for a move.
            QTRY_COMPARE_WITH_TIMEOUT(pList->model()->rowCount(), 4, 20000);
            EXPECT_EQ(c.Edit(IDC_EDIT_LOGFILE)->text().toStdString(), stFollowed);
            EXPECT_EQ(pList->model()->index(3, 1).data().toString(), "today 4");
            EXPECT_FALSE(pNote->isVisible());
            return;
        }
        QTRY_COMPARE_WITH_TIMEOUT(c.Edit(IDC_EDIT_LOGFILE)->text().toStdString(), stAppearing,
                                  20000);
        // Two lines, not five: the new day takes the place of the three rows of the old one and is
        // not added to them.
        QTRY_COMPARE_WITH_TIMEOUT(c.Label(IDC_STATIC_LINES)->text(),
                                  QString("2 lines : 0 warnings - 0 errors"), 20000);
        EXPECT_EQ(c.ColumnTexts(IDC_LIST_MESSAGES, 1),
                  (std::vector<std::string>{"tomorrow 1", "tomorrow 2"}));
        EXPECT_TRUE(pNote->isVisible());
        EXPECT_EQ(
            pNote->accessibleName(),
            QString("Following moved to %1 (a new day)").arg(QString::fromUtf8(rCase.pcAppearing)));
        EXPECT_FALSE(pNote->geometry().intersects(c.Label(IDC_STATIC_LINES)->geometry()));
        EXPECT_TRUE(dlg.m_pTools->IsFollowing());
        EXPECT_TRUE(c.Window()->windowTitle().endsWith(QString::fromUtf8(rCase.pcAppearing)));
        // The new day's file is followed on.
        Write(rCase.pcAppearing, "tomorrow", 3);
        // Following must have gone over to the new file along with the path field; a dialog still
        // watching the old one would stay at two rows.
        QTRY_COMPARE_WITH_TIMEOUT(pList->model()->rowCount(), 3, 20000);
        EXPECT_EQ(pList->model()->index(2, 1).data().toString(), "tomorrow 3");
        // F5 reloads the file shown and takes the note away.
        QTest::keyClick(pList, Qt::Key_F5);
        EXPECT_EQ(c.Edit(IDC_EDIT_LOGFILE)->text().toStdString(), stAppearing);
        EXPECT_EQ(pList->model()->rowCount(), 3);
        EXPECT_FALSE(pNote->isVisible());
        EXPECT_TRUE(m_stBoxes.empty());
    });
}

// The cases draw the line for a move: same base name, same "-d" ending and the day number one
// higher. Day 01 counts as the next after 30, but not after 27, with which no month ends. An old
// file under the right name brings about a move only when it is written again.
INSTANTIATE_TEST_SUITE_P(
    Days, MidnightTest,
    ::testing::Values(
        MidnightCase{"next_day_made", "app-05.xml", "app-06.xml", false, true},
        MidnightCase{"last_months_next_day_written_again", "app-05.xml", "app-06.xml", true, true},
        MidnightCase{"month_end_goes_to_the_first", "app-30.xml", "app-01.xml", false, true},
        MidnightCase{"debug_file_goes_to_the_next_debug", "app-05-d.xml", "app-06-d.xml", false,
                     true},
        MidnightCase{"customer_file_of_a_debug_files_next_day", "app-05-d.xml", "app-06.xml", false,
                     false},
        MidnightCase{"day_after_next", "app-05.xml", "app-07.xml", false, false},
        MidnightCase{"day_before", "app-05.xml", "app-04.xml", false, false},
        MidnightCase{"other_base_name", "app-05.xml", "other-06.xml", false, false},
        MidnightCase{"first_is_not_after_the_27th", "app-27.xml", "app-01.xml", false, false}),
    [](const auto& rInfo) { return std::string(rInfo.param.name); });

// The next day's file is written after the followed one here, unlike the stale case, where it is
// far older; a user who opens yesterday on purpose must not be carried off to today. As a plain
// TEST_F on a parameterised fixture, it must not call GetParam.
TEST_F(MidnightTest, ANextDayRunningWhenFollowingStartsDoesNotTakeTheViewAway)
{
    const std::string stFollowed = Write("app-05.xml", "yesterday", 3);
    Write("app-06.xml", "today", 1);
    FollowDlg dlg;
    RunModal(dlg, [&](CDialog& d) {
        const DialogControls c(d);
        Load(c, stFollowed, true);
        QTableView* pList = c.List(IDC_LIST_MESSAGES);
        StartFollowing(c, d);
        // The next day goes on being written; the day chosen stays.
        Write("app-06.xml", "today", 2);
        Write("app-05.xml", "yesterday", 4);
        // A move would show the two records of "today"; four rows can come only from the followed
        // file.
        QTRY_COMPARE_WITH_TIMEOUT(pList->model()->rowCount(), 4, 20000);
        EXPECT_EQ(c.Edit(IDC_EDIT_LOGFILE)->text().toStdString(), stFollowed);
    });
}

// A day view followed (a day file named, merged with its partner), and a file that appears.
struct DayMidnightCase
{
    const char* name;
    const char* pcNamed;      // the day file named in the path field
    const char* pcAppearing;  // written after the followed day's files
    bool bStale;              // the appearing file is there before, left from last month
    const char* pcMovesTo;    // the path field's file afterwards (null: no move)
};
// GoogleTest finds this by the type of its argument and uses it to print a case. Without it, the
// messages would show the bytes of the structure, pointers included.
void PrintTo(const DayMidnightCase& row, std::ostream* pStream) { *pStream << row.name; }

class DayMidnightTest : public FollowViewTest, public ::testing::WithParamInterface<DayMidnightCase>
{
protected:
    // The other file of the day of a day file's name.
    static std::string Partner(const std::string& stName)
    {
        const std::string stDebug = "-d.xml";
        // The length is tested first so that the subtraction cannot wrap round and something is
        // left before the ending. "app-05-d.xml" has 12 characters; without the last 6 it gives
        // "app-05" and then "app-05.xml".
        if (stName.size() > stDebug.size() &&
            stName.compare(stName.size() - stDebug.size(), stDebug.size(), stDebug) == 0) {
            return stName.substr(0, stName.size() - stDebug.size()) + ".xml";
        }
        // Cuts four characters without looking at them, so the name has to end in ".xml":
        // "app-05.xml" becomes "app-05-d.xml".
        return stName.substr(0, stName.size() - 4) + stDebug;
    }
    std::string Write(const char* pcName, const char* pcStem, int n)
    {
        std::vector<std::string> stTexts;
        return WriteDayFile(pcName, Records(pcStem, n, stTexts));
    }
};

// Here a day is a pair of files, and either of them may be the first to appear. The path field
// must then name the file of the same kind as the one named before, even if that one does not
// exist yet: with app-05.xml named and app-06-d.xml appearing, it becomes app-06.xml.
TEST_P(DayMidnightTest, FollowingADayViewMovesToTheNextDaysViewWhenTheWriterStartsIt)
{
    const DayMidnightCase& rCase = GetParam();
    const std::string stNamed = Write(rCase.pcNamed, "today named", 3);
    Write(Partner(rCase.pcNamed).c_str(), "today partner", 2);
    if (rCase.bStale) {
        const std::string stStale = Write(rCase.pcAppearing, "last month", 5);
        const struct timespec stTimes[2] = {{1000000000, 0}, {1000000000, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, stStale.c_str(), stTimes, 0), 0);
    }
    FollowDlg dlg;
    // With true, the one file named stands for its whole day and its partner is merged in; the
    // merged test passes false and lists its files itself.
    dlg.SetLogFiles({stNamed}, true);
    RunModal(dlg, [&](CDialog& d) {
        const DialogControls c(d);
        QTableView* pList = c.List(IDC_LIST_MESSAGES);
        auto* pNote = c.Window()->findChild<QLabel*>(QStringLiteral("QuorvelFollowNote"));
        ASSERT_NE(pNote, nullptr);
        c.Check(IDC_CHECK_OLDERFIRST)->setChecked(true);
        c.Button(IDC_LOAD)->click();  // the day view again, oldest first
        // Three records of the named file and two of its partner.
        ASSERT_EQ(pList->model()->rowCount(), 5);
        // The sixth column tells a merged view from that of a single file; it holds the name of
        // the file from which a row comes.
        ASSERT_EQ(pList->model()->columnCount(), 6);
        StartFollowing(c, d);
        const std::string stAppearing = Write(rCase.pcAppearing, "tomorrow", 2);
        if (rCase.pcMovesTo == nullptr) {
            // A change of the followed day shows that the other file was seen and left alone.
            Write(rCase.pcNamed, "today named", 4);
            // The named file grows from 3 to 4 records and the partner keeps its 2, which makes 6.
            QTRY_COMPARE_WITH_TIMEOUT(pList->model()->rowCount(), 6, 20000);
            EXPECT_EQ(c.Edit(IDC_EDIT_LOGFILE)->text().toStdString(), stNamed);
            EXPECT_FALSE(pNote->isVisible());
            EXPECT_TRUE(m_stBoxes.empty());
            return;
        }
        const std::string stMovesTo = Path(rCase.pcMovesTo);
        QTRY_COMPARE_WITH_TIMEOUT(c.Edit(IDC_EDIT_LOGFILE)->text().toStdString(), stMovesTo, 20000);
        QTRY_COMPARE_WITH_TIMEOUT(c.Label(IDC_STATIC_LINES)->text(),
                                  QString("2 lines : 0 warnings - 0 errors"), 20000);
        EXPECT_EQ(c.ColumnTexts(IDC_LIST_MESSAGES, 1),
                  (std::vector<std::string>{"tomorrow 1", "tomorrow 2"}));
        // The move must keep the kind of view, although at this moment only one file of the new
        // day has been written.
        EXPECT_EQ(pList->model()->columnCount(), 6) << "still a day view";
        EXPECT_TRUE(pNote->isVisible());
        EXPECT_EQ(
            pNote->accessibleName(),
            QString("Following moved to %1 (a new day)").arg(QString::fromUtf8(rCase.pcMovesTo)));
        EXPECT_FALSE(pNote->geometry().intersects(c.Label(IDC_STATIC_LINES)->geometry()));
        EXPECT_TRUE(dlg.m_pTools->IsFollowing());
        EXPECT_TRUE(c.Window()->windowTitle().endsWith(QString::fromUtf8(rCase.pcMovesTo)));
        // The new day is followed on, its other file too once the writer makes it.
        Write(Partner(rCase.pcAppearing).c_str(), "tomorrow other", 1);
        // The partner did not exist when the view moved, so this row shows that its later
        // appearance is noticed too: 2 + 1 records.
        QTRY_COMPARE_WITH_TIMEOUT(pList->model()->rowCount(), 3, 20000);
        EXPECT_EQ(c.Edit(IDC_EDIT_LOGFILE)->text().toStdString(), stMovesTo);
        // F5 reloads the day shown and takes the note away.
        QTest::keyClick(pList, Qt::Key_F5);
        EXPECT_EQ(c.Edit(IDC_EDIT_LOGFILE)->text().toStdString(), stMovesTo);
        EXPECT_EQ(pList->model()->rowCount(), 3);
        EXPECT_FALSE(pNote->isVisible());
        EXPECT_TRUE(m_stBoxes.empty());
    });
}

// Unlike in MidnightTest, a "-d" file may bring about the move of a view named by the other file,
// and the reverse, because both belong to the day.
INSTANTIATE_TEST_SUITE_P(
    Days, DayMidnightTest,
    ::testing::Values(
        DayMidnightCase{"next_debug_file_made", "app-05.xml", "app-06-d.xml", false, "app-06.xml"},
        DayMidnightCase{"next_customer_file_made", "app-05.xml", "app-06.xml", false, "app-06.xml"},
        DayMidnightCase{"named_by_its_debug_file", "app-05-d.xml", "app-06.xml", false,
                        "app-06-d.xml"},
        DayMidnightCase{"month_end_goes_to_the_first", "app-30.xml", "app-01-d.xml", false,
                        "app-01.xml"},
        DayMidnightCase{"last_months_next_day_written_again", "app-05.xml", "app-06-d.xml", true,
                        "app-06.xml"},
        DayMidnightCase{"day_after_next", "app-05.xml", "app-07-d.xml", false, nullptr},
        DayMidnightCase{"other_base_name", "app-05.xml", "other-06.xml", false, nullptr}),
    [](const auto& rInfo) { return std::string(rInfo.param.name); });

// The same rule for a pair of files: a next day that is already running when following starts does
// not draw the day view to itself, even when it is written again.
TEST_F(MidnightTest, ANextDayRunningWhenADayViewStartsFollowingDoesNotTakeItAway)
{
    const std::string stNamed = Write("app-05.xml", "yesterday", 3);
    Write("app-05-d.xml", "yesterday debug", 1);
    Write("app-06-d.xml", "today", 1);
    FollowDlg dlg;
    dlg.SetLogFiles({stNamed}, true);
    RunModal(dlg, [&](CDialog& d) {
        const DialogControls c(d);
        QTableView* pList = c.List(IDC_LIST_MESSAGES);
        c.Button(IDC_LOAD)->click();  // the day view again
        // Three records and one from the debug file; the record of the next day is not part of
        // this day's view.
        ASSERT_EQ(pList->model()->rowCount(), 4);
        StartFollowing(c, d);
        // The next day goes on being written; the day chosen stays.
        Write("app-06-d.xml", "today", 2);
        Write("app-05.xml", "yesterday", 4);
        // The day's own files now hold 4 + 1 records; after a move there would be the two of
        // "today".
        QTRY_COMPARE_WITH_TIMEOUT(pList->model()->rowCount(), 5, 20000);
        EXPECT_EQ(c.Edit(IDC_EDIT_LOGFILE)->text().toStdString(), stNamed);
    });
}

TEST_F(FollowViewTest, AMergedViewFollowsEachOfItsFiles)
{
    // The second file in a directory of its own: only its own watch sees it change.
    ASSERT_EQ(::mkdir(Path("other").c_str(), 0700), 0);
    const std::string stFirst = WriteDayFile(
        "app-05.xml", {{QARN_MSG_CUSTOMER, "first one"}, {QARN_MSG_CUSTOMER, "first two"}});
    // The file names differ as well as the directories, so the last column can tell the two
    // sources apart.
    const std::string stSecond =
        WriteDayFile("other/tool-05.xml", {{QARN_MSG_CUSTOMER | QARN_MSG_ERROR, "second one"}});
    FollowDlg dlg;
    dlg.SetLogFiles({stFirst, stSecond}, false);
    RunModal(dlg, [&](CDialog& d) {
        const DialogControls c(d);
        QTableView* pList = c.List(IDC_LIST_MESSAGES);
        c.Check(IDC_CHECK_OLDERFIRST)->setChecked(true);
        c.Button(IDC_LOAD)->click();  // the merged view again, oldest first
        ASSERT_EQ(pList->model()->rowCount(), 3);
        ASSERT_EQ(pList->model()->columnCount(), 6);
        StartFollowing(c, d);
        WriteDayFile("other/tool-05.xml", {{QARN_MSG_CUSTOMER | QARN_MSG_ERROR, "second one"},
                                           {QARN_MSG_CUSTOMER, "second two"}});
        // The second file grows from one record to two while the first keeps its two.
        QTRY_COMPARE_WITH_TIMEOUT(pList->model()->rowCount(), 4, 20000);
        // Merged by timestamp: each file's records at the seconds of their places.
        EXPECT_EQ(c.ColumnTexts(IDC_LIST_MESSAGES, 1),
                  (std::vector<std::string>{"first one", "second one", "first two", "second two"}));
        // The column shows the bare file name, without the directory "other".
        EXPECT_EQ(
            c.ColumnTexts(IDC_LIST_MESSAGES, 5),
            (std::vector<std::string>{"app-05.xml", "tool-05.xml", "app-05.xml", "tool-05.xml"}));
        EXPECT_EQ(c.Label(IDC_STATIC_LINES)->text(), "4 lines : 0 warnings - 1 errors");
        // And the first file still.
        WriteDayFile("app-05.xml", {{QARN_MSG_CUSTOMER, "first one"},
                                    {QARN_MSG_CUSTOMER, "first two"},
                                    {QARN_MSG_CUSTOMER, "first three"}});
        // The change of the second file must not have ended the watch on the first: its third
        // record brings the list to 3 + 2 rows.
        QTRY_COMPARE_WITH_TIMEOUT(pList->model()->rowCount(), 5, 20000);
        EXPECT_EQ(pList->model()->columnCount(), 6);
        EXPECT_TRUE(m_stBoxes.empty());
    });
}
