// The filter bar through the real dialog: conditions of every kind against fixture rows, an
// invalid pattern, the pause after typing, find and copy on the shown rows, reload, and the
// dialog without its bars.
#include <QAbstractButton>
#include <QAbstractProxyModel>
#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QTest>
#include <QToolButton>
#include <string>
#include <vector>

#include "QarnMessageType.h"
#include "QuorvelDlg.h"
#include "QuorvelTools.h"
#include "ViewerFixture.h"

namespace {

// The dialog with its tools, list and status line within the test's reach.
class FilterDlg : public CQuorvelDlg
{
public:
    using CQuorvelDlg::m_listMessages;
    using CQuorvelDlg::m_pTools;
};

// A dialog without tools: no keys, menu or bars of its own.
class BareDlg : public CQuorvelDlg
{
protected:
    std::unique_ptr<CQuorvelTools> MakeTools() override { return nullptr; }
};

// The fields in the order of the bar's list.
enum Field
{
    WHOLE_ROW,
    MESSAGE,
    CLASS,
    METHOD,
    THREAD_ID,
    MESSAGE_ID
};

// One condition as the user enters it.
struct Condition
{
    const char* pcText;
    Field eField = WHOLE_ROW;
    bool bRegex = false;
    bool bMatchCase = false;
    bool bExclude = false;
};

// Rows, oldest first: 0 error "Disk full", 1 info "disk checked", 2 customer "Order shipped",
// 3 warning "DISK gone (sda)", 4 info level 1 "nothing"; every record of thread 42.
std::vector<DayRecord> FilterRecords()
{
    return {{QARN_MSG_ERROR, "Disk full", "CStock", "Count", 7},
            {QARN_MSG_INFO, "disk checked", "CDisk", "Check", 12},
            {QARN_MSG_CUSTOMER, "Order shipped", "COrders", "Ship", 1004},
            {QARN_MSG_WARNING, "DISK gone (sda)", "CStock", "Mount", 70},
            {QARN_MSG_INFO + 1, "nothing", "CNet", "Send", 1000}};
}

template <class T>
T* Child(const DialogControls& c, const char* pcName)
{
    return c.Window()->findChild<T*>(QString::fromLatin1(pcName));
}

// Every record of the file, oldest first.
void LoadAll(const DialogControls& c, const std::string& stPath)
{
    c.Check(IDC_CHECK_CUSTOMER)->setChecked(false);
    c.Check(IDC_CHECK_OLDERFIRST)->setChecked(true);
    c.Edit(IDC_EDIT_LOGFILE)->setText(QString::fromStdString(stPath));
    c.Button(IDC_LOAD)->click();
}

// Ctrl+Shift+F on the list.
void OpenBar(const DialogControls& c)
{
    QTableView* pList = c.List(IDC_LIST_MESSAGES);
    pList->setFocus();
    QTest::keyClick(pList, Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier);
}

void Enter(const DialogControls& c, const Condition& condition)
{
    Child<QComboBox>(c, "QuorvelFilterField")->setCurrentIndex(condition.eField);
    Child<QCheckBox>(c, "QuorvelFilterRegex")->setChecked(condition.bRegex);
    Child<QCheckBox>(c, "QuorvelFilterMatchCase")->setChecked(condition.bMatchCase);
    Child<QComboBox>(c, "QuorvelFilterMode")->setCurrentIndex(condition.bExclude ? 1 : 0);
    Child<QLineEdit>(c, "QuorvelFilterText")->setText(QString::fromUtf8(condition.pcText));
}

// The list rows that the view shows, in its order: the view's model holds only those.
std::vector<int> ShownRows(const DialogControls& c)
{
    QTableView* pList = c.List(IDC_LIST_MESSAGES);
    const auto* pProxy = qobject_cast<const QAbstractProxyModel*>(pList->model());
    std::vector<int> stRows;
    for (int nRow = 0; nRow < pList->model()->rowCount(); ++nRow) {
        EXPECT_FALSE(pList->isRowHidden(nRow)) << nRow;
        const QModelIndex index = pList->model()->index(nRow, 0);
        stRows.push_back(pProxy != nullptr ? pProxy->mapToSource(index).row() : nRow);
    }
    return stRows;
}

// The rows of the list's own model, behind the view's (which holds the shown rows only).
int ListRows(const DialogControls& c)
{
    QAbstractItemModel* pModel = c.List(IDC_LIST_MESSAGES)->model();
    const auto* pProxy = qobject_cast<const QAbstractProxyModel*>(pModel);
    return pProxy != nullptr ? pProxy->sourceModel()->rowCount() : pModel->rowCount();
}

QString CountText(const DialogControls& c)
{
    return Child<QLabel>(c, "QuorvelFilterCount")->text();
}

}  // namespace

