// The main window's behaviour through its widgets: the level list, resizing, dropped files,
// closing, help, the minimised picture, the icons and the real message box.
#include <QAbstractItemModelTester>
#include <QApplication>
#include <QDropEvent>
#include <QHeaderView>
#include <QMessageBox>
#include <QMimeData>
#include <QPainter>
#include <QTest>
#include <QTimer>
#include <QToolTip>
#include <QUrl>

#include "QarnMfcTesting.h"
#include "Quorvel.h"
#include "QuorvelDlg.h"
#include "ViewerFixture.h"

namespace {

// Drives the real dialog as a user would and checks what its widgets then show. Apart from the
// check of the icon resources, the tests build a CQuorvelDlg and give RunModal a body that runs
// inside the modal loop, so that clicks, keys and drops meet a live window. What is needed after
// the loop is captured by reference and checked once RunModal returns. Message boxes land in
// m_stBoxes unless a test removes the hook. The picture tests compare pixels with the image that
// this helper makes from an icon of theApp.
QImage IconImage(UINT nId) { return QarnIconImage(theApp.LoadIcon(nId)); }

}  // namespace

TEST_F(ViewerTest, InfoEnablesAndDisablesTheLevelList)
{
    CQuorvelDlg dlg;
    RunModal(dlg, [](CDialog& d) {
        const DialogControls c(d);
        QComboBox* pLevels = c.Combo(IDC_COMBO_INFOLEVEL);
        EXPECT_FALSE(pLevels->isEnabled());
        c.Click(IDC_CHECK_INFO);
        EXPECT_TRUE(c.Check(IDC_CHECK_INFO)->isChecked());
        EXPECT_TRUE(pLevels->isEnabled());
        // Index 3 is the entry "3". It is picked while the list is enabled, so that the next two
        // clicks show that disabling does not reset it.
        pLevels->setCurrentIndex(3);
        c.Click(IDC_CHECK_INFO);
        EXPECT_FALSE(pLevels->isEnabled());
        EXPECT_EQ(pLevels->currentIndex(), 3);  // the choice stays
        c.Click(IDC_CHECK_INFO);
        EXPECT_TRUE(pLevels->isEnabled());
        EXPECT_EQ(pLevels->currentText(), "3");
    });
}

TEST_F(ViewerTest, ResizingStretchesOnlyTheList)
{
    CQuorvelDlg dlg;
    RunModal(dlg, [](CDialog& d) {
        const DialogControls c(d);
        // Taken before any resize, as the positions that must not move.
        const QRect rLoad = c.Control(IDC_LOAD)->geometry();
        const QRect rClose = c.Control(IDCANCEL)->geometry();
        const QRect rEdit = c.Control(IDC_EDIT_LOGFILE)->geometry();
        const QRect rStatus = c.Control(IDC_STATIC_LINES)->geometry();
        struct Size
        {
            int w, h;
        };
        for (const Size size : {Size{1400, 900}, Size{1000, 600}}) {
            c.Window()->resize(size.w, size.h);
            // The margins are 10 at the sides, 70 above and 20 below: a window of 1400 x 900 gives
            // a list of 1380 x 810.
            EXPECT_EQ(c.Control(IDC_LIST_MESSAGES)->geometry(),
                      QRect(10, 70, size.w - 20, size.h - 90));
            EXPECT_EQ(c.Control(IDC_LOAD)->geometry(), rLoad);
            EXPECT_EQ(c.Control(IDCANCEL)->geometry(), rClose);
            EXPECT_EQ(c.Control(IDC_EDIT_LOGFILE)->geometry(), rEdit);
            EXPECT_EQ(c.Control(IDC_STATIC_LINES)->geometry(), rStatus);
        }
        // Never smaller than the fixed controls need: the buttons and the status line stay
        // inside the window, with a few rows of the list below them.
        c.Window()->resize(600, 350);
        // Qt holds a resize to the minimum size, so asking for 15 x 80 leaves the window at its
        // smallest.
        c.Window()->resize(15, 80);
        const QSize minimum = c.Window()->size();
        EXPECT_EQ(minimum, c.Window()->minimumSize());
        for (const QRect& r : {rLoad, rClose, rStatus, rEdit}) {
            EXPECT_LE(r.right(), minimum.width()) << r.right();
        }
        EXPECT_LE(minimum.height(), 200);
        EXPECT_EQ(c.Control(IDC_LIST_MESSAGES)->geometry(),
                  QRect(10, 70, minimum.width() - 20, minimum.height() - 90));
        // The list is 90 lower than the window, so this and the limit of 200 above keep the
        // minimum height between 150 and 200.
        EXPECT_GE(c.Control(IDC_LIST_MESSAGES)->height(), 60);
    });
}

