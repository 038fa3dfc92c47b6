// The bars at the bottom of the list through the real dialog: an open find, filter or go to
// time bar, and the whole day's button, take room below the rows, so that every row can be scrolled
// into view above it, in either order of the rows and after the window is resized; closed, the list
// has the window's layout again.
#include <QApplication>
#include <QFrame>
#include <QHeaderView>
#include <QScrollBar>
#include <QTest>
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "QarnMessageType.h"
#include "QuorvelDlg.h"
#include "QuorvelTools.h"
#include "ViewerFixture.h"

namespace {

class BarsDlg : public CQuorvelDlg
{
public:
    using CQuorvelDlg::m_pTools;
};

CQuorvelTools& Tools(CDialog& d) { return *static_cast<BarsDlg&>(d).m_pTools; }

// The bars a case opens, in that order.
enum EBar
{
    FIND,
    FILTER,
    GO_TO,
    WHOLE_DAY  // shown by the load itself, while the day's other file is there
};

const char* BarName(EBar eBar)
{
    switch (eBar) {
        case FIND:
            return "QuorvelFindBar";
        case FILTER:
            return "QuorvelFilterBar";
        case GO_TO:
            return "QuorvelGoToBar";
        case WHOLE_DAY:
            return "QuorvelWholeDayBar";
    }
    return "";
}

void OpenBar(CQuorvelTools& tools, EBar eBar)
{
    switch (eBar) {
        case FIND:
            tools.ShowFindBar();
            break;
        case FILTER:
            tools.ShowFilterBar();
            break;
        case GO_TO:
            tools.ShowGoToTime();
            break;
        case WHOLE_DAY:
            break;
    }
}

void Load(const DialogControls& c, const std::string& stPath, bool bOlderFirst)
{
    c.Check(IDC_CHECK_CUSTOMER)->setChecked(false);
    c.Check(IDC_CHECK_OLDERFIRST)->setChecked(bOlderFirst);
    c.Edit(IDC_EDIT_LOGFILE)->setText(QString::fromStdString(stPath));
    c.Button(IDC_LOAD)->click();
}

// The open bars of the window.
std::vector<QFrame*> OpenBars(const DialogControls& c)
{
    std::vector<QFrame*> stBars;
    for (const EBar eBar : {FIND, FILTER, GO_TO, WHOLE_DAY}) {
        auto* pBar = c.Window()->findChild<QFrame*>(QString::fromLatin1(BarName(eBar)));
        if (pBar != nullptr && pBar->isVisible()) {
            stBars.push_back(pBar);
        }
    }
    return stBars;
}

// Whether view row nViewRow lies wholly in the list's viewport and clear of every open bar.
::testing::AssertionResult RowIsClear(const DialogControls& c, int nViewRow)
{
    QTableView* pList = c.List(IDC_LIST_MESSAGES);
    // The whole row, across the viewport: a bar at the right covers a row as well.
    const QRect rCell = pList->visualRect(pList->model()->index(nViewRow, 0));
    const QRect rRow(0, rCell.top(), pList->viewport()->width(), rCell.height());
    if (rRow.isEmpty() || !pList->viewport()->rect().contains(rRow)) {
        return ::testing::AssertionFailure()
               << "row " << nViewRow << " at y " << rRow.top() << ".." << rRow.bottom()
               << " is not wholly in the viewport of height " << pList->viewport()->height();
    }
    const QRect rInWindow(pList->viewport()->mapTo(c.Window(), rRow.topLeft()), rRow.size());
    for (QFrame* pBar : OpenBars(c)) {
        if (pBar->geometry().intersects(rInWindow)) {
            return ::testing::AssertionFailure()
                   << pBar->objectName().toStdString() << " covers row " << nViewRow;
        }
    }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult LastRowIsClearAtTheEnd(const DialogControls& c)
{
    QTableView* pList = c.List(IDC_LIST_MESSAGES);
    QCoreApplication::processEvents();
    pList->scrollToBottom();
    QCoreApplication::processEvents();
    if (pList->verticalScrollBar()->value() != pList->verticalScrollBar()->maximum()) {
        return ::testing::AssertionFailure() << "the list is not at its end";
    }
    return RowIsClear(c, pList->model()->rowCount() - 1);
}

// The list where the window's layout puts it: 10 pixels from the sides, 70 from the top, 20
// from the bottom.
void ExpectWindowLayout(const DialogControls& c)
{
    const QRect rClient = c.Window()->rect();
    EXPECT_EQ(c.List(IDC_LIST_MESSAGES)->geometry(),
              QRect(10, 70, rClient.width() - 20, rClient.height() - 90));
}

struct BarsCase
{
    const char* name;
    std::vector<EBar> stBars;
    bool bOlderFirst;
};

class BarsTest : public ViewerTest, public ::testing::WithParamInterface<BarsCase>
{
};

TEST_P(BarsTest, TheLastRowScrollsIntoViewAboveTheOpenBars)
{
    const BarsCase& bc = GetParam();
    std::vector<DayRecord> stRecords;
    for (int i = 0; i < 120; ++i) {
        stRecords.push_back({QARN_MSG_ERROR, "record"});
    }
    // A day file; its debug partner only where the case shows the whole day's button.
    const std::string stFile = WriteDayFile("bars-05.xml", stRecords);
    const bool bWholeDay =
        std::find(bc.stBars.begin(), bc.stBars.end(), WHOLE_DAY) != bc.stBars.end();
    const std::string stPartner =
        bWholeDay ? WriteDayFile("bars-05-d.xml", {{QARN_MSG_ERROR, "debug"}}) : std::string();
    BarsDlg dlg;
    RunModal(dlg, [&](CDialog& d) {
        const DialogControls c(d);
        Load(c, stFile, bc.bOlderFirst);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(c.Window()));
        QTableView* pList = c.List(IDC_LIST_MESSAGES);
        ASSERT_EQ(pList->model()->rowCount(), 120);
        if (!bWholeDay) {
            ExpectWindowLayout(c);
        }
        for (const EBar eBar : bc.stBars) {
            OpenBar(Tools(d), eBar);
        }
        ASSERT_EQ(OpenBars(c).size(), bc.stBars.size());
        EXPECT_TRUE(LastRowIsClearAtTheEnd(c));
        // Each bar lies below the rows, inside the list's old place.
        for (QFrame* pBar : OpenBars(c)) {
            EXPECT_GT(pBar->geometry().top(), pList->geometry().bottom())
                << pBar->objectName().toStdString();
            EXPECT_LE(pBar->geometry().bottom(), c.Window()->height() - 20)
                << pBar->objectName().toStdString();
        }

        for (const QSize size : {QSize(c.Window()->width() + 150, c.Window()->height() + 120),
                                 QSize(c.Window()->width(), 400)}) {
            c.Window()->resize(size);
            QCoreApplication::processEvents();
            EXPECT_TRUE(LastRowIsClearAtTheEnd(c)) << size.width() << " x " << size.height();
        }

        // Closed, the list has the whole of its place again.
        for (const char* pcEdit : {"QuorvelFindText", "QuorvelFilterText", "QuorvelGoToText"}) {
            auto* pEdit = c.Window()->findChild<QLineEdit*>(QString::fromLatin1(pcEdit));
            if (pEdit != nullptr && pEdit->isVisible()) {
                QTest::keyClick(pEdit, Qt::Key_Escape);
            }
        }
        if (bWholeDay) {
            // The button goes when the day's other file does.
            ASSERT_TRUE(std::filesystem::remove(stPartner));
            c.Button(IDC_LOAD)->click();
        }
        QCoreApplication::processEvents();
        EXPECT_TRUE(OpenBars(c).empty());
        ExpectWindowLayout(c);
    });
}

INSTANTIATE_TEST_SUITE_P(OpenBars, BarsTest,
                         ::testing::Values(BarsCase{"find_newest_first", {FIND}, false},
                                           BarsCase{"find_oldest_first", {FIND}, true},
                                           BarsCase{"filter_newest_first", {FILTER}, false},
                                           BarsCase{"go_to_oldest_first", {GO_TO}, true},
                                           BarsCase{"find_then_filter", {FIND, FILTER}, false},
                                           BarsCase{"filter_then_find", {FILTER, FIND}, true},
                                           BarsCase{"all_three", {GO_TO, FILTER, FIND}, false},
                                           BarsCase{"whole_day", {WHOLE_DAY}, false},
                                           BarsCase{
                                               "whole_day_then_find", {WHOLE_DAY, FIND}, true}),
                         [](const auto& row) { return std::string(row.param.name); });

TEST_F(ViewerTest, TheFindBarLeavesTheMatchInTheLastRowUncovered)
{
    for (const bool bOlderFirst : {false, true}) {
        SCOPED_TRACE(bOlderFirst ? "oldest first" : "newest first");
        std::vector<DayRecord> stRecords;
        for (int i = 0; i < 150; ++i) {
            // The one match is the last row in either order.
            const bool bLast = bOlderFirst ? i == 149 : i == 0;
            stRecords.push_back({QARN_MSG_ERROR, bLast ? "needle" : "hay"});
        }
        const std::string stFile = WriteDayFile("day.xml", stRecords);
        BarsDlg dlg;
        RunModal(dlg, [&](CDialog& d) {
            const DialogControls c(d);
            Load(c, stFile, bOlderFirst);
            ASSERT_TRUE(QTest::qWaitForWindowExposed(c.Window()));
            QTableView* pList = c.List(IDC_LIST_MESSAGES);
            Tools(d).ShowFilterBar();
            Tools(d).ShowFindBar();
            c.Window()->findChild<QLineEdit*>(QStringLiteral("QuorvelFindText"))->setText("needle");
            ASSERT_EQ(Tools(d).FindNext(true), 149);
            QCoreApplication::processEvents();
            ASSERT_EQ(pList->currentIndex().row(), 149);
            EXPECT_TRUE(RowIsClear(c, 149));
            // Still so in a lower window, the match gone to again.
            c.Window()->resize(c.Window()->width(), 300);
            QCoreApplication::processEvents();
            ASSERT_GE(Tools(d).FindNext(true), 0);
            QCoreApplication::processEvents();
            EXPECT_TRUE(RowIsClear(c, 149));
        });
    }
}

}  // namespace