struct FilterCase;
void PrintTo(const FilterCase& c, std::ostream* pOut);
struct FilterCase
{
    const char* name;
    // All but the last become chips with "Add" (Enter for the second); the last stays in the
    // text field.
    std::vector<Condition> stConditions;
    std::vector<int> stShown;
};

class FilterTest : public ViewerTest, public ::testing::WithParamInterface<FilterCase>
{
};

TEST_P(FilterTest, ShowsTheRowsThatPassEveryCondition)
{
    const FilterCase& fc = GetParam();
    const std::string stFile = WriteDayFile("day.xml", FilterRecords());
    FilterDlg dlg;
    RunModal(dlg, [&](CDialog& d) {
        const DialogControls c(d);
        LoadAll(c, stFile);
        const QString stStatus = c.Label(IDC_STATIC_LINES)->text();
        OpenBar(c);
        auto* pText = Child<QLineEdit>(c, "QuorvelFilterText");
        ASSERT_NE(pText, nullptr);
        EXPECT_TRUE(pText->isVisible());
        EXPECT_TRUE(pText->hasFocus());
        EXPECT_EQ(pText->parentWidget()->accessibleName(), "Filter bar");
        // Were Enter to press "Load", this path would show a box.
        c.Edit(IDC_EDIT_LOGFILE)->setText(QString::fromStdString(Path("missing.xml")));
        for (std::size_t i = 0; i < fc.stConditions.size(); ++i) {
            Enter(c, fc.stConditions[i]);
            if (i + 1 == fc.stConditions.size()) {
                break;
            }
            if (i % 2 == 0) {
                Child<QToolButton>(c, "QuorvelFilterAdd")->click();
            } else {
                QTest::keyClick(pText, Qt::Key_Return);
            }
            EXPECT_TRUE(pText->text().isEmpty());
        }
        const auto nChips = static_cast<int>(fc.stConditions.size()) - 1;
        EXPECT_EQ(c.Window()->findChildren<QFrame*>("QuorvelFilterChip").size(), nChips);
        const int nShown = static_cast<FilterDlg&>(d).m_pTools->ApplyFilter();
        EXPECT_EQ(ShownRows(c), fc.stShown);
        EXPECT_EQ(nShown, static_cast<int>(fc.stShown.size()));
        EXPECT_EQ(CountText(c), QString("%1 of 5 rows").arg(fc.stShown.size()));
        // The list keeps every loaded row, and the status line speaks of them.
        EXPECT_EQ(static_cast<FilterDlg&>(d).m_listMessages.GetItemCount(), 5);
        EXPECT_EQ(ListRows(c), 5);
        EXPECT_EQ(c.List(IDC_LIST_MESSAGES)->model()->rowCount(),
                  static_cast<int>(fc.stShown.size()));
        // The row header takes the new count of rows at once, each row of the list's height.
        QHeaderView* pRows = c.List(IDC_LIST_MESSAGES)->verticalHeader();
        EXPECT_EQ(pRows->count(), static_cast<int>(fc.stShown.size()));
        EXPECT_EQ(pRows->length(),
                  static_cast<int>(fc.stShown.size()) * pRows->defaultSectionSize());
        EXPECT_EQ(c.Label(IDC_STATIC_LINES)->text(), stStatus);
        EXPECT_TRUE(m_stBoxes.empty()) << "Enter in the filter bar pressed Load";
        // Escape closes the bar and shows every row again; the dialog stays.
        QTest::keyClick(pText, Qt::Key_Escape);
        EXPECT_FALSE(pText->isVisible());
        EXPECT_EQ(ShownRows(c), (std::vector<int>{0, 1, 2, 3, 4}));
        EXPECT_EQ(pRows->count(), 5);
        EXPECT_TRUE(c.Window()->isVisible());
    });
}