TEST_F(ViewerTest, DropOfThreeFilesShowsThemMerged)
{
    // Each file starts its timestamps at record 0, so "one", "two" and "three" tie at 12:00:00.000
    // and "two more" follows at 12:00:01.001. Oldest first, that is one, two, three, two more; the
    // list shows the reverse.
    const std::string stFirst = WriteDayFile("one.xml", {{0x8000, "one"}});
    const std::string stSecond = WriteDayFile("two.xml", {{0x8000, "two"}, {0x8000, "two more"}});
    const std::string stThird = WriteDayFile("three.xml", {{0x8000, "three"}});
    CQuorvelDlg dlg;
    RunModal(dlg, [&](CDialog& d) {
        const DialogControls c(d);
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(QString::fromStdString(stFirst)),
                      QUrl::fromLocalFile(QString::fromStdString(stSecond)),
                      QUrl::fromLocalFile(QString::fromStdString(stThird))});
        // The point is in the window's coordinates, because the events are sent straight to the
        // window instead of coming from a real drag.
        const QPoint point = c.Control(IDC_LIST_MESSAGES)->geometry().center();
        QDragEnterEvent enter(point, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(c.Window(), &enter);
        EXPECT_TRUE(enter.isAccepted());
        QDropEvent drop(QPointF(point), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(c.Window(), &drop);
        EXPECT_TRUE(drop.isAccepted());
        // The field names just the first file, although all three are loaded.
        EXPECT_EQ(c.Edit(IDC_EDIT_LOGFILE)->text().toStdString(), stFirst);
        // Several files load at once, merged; ties go to the file dropped first, newest on top.
        EXPECT_EQ(c.ColumnTexts(IDC_LIST_MESSAGES, 1),
                  (std::vector<std::string>{"two more", "three", "two", "one"}));
        EXPECT_EQ(c.ColumnTexts(IDC_LIST_MESSAGES, 5),
                  (std::vector<std::string>{"two.xml", "three.xml", "two.xml", "one.xml"}));
        EXPECT_EQ(c.Label(IDC_STATIC_LINES)->text(), "4 lines : 0 warnings - 0 errors");
        // "Load" again reloads the same view.
        c.Click(IDC_LOAD);
        // The file named in the field would give 1 row; 4 rows show that the reload takes the
        // whole dropped set.
        EXPECT_EQ(c.List(IDC_LIST_MESSAGES)->model()->rowCount(), 4);
    });
    EXPECT_TRUE(m_stBoxes.empty());
}

TEST_F(ViewerTest, DropOfOneFileTakesItsName)
{
    const std::string stFirst = WriteDayFile("one.xml", {{0x8000, "one"}});
    CQuorvelDlg dlg;
    RunModal(dlg, [&](CDialog& d) {
        const DialogControls c(d);
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(QString::fromStdString(stFirst))});
        const QPoint point = c.Control(IDC_LIST_MESSAGES)->geometry().center();
        QDragEnterEvent enter(point, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(c.Window(), &enter);
        QDropEvent drop(QPointF(point), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(c.Window(), &drop);
        EXPECT_EQ(c.Edit(IDC_EDIT_LOGFILE)->text().toStdString(), stFirst);
        // Dropping one file does not load it.
        EXPECT_EQ(c.List(IDC_LIST_MESSAGES)->model()->rowCount(), 0);
        EXPECT_EQ(c.Label(IDC_STATIC_LINES)->text(), "");
        c.Click(IDC_LOAD);
        EXPECT_EQ(c.ColumnTexts(IDC_LIST_MESSAGES, 1), std::vector<std::string>{"one"});
        // A single file needs no column for its name; the merged view in the test above has it as
        // column 5.
        EXPECT_EQ(c.List(IDC_LIST_MESSAGES)->model()->columnCount(), 5);
    });
    EXPECT_TRUE(m_stBoxes.empty());
}

TEST_F(ViewerTest, DragWithoutFilesIsRefused)
{
    CQuorvelDlg dlg;
    RunModal(dlg, [](CDialog& d) {
        const DialogControls c(d);
        QMimeData data;
        data.setText("just text");
        QDragEnterEvent enter(QPoint(20, 200), Qt::CopyAction, &data, Qt::LeftButton,
                              Qt::NoModifier);
        // Cleared first, so that the flag can be set afterwards only if the window accepts the
        // drag.
        enter.setAccepted(false);
        QCoreApplication::sendEvent(c.Window(), &enter);
        EXPECT_FALSE(enter.isAccepted());
    });
}

// The ways to close the window; each ends DoModal with IDCANCEL through OnCloseButton.
struct CloseCase
{
    // This becomes the end of the test's name, so it must be unique among the cases and use just
    // letters, digits and underscores.
    const char* name;
    std::function<void(const DialogControls&)> close;
};
// GoogleTest finds this function by the argument's type when it prints the parameter; without it a
// failure would show the raw bytes of the struct.
void PrintTo(const CloseCase& row, std::ostream* pStream) { *pStream << row.name; }

class CloseTest : public ViewerTest, public ::testing::WithParamInterface<CloseCase>
{
};

// The hook's own click on Cancel would also end DoModal with IDCANCEL, so the result alone proves
// little. The body therefore records, before that click, whether the window is already gone.
TEST_P(CloseTest, EndsTheDialogWithIdCancel)
{
    CQuorvelDlg dlg;
    // True until the body says otherwise, so a body that never gets that far fails the test.
    bool bOpenAfterClose = true;
    const INT_PTR nResult = RunModal(dlg, [&](CDialog& d) {
        const DialogControls c(d);
        GetParam().close(c);
        bOpenAfterClose = c.Window()->isVisible();
    });
    EXPECT_FALSE(bOpenAfterClose);
    EXPECT_EQ(nResult, IDCANCEL);
}