INSTANTIATE_TEST_SUITE_P(
    Conditions, FilterTest,
    ::testing::Values(
        FilterCase{"text_any_case", {{"disk"}}, {0, 1, 3}},
        FilterCase{"text_match_case", {{"disk", WHOLE_ROW, false, true}}, {1}},
        FilterCase{"kind_word_in_the_whole_row", {{"warning"}}, {3}},
        FilterCase{"message_leaves_the_class", {{"disk", MESSAGE}}, {0, 1, 3}},
        FilterCase{"class", {{"stock", CLASS}}, {0, 3}},
        FilterCase{"class_not_the_message", {{"CDisk", CLASS}}, {1}},
        FilterCase{"method", {{"ship", METHOD}}, {2}},
        FilterCase{"message_id", {{"100", MESSAGE_ID}}, {2, 4}},
        FilterCase{"thread_id", {{"42", THREAD_ID}}, {0, 1, 2, 3, 4}},
        FilterCase{"thread_id_of_none", {{"43", THREAD_ID}}, {}},
        FilterCase{"regex_any_case", {{"^d", MESSAGE, true}}, {0, 1, 3}},
        FilterCase{"regex_match_case", {{"^D[a-z]", MESSAGE, true, true}}, {0}},
        FilterCase{"regex_special_characters", {{"\\(sd.\\)$", WHOLE_ROW, true}}, {3}},
        FilterCase{"regex_alternatives", {{"full|ship", MESSAGE, true}}, {0, 2}},
        FilterCase{"exclude", {{"disk", WHOLE_ROW, false, false, true}}, {2, 4}},
        FilterCase{"exclude_regex", {{"^[A-Z]+ ", MESSAGE, true, true, true}}, {0, 1, 2, 4}},
        FilterCase{"two_conditions_and", {{"stock", CLASS}, {"gone", MESSAGE}}, {3}},
        FilterCase{
            "include_then_exclude", {{"disk"}, {"full", MESSAGE, false, false, true}}, {1, 3}},
        FilterCase{
            "three_conditions",
            {{"^C", CLASS, true, true}, {"n", METHOD}, {"70", MESSAGE_ID, false, false, true}},
            {0, 4}},
        FilterCase{"nothing_passes", {{"disk"}, {"order"}}, {}}),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(ViewerTest, InvalidPatternIsShownAndFiltersNothing)
{
    const std::string stFile = WriteDayFile("day.xml", FilterRecords());
    FilterDlg dlg;
    RunModal(dlg, [&](CDialog& d) {
        const DialogControls c(d);
        LoadAll(c, stFile);
        OpenBar(c);
        auto& tools = *static_cast<FilterDlg&>(d).m_pTools;
        Enter(c, {"(disk", WHOLE_ROW, true});
        auto* pError = Child<QLabel>(c, "QuorvelFilterError");
        ASSERT_NE(pError, nullptr);
        EXPECT_TRUE(pError->isVisible());
        EXPECT_EQ(pError->text(), "Invalid pattern at 5: missing closing parenthesis");
        EXPECT_EQ(tools.ApplyFilter(), 5);
        EXPECT_EQ(ShownRows(c), (std::vector<int>{0, 1, 2, 3, 4}));
        // "Add" keeps no invalid condition.
        Child<QToolButton>(c, "QuorvelFilterAdd")->click();
        EXPECT_TRUE(c.Window()->findChildren<QFrame*>("QuorvelFilterChip").isEmpty());
        EXPECT_EQ(Child<QLineEdit>(c, "QuorvelFilterText")->text(), "(disk");
        // Beside a valid chip, the invalid text leaves the chip's rows.
        Enter(c, {"stock", CLASS});
        Child<QToolButton>(c, "QuorvelFilterAdd")->click();
        Enter(c, {"gone[", MESSAGE, true});
        EXPECT_EQ(pError->text(),
                  "Invalid pattern at 5: missing terminating ] for character class");
        EXPECT_EQ(tools.ApplyFilter(), 2);
        EXPECT_EQ(ShownRows(c), (std::vector<int>{0, 3}));
        // Corrected, the error goes and the text filters.
        Enter(c, {"gone", MESSAGE, true});
        EXPECT_FALSE(pError->isVisible());
        EXPECT_EQ(tools.ApplyFilter(), 1);
        EXPECT_EQ(ShownRows(c), (std::vector<int>{3}));
    });
}

TEST_F(ViewerTest, FilterWaitsForThePauseAfterTypingAndChipsCanBeRemoved)
{
    const std::string stFile = WriteDayFile("day.xml", FilterRecords());
    FilterDlg dlg;
    RunModal(dlg, [&](CDialog& d) {
        const DialogControls c(d);
        LoadAll(c, stFile);
        OpenBar(c);
        auto* pText = Child<QLineEdit>(c, "QuorvelFilterText");
        QTest::keyClicks(pText, "disk");
        // No key filtered on its own: nothing ran the event loop since the keys.
        EXPECT_EQ(ShownRows(c), (std::vector<int>{0, 1, 2, 3, 4}));
        QTRY_COMPARE_WITH_TIMEOUT(CountText(c), QString("3 of 5 rows"), 10000);
        EXPECT_EQ(ShownRows(c), (std::vector<int>{0, 1, 3}));
        // A chip and a second condition; removing the chip leaves the second one.
        QTest::keyClick(pText, Qt::Key_Return);
        Enter(c, {"stock", CLASS});
        QTRY_COMPARE_WITH_TIMEOUT(CountText(c), QString("2 of 5 rows"), 10000);
        const auto apChips = c.Window()->findChildren<QFrame*>("QuorvelFilterChip");
        ASSERT_EQ(apChips.size(), 1);
        EXPECT_EQ(apChips.front()->findChild<QLabel*>("QuorvelFilterChipText")->text(),
                  "Whole row has \"disk\"");
        auto* pRemove = apChips.front()->findChild<QToolButton*>("QuorvelFilterChipRemove");
        EXPECT_EQ(pRemove->accessibleName(), "Remove the condition Whole row has \"disk\"");
        pRemove->click();
        // Removing filters at once, without waiting for a pause.
        EXPECT_EQ(ShownRows(c), (std::vector<int>{0, 3}));
        EXPECT_EQ(CountText(c), "2 of 5 rows");
        QTRY_VERIFY_WITH_TIMEOUT(c.Window()->findChildren<QFrame*>("QuorvelFilterChip").isEmpty(),
                                 10000);
    });
}

TEST_F(ViewerTest, ManyRowsAreFilteredInSlicesBetweenWhichTheEventLoopRuns)
{
    // More rows than one slice matches before the event loop runs again.
    constexpr int ROWS = 140000;
    std::vector<DayRecord> stRecords;
    for (int i = 0; i < ROWS; ++i) {
        stRecords.push_back({QARN_MSG_CUSTOMER, i % 2 == 1 ? "odd" : "even"});
    }
    const std::string stFile = WriteDayFile("day.xml", stRecords);
    FilterDlg dlg;
    RunModal(dlg, [&](CDialog& d) {
        const DialogControls c(d);
        LoadAll(c, stFile);
        OpenBar(c);
        Enter(c, {"odd", MESSAGE});
        // A box filters at once, but only the first slice before the event loop runs again:
        // the view keeps every row until the last slice is done, then shows the passing ones.
        Child<QCheckBox>(c, "QuorvelFilterMatchCase")->setChecked(true);
        QTableView* pList = c.List(IDC_LIST_MESSAGES);
        EXPECT_EQ(pList->model()->rowCount(), ROWS);
        EXPECT_NE(CountText(c), QString("70000 of 140000 rows"));
        QTRY_COMPARE_WITH_TIMEOUT(CountText(c), QString("70000 of 140000 rows"), 30000);
        EXPECT_EQ(pList->model()->rowCount(), ROWS / 2);
        const std::vector<int> stShown = ShownRows(c);
        ASSERT_EQ(stShown.size(), static_cast<std::size_t>(ROWS / 2));
        EXPECT_EQ(stShown.front(), 1);
        EXPECT_EQ(stShown.back(), ROWS - 1);
        EXPECT_EQ(static_cast<FilterDlg&>(d).m_pTools->ApplyFilter(), ROWS / 2);
    });
}

TEST_F(ViewerTest, FindAndCopyTakeOnlyTheShownRows)
{
    const std::string stFile = WriteDayFile("day.xml", FilterRecords());
    FilterDlg dlg;
    RunModal(dlg, [&](CDialog& d) {
        const DialogControls c(d);
        LoadAll(c, stFile);
        auto& tools = *static_cast<FilterDlg&>(d).m_pTools;
        tools.ShowFindBar();
        Child<QLineEdit>(c, "QuorvelFindText")->setText("o");
        EXPECT_EQ(Child<QLabel>(c, "QuorvelFindCount")->text(), "1 of 5");
        OpenBar(c);
        Enter(c, {"disk", WHOLE_ROW, false, false, true});
        EXPECT_EQ(tools.ApplyFilter(), 2);
        // The find bar counts again among the rows shown: 2 and 4.
        c.List(IDC_LIST_MESSAGES)->selectionModel()->clearCurrentIndex();
        EXPECT_EQ(tools.FindNext(true), 2);
        EXPECT_EQ(tools.FindNext(true), 4);
        EXPECT_EQ(tools.FindNext(true), 2);
        EXPECT_EQ(Child<QLabel>(c, "QuorvelFindCount")->text(), "1 of 2");
        // Ctrl+A selects every row; the copy holds the shown ones.
        QTableView* pList = c.List(IDC_LIST_MESSAGES);
        pList->setFocus();
        QTest::keyClick(pList, Qt::Key_A, Qt::ControlModifier);
        tools.CopyRows(true);
        EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), "Order shipped\nnothing\n");
        // With the bar closed, every row again.
        QTest::keyClick(Child<QLineEdit>(c, "QuorvelFilterText"), Qt::Key_Escape);
        EXPECT_EQ(Child<QLabel>(c, "QuorvelFindCount")->text(), "3 of 5");
        QTest::keyClick(pList, Qt::Key_A, Qt::ControlModifier);
        tools.CopyRows(true);
        EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(),
                  "Disk full\ndisk checked\nOrder shipped\nDISK gone (sda)\nnothing\n");
    });
}