// The last argument names the instances, for example
// Ways/CloseTest.EndsTheDialogWithIdCancel/close_box.
INSTANTIATE_TEST_SUITE_P(
    Ways, CloseTest,
    ::testing::Values(CloseCase{"close_button", [](const DialogControls& c) { c.Click(IDCANCEL); }},
                      CloseCase{"escape_in_the_path_field",
                                [](const DialogControls& c) {
                                    // The key goes to the child control, so it has to take effect
                                    // on the dialog from there.
                                    QTest::keyClick(c.Edit(IDC_EDIT_LOGFILE), Qt::Key_Escape);
                                }},
                      CloseCase{"escape_on_the_list",
                                [](const DialogControls& c) {
                                    QTest::keyClick(c.List(IDC_LIST_MESSAGES), Qt::Key_Escape);
                                }},
                      CloseCase{"close_box", [](const DialogControls& c) { c.Window()->close(); }},
                      CloseCase{"enter_on_the_close_button",
                                [](const DialogControls& c) {
                                    QTest::keyClick(c.Button(IDCANCEL), Qt::Key_Return);
                                }}),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(ViewerTest, F1GoesToTheApplicationsHelp)
{
    // theApp is shared by the tests, so the count is compared with its earlier value and not with
    // 1.
    const int nBefore = theApp.GetHelpRequestCount();
    CQuorvelDlg dlg;
    RunModal(dlg, [](CDialog& d) {
        const DialogControls c(d);
        QTest::keyClick(c.Edit(IDC_EDIT_LOGFILE), Qt::Key_F1);
        // Help must not close the dialog. This has to be checked inside the body, because the hook
        // closes the window afterwards.
        EXPECT_TRUE(c.Window()->isVisible());
    });
    EXPECT_EQ(theApp.GetHelpRequestCount(), nBefore + 1);
}

TEST_F(ViewerTest, ListShowsTheNineCategoryIcons)
{
    // One record of each display category, oldest first.
    const std::vector<DayRecord> stRecords = {{0x8000, "c0"}, {0x1000, "c1"}, {0x4000, "c2"},
                                              {0x2000, "c3"}, {0x2001, "c4"}, {0x2002, "c5"},
                                              {0x2003, "c6"}, {0x2004, "c7"}, {0x2005, "c8"}};
    const std::string stFile = WriteDayFile("nine.xml", stRecords);
    // Row n, image n and nIcons[n] belong together: row 4 has type 0x2001, image 4 and icon 134.
    // The ids do not simply count up with the images (image 0 is icon 130, image 1 is 129, and 133
    // is skipped), so they are written out.
    const UINT nIcons[] = {130, 129, 131, 132, 134, 135, 136, 137, 138};
    CQuorvelDlg dlg;
    RunModal(dlg, [&](CDialog& d) {
        const DialogControls c(d);
        c.Edit(IDC_EDIT_LOGFILE)->setText(QString::fromStdString(stFile));
        c.Click(IDC_CHECK_CUSTOMER);
        // The newest record is on top by default; with the older first, the row number equals the
        // record's index.
        c.Click(IDC_CHECK_OLDERFIRST);
        c.Click(IDC_LOAD);
        EXPECT_EQ(c.Images(IDC_LIST_MESSAGES), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8}));
        const QAbstractItemModel* pModel = c.List(IDC_LIST_MESSAGES)->model();
        for (int nRow = 0; nRow < 9; ++nRow) {
            const QIcon icon = pModel->index(nRow, 0).data(Qt::DecorationRole).value<QIcon>();
            // A failure leaves only the body; the hook still closes the dialog.
            ASSERT_FALSE(icon.isNull()) << "row " << nRow;
            // QImage counts a different format as a difference, so the pixmap's image is brought
            // to ARGB32 before it is compared.
            const QImage shown =
                icon.pixmap(QSize(16, 16)).toImage().convertToFormat(QImage::Format_ARGB32);
            EXPECT_EQ(shown, IconImage(nIcons[nRow])) << "row " << nRow;
        }
        // Other columns have no picture.
        EXPECT_FALSE(pModel->index(0, 1).data(Qt::DecorationRole).isValid());
    });
}

TEST_F(ViewerTest, CellsThatShowPartOfTheirTextHaveItAsTooltip)
{
    const std::string stFile =
        WriteDayFile("lines.xml", {{0x8000, "first line\nsecond line", "CShop", "Order", 42}});
    CQuorvelDlg dlg;
    RunModal(dlg, [&](CDialog& d) {
        const DialogControls c(d);
        c.Edit(IDC_EDIT_LOGFILE)->setText(QString::fromStdString(stFile));
        c.Click(IDC_LOAD);
        QTableView* pList = c.List(IDC_LIST_MESSAGES);
        const QAbstractItemModel* pModel = pList->model();
        // The file has line breaks around the message and one inside it. The cell drops the outer
        // ones and shows the inner one as a space, while the tooltip below keeps it as a line
        // break.
        EXPECT_EQ(pModel->index(0, 1).data().toString(), "first line second line");
        // visualRect gives viewport coordinates, so the help event goes to the viewport, where it
        // stands in for a resting mouse. An empty string means that no tip came up.
        auto tooltipAt = [&](int nColumn) {
            const QPoint point = pList->visualRect(pModel->index(0, nColumn)).center();
            QHelpEvent help(QEvent::ToolTip, point, pList->viewport()->mapToGlobal(point));
            QCoreApplication::sendEvent(pList->viewport(), &help);
            return QToolTip::isVisible() ? QToolTip::text() : QString();
        };
        // A cell that shows all its text has no tooltip ("42"); the message has two lines;
        // the timestamp does not fit its 150 pixels in a font as wide as this one.
        ASSERT_FALSE(QToolTip::isVisible());
        // This cell is asked first because QToolTip is shared by the whole application: a tip
        // still up from another cell would be taken for this one's.
        EXPECT_EQ(tooltipAt(2), "");
        EXPECT_EQ(tooltipAt(1), "first line\nsecond line");
        const int nTimestampWidth =
            pList->fontMetrics().horizontalAdvance(QString::fromStdString(RecordTimestamp(0)));
        // The width depends on the font at hand, so the tip is expected only if the text and 16
        // more pixels exceed the column. At 150 pixels that means a text wider than 134.
        if (nTimestampWidth + 16 > pList->horizontalHeader()->sectionSize(0)) {
            EXPECT_EQ(tooltipAt(0).toStdString(), RecordTimestamp(0));
        }
        QToolTip::hideText();
    });
}

TEST_F(ViewerTest, IconResourcesAreSixteenPixelPictures)
{
    // 133 is missing from this list because there is no such icon, as the check after the loop
    // confirms.
    for (const UINT nId : {128U, 129U, 130U, 131U, 132U, 134U, 135U, 136U, 137U, 138U}) {
        const QImage image = IconImage(nId);
        EXPECT_EQ(image.size(), QSize(16, 16)) << "icon " << nId;
        EXPECT_TRUE(image.hasAlphaChannel()) << "icon " << nId;
    }
    EXPECT_EQ(theApp.LoadIcon(133), nullptr);
    // The pictures differ from one another.
    EXPECT_NE(IconImage(132), IconImage(134));
    // Without such pairs, a loader that gave one picture for every listed id would pass the checks
    // in the loop.
    EXPECT_NE(IconImage(129), IconImage(131));
}

TEST_F(ViewerTest, MinimisedWindowPaintsTheApplicationIconCentred)
{
    CQuorvelDlg dlg;
    RunModal(dlg, [](CDialog& d) {
        const DialogControls c(d);
        // The icons are compared by handle, so LoadIcon has to give the same one at each call.
        EXPECT_EQ(d.SendMessage(WM_QUERYDRAGICON), reinterpret_cast<LRESULT>(theApp.LoadIcon(128)));
        c.Window()->setWindowState(Qt::WindowMinimized);
        ASSERT_TRUE(c.Window()->isMinimized());
        QImage picture(c.Window()->size(), QImage::Format_ARGB32);
        // A pixel that the window leaves unpainted stays magenta and so fails the comparison.
        picture.fill(Qt::magenta);
        // Only the window's own background is drawn; without DrawChildren the controls do not
        // cover the icon.
        c.Window()->render(&picture, QPoint(), QRegion(), QWidget::DrawWindowBackground);
        // The 16 x 16 icon drawn at the system's icon size, 32 x 32, in the middle.
        const int x = (c.Window()->width() - 32 + 1) / 2;
        const int y = (c.Window()->height() - 32 + 1) / 2;
        // The default scaling does not smooth, so each pixel becomes a block of 2 x 2 and no new
        // half-transparent edges arise.
        const QImage icon = IconImage(128).scaled(32, 32);
        const QColor background = c.Window()->palette().window().color();
        int nCompared = 0;
        for (int j = 0; j < 32; ++j) {
            for (int i = 0; i < 32; ++i) {
                const QColor expected =
                    qAlpha(icon.pixel(i, j)) == 255 ? QColor(icon.pixel(i, j)) : background;
                // A half-transparent pixel would have to be blended to know its colour, so it is
                // passed over; the count after the loops then fails if there was one.
                if (qAlpha(icon.pixel(i, j)) == 255 || qAlpha(icon.pixel(i, j)) == 0) {
                    EXPECT_EQ(QColor(picture.pixel(x + i, y + j)).rgb(), expected.rgb())
                        << i << "," << j;
                    ++nCompared;
                }
            }
        }
        EXPECT_EQ(nCompared, 32 * 32);
        // Outside the icon the background is erased.
        EXPECT_EQ(QColor(picture.pixel(2, 2)).rgb(), background.rgb());
        c.Window()->setWindowState(Qt::WindowNoState);
    });
}