TEST_F(ViewerTest, ReloadFiltersTheNewRowsWithoutLoadingForTheFilter)
{
    std::vector<DayRecord> stRecords = FilterRecords();
    const std::string stFile = WriteDayFile("day.xml", stRecords);
    FilterDlg dlg;
    RunModal(dlg, [&](CDialog& d) {
        const DialogControls c(d);
        LoadAll(c, stFile);
        OpenBar(c);
        Enter(c, {"disk", MESSAGE});
        auto& tools = *static_cast<FilterDlg&>(d).m_pTools;
        EXPECT_EQ(tools.ApplyFilter(), 3);
        // Changing the file does nothing until a reload: the filter never loads.
        stRecords.push_back({QARN_MSG_ERROR, "disk again"});
        stRecords.push_back({QARN_MSG_ERROR, "other"});
        WriteDayFile("day.xml", stRecords);
        Child<QCheckBox>(c, "QuorvelFilterMatchCase")->setChecked(true);
        Child<QCheckBox>(c, "QuorvelFilterMatchCase")->setChecked(false);
        EXPECT_EQ(tools.ApplyFilter(), 3);
        EXPECT_EQ(ListRows(c), 5);
        QTest::keyClick(c.List(IDC_LIST_MESSAGES), Qt::Key_F5);
        EXPECT_EQ(ListRows(c), 7);
        EXPECT_EQ(ShownRows(c), (std::vector<int>{0, 1, 3, 5}));
        EXPECT_EQ(CountText(c), "4 of 7 rows");
        EXPECT_EQ(c.Label(IDC_STATIC_LINES)->text(), "7 lines : 1 warnings - 3 errors");
    });
}