TEST_F(ViewerTest, RealMessageBoxIsModalAndOwnedByTheDialog)
{
    // Without the capture: the box is a real window, modal, with its text, caption and icon.
    QarnSetMessageBoxHook(nullptr);
    // These starting values differ from what the box must give, so a box that never came fails the
    // checks after the loop.
    QString stText;
    QString stTitle;
    QMessageBox::Icon eIcon = QMessageBox::NoIcon;
    bool bModal = false;
    bool bOwned = false;
    CQuorvelDlg dlg;
    RunModal(dlg, [&](CDialog& d) {
        const DialogControls c(d);
        // Queued before the click, because Click does not return while the box is open; the box's
        // own event loop then runs this.
        QTimer::singleShot(0, [&]() {
            // Found among the windows, so that a missing box fails the test, not hangs it.
            for (QWidget* pWidget : QApplication::topLevelWidgets()) {
                auto* pBox = qobject_cast<QMessageBox*>(pWidget);
                if (pBox == nullptr || !pBox->isVisible()) {
                    continue;
                }
                stText = pBox->text();
                stTitle = pBox->windowTitle();
                eIcon = pBox->icon();
                // isModal is the box's own setting, while activeModalWidget shows that it is the
                // window now holding the input.
                bModal = pBox->isModal() && QApplication::activeModalWidget() == pBox;
                bOwned = pBox->parentWidget() == c.Window();
                // This ends the box's loop, so that the Click below can return.
                pBox->button(QMessageBox::Ok)->click();
            }
        });
        c.Click(IDC_LOAD);  // empty path
    });
    EXPECT_EQ(stText, "Error opening log file (error 1000)");
    EXPECT_EQ(stTitle, "Error");
    EXPECT_EQ(eIcon, QMessageBox::Critical);
    EXPECT_TRUE(bModal);
    EXPECT_TRUE(bOwned);
}

namespace {
// Global because Qt's message handler is a plain function pointer and cannot capture anything.
std::vector<QString> g_stModelTesterMessages;
void RecordModelTesterMessage(QtMsgType, const QMessageLogContext& context, const QString& stText)
{
    // The category may be null. Messages of other categories are dropped while this handler is
    // installed, since it does not pass them on.
    if (context.category != nullptr && QString(context.category).startsWith("qt.modeltest")) {
        g_stModelTesterMessages.push_back(stText);
    }
}
}  // namespace

TEST_F(ViewerTest, ListModelPassesTheModelTester)
{
    const std::string stFile = WriteDayFile(
        "five.xml", {{0x8000, "a"}, {0x1000, "b"}, {0x4000, "c"}, {0x2002, "d"}, {0x2005, "e"}});
    g_stModelTesterMessages.clear();
    const QtMessageHandler previous = qInstallMessageHandler(&RecordModelTesterMessage);
    CQuorvelDlg dlg;
    RunModal(dlg, [&](CDialog& d) {
        const DialogControls c(d);
        // The model belongs to the running dialog; the tester lives inside the body and so is gone
        // before the dialog is. In warning mode it reports through Qt's logging, where the handler
        // above collects its failures.
        QAbstractItemModel* pModel = c.List(IDC_LIST_MESSAGES)->model();
        // The tester checks the model now and follows every change: loads, a reload in the
        // other order and a failed load.
        QAbstractItemModelTester tester(pModel,
                                        QAbstractItemModelTester::FailureReportingMode::Warning);
        c.Edit(IDC_EDIT_LOGFILE)->setText(QString::fromStdString(stFile));
        c.Click(IDC_CHECK_CUSTOMER);
        c.Click(IDC_LOAD);
        c.Click(IDC_CHECK_OLDERFIRST);
        c.Click(IDC_LOAD);
        EXPECT_EQ(pModel->rowCount(), 5);
        // With an empty path the load fails and the list is emptied; the error box is answered by
        // the hook from SetUp, so the body does not block.
        c.Edit(IDC_EDIT_LOGFILE)->setText("");
        c.Click(IDC_LOAD);
        EXPECT_EQ(pModel->rowCount(), 0);
    });
    qInstallMessageHandler(previous);
    // The streamed part is evaluated only on failure, when the vector has at least one message, so
    // front() is valid there.
    EXPECT_TRUE(g_stModelTesterMessages.empty()) << g_stModelTesterMessages.front().toStdString();
}