TEST_F(ViewerTest, FilterBarControlsHaveAccessibleNames)
{
    const std::string stFile = WriteDayFile("day.xml", FilterRecords());
    FilterDlg dlg;
    RunModal(dlg, [&](CDialog& d) {
        const DialogControls c(d);
        LoadAll(c, stFile);
        OpenBar(c);
        Enter(c, {"disk"});
        Child<QToolButton>(c, "QuorvelFilterAdd")->click();
        auto* pBar = Child<QFrame>(c, "QuorvelFilterBar");
        ASSERT_NE(pBar, nullptr);
        int nControls = 0;
        for (QWidget* pWidget : pBar->findChildren<QWidget*>()) {
            if (qobject_cast<QAbstractButton*>(pWidget) != nullptr ||
                qobject_cast<QLineEdit*>(pWidget) != nullptr ||
                qobject_cast<QComboBox*>(pWidget) != nullptr) {
                ++nControls;
                EXPECT_FALSE(pWidget->accessibleName().isEmpty())
                    << pWidget->metaObject()->className() << " "
                    << pWidget->objectName().toStdString();
            }
        }
        // Text, field, case, pattern, mode, add, close, and the chip's remove button.
        EXPECT_GE(nControls, 8);
        EXPECT_EQ(Child<QLabel>(c, "QuorvelFilterCount")->accessibleName(), "Rows shown");
    });
}

TEST_F(ViewerTest, DialogWithoutToolsLoadsAndHasNoBars)
{
    const std::string stFile = WriteDayFile("day.xml", FilterRecords());
    BareDlg dlg;
    RunModal(dlg, [&](CDialog& d) {
        const DialogControls c(d);
        LoadAll(c, stFile);
        EXPECT_EQ(c.List(IDC_LIST_MESSAGES)->model()->rowCount(), 5);
        EXPECT_EQ(c.Label(IDC_STATIC_LINES)->text(), "5 lines : 1 warnings - 1 errors");
        OpenBar(c);
        QTest::keyClick(c.List(IDC_LIST_MESSAGES), Qt::Key_F, Qt::ControlModifier);
        EXPECT_EQ(Child<QFrame>(c, "QuorvelFilterBar"), nullptr);
        EXPECT_EQ(Child<QFrame>(c, "QuorvelFindBar"), nullptr);
        EXPECT_EQ(ShownRows(c), (std::vector<int>{0, 1, 2, 3, 4}));
        // A second load all the same.
        c.Button(IDC_LOAD)->click();
        EXPECT_EQ(c.List(IDC_LIST_MESSAGES)->model()->rowCount(), 5);
    });
}

void PrintTo(const FilterCase& c, std::ostream* pOut) { *pOut << c.name; }
