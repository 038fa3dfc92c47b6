// Start-up of the viewer through CQuorvelApp::InitInstance: the controls, texts and states of
// a start without a file, and the command-line file loaded at once; and the real program
// started without a display.
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <QApplication>
#include <QFontMetrics>
#include <QHeaderView>
#include <QSettings>
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "QarnMfcTesting.h"
#include "Quorvel.h"
#include "QuorvelDlg.h"
#include "ViewerFixture.h"

namespace {

// The customer records are the first, third and fifth of seven.
const std::vector<DayRecord> MIXED = {
    {0x8000, "first customer message", "CShop", "Order", 11},
    {0x4000, "an error", "CDatabase", "Connect", 12},
    {0x8000, "second customer message", "CShop", "Pay", 13},
    {0x1000, "a warning", "CDisk", "Check", 14},
    {0x8000, "third customer message", "CShop", "Ship", 15},
    {0x2002, "info level 2", "CCache", "Warm", 16},
    {0xC000, "customer error", "CShop", "Refund", 17},
};

}  // namespace

// Each RunApp call starts the application with the given argument list and hands its dialog to the
// callback. Checks on the open dialog therefore stand in the callback, and checks on what is left
// afterwards stand behind the call.
TEST_F(ViewerTest, StartWithoutFileShowsTheInitialState)
{
    // Set inside the callback and checked at the end: if the dialog never came up, the callback's
    // expectations would be skipped and the test would pass without having looked at anything.
    bool bRan = false;
    const BOOL bResult = RunApp({"quorvel"}, [&](CDialog& dlg) {
        bRan = true;
        const DialogControls c(dlg);
        EXPECT_EQ(c.Window()->windowTitle(), "Quorvel");
        EXPECT_TRUE(c.Window()->isModal());
        EXPECT_EQ(QApplication::activeModalWidget(), c.Window());
        EXPECT_EQ(c.Button(IDC_LOAD)->text(), "Load");
        EXPECT_TRUE(c.Button(IDC_LOAD)->isDefault());
        EXPECT_EQ(c.Button(IDCANCEL)->text(), "Close");
        EXPECT_EQ(c.Edit(IDC_EDIT_LOGFILE)->text(), "");
        EXPECT_EQ(c.Label(IDC_STATIC_LINES)->text(), "");

        // The two order-independent facts of a check box, its text and its state, are kept beside
        // its id, so a new box needs one more row here and no new code.
        struct CheckState
        {
            int nId;
            const char* pcText;
            bool bChecked;
        };
        const CheckState stChecks[] = {{IDC_CHECK_CUSTOMER, "Customer", true},
                                       {IDC_CHECK_ERROR, "Error", false},
                                       {IDC_CHECK_WARNING, "Warning", false},
                                       {IDC_CHECK_INFO, "Info", false},
                                       {IDC_CHECK_OLDERFIRST, "Start with older date/time", false}};
        for (const CheckState& check : stChecks) {
            // An ASSERT inside the callback leaves the callback alone; the lines behind RunApp
            // still run. It is needed here because the next two lines call through the pointer.
            ASSERT_NE(c.Check(check.nId), nullptr) << check.pcText;
            EXPECT_EQ(c.Check(check.nId)->text(), check.pcText);
            EXPECT_EQ(c.Check(check.nId)->isChecked(), check.bChecked) << check.pcText;
        }

        QComboBox* pLevels = c.Combo(IDC_COMBO_INFOLEVEL);
        ASSERT_NE(pLevels, nullptr);
        // The count is asserted first, so the loop below reads six items that exist. The items are
        // the digits 0 to 5, each at the index of its own value.
        ASSERT_EQ(pLevels->count(), 6);
        for (int i = 0; i < 6; ++i) {
            EXPECT_EQ(pLevels->itemText(i), QString::number(i));
        }
        EXPECT_EQ(pLevels->currentIndex(), 0);
        EXPECT_EQ(pLevels->currentText(), "0");
        // The level list is expected to be disabled in the same state in which the Info box above
        // is unchecked.
        EXPECT_FALSE(pLevels->isEnabled());
        EXPECT_FALSE(pLevels->isEditable());

        QTableView* pList = c.List(IDC_LIST_MESSAGES);
        ASSERT_NE(pList, nullptr);
        EXPECT_EQ(pList->model()->rowCount(), 0);
        const char* const pcHeadings[] = {"Timestamp", "Message", "Nb", "Class", "Method"};
        const int nWidths[] = {150, 400, 50, 120, 120};
        ASSERT_EQ(pList->model()->columnCount(), 5);
        // Sums the widths of the four fixed columns, 150 + 50 + 120 + 120 = 440. With a viewport
        // of 900 the Message column is then expected at 460; with one of 800 the remainder of 360
        // is too small and it stays at 400.
        int nOthers = 0;
        for (int i = 0; i < 5; ++i) {
            EXPECT_EQ(pList->model()->headerData(i, Qt::Horizontal).toString(), pcHeadings[i]);
            // Column 1 is left out because its width depends on the viewport; it is checked after
            // the loop, once the sum of the others is complete.
            if (i != 1) {
                EXPECT_EQ(pList->horizontalHeader()->sectionSize(i), nWidths[i]) << pcHeadings[i];
                nOthers += nWidths[i];
            }
        }
        // The Message column starts at its width and takes what the list leaves beyond.
        EXPECT_EQ(pList->horizontalHeader()->sectionSize(1),
                  std::max(nWidths[1], pList->viewport()->width() - nOthers));
        // The template asks for single selection; the dialog lets the user select rows to copy.
        EXPECT_EQ(pList->selectionMode(), QAbstractItemView::ExtendedSelection);
        EXPECT_FALSE(pList->isSortingEnabled());
        EXPECT_FALSE(c.Window()->windowIcon().isNull());
    });
    EXPECT_TRUE(bRan);
    // In MFC a FALSE from InitInstance tells the framework to end instead of entering the message
    // loop, which suits an application whose whole life is one modal dialog.
    EXPECT_EQ(bResult, FALSE);
    EXPECT_TRUE(m_stBoxes.empty());
    EXPECT_EQ(theApp.m_pMainWnd, nullptr);  // the dialog is gone with InitInstance
}

TEST_F(ViewerTest, StartPreparesTheFramework)
{
    // The callback is empty because the checks concern the application object, which still holds
    // its registry key after the dialog has closed.
    RunApp({"quorvel"}, [](CDialog&) {});
    EXPECT_TRUE(AfxIsControlContainerEnabled());
    // The registry key is 8-bit text of 43 bytes with 0xE9 for each accented e.
    ASSERT_NE(theApp.m_pszRegistryKey, nullptr);
    EXPECT_EQ(std::strlen(theApp.m_pszRegistryKey), 43U);
    // The literal is split behind the last accented letter on purpose. A hex escape takes as many
    // hex digits as follow, and the next letter, e, is one, so an unsplit \xE9es would be read as
    // a single escape with the value E9E. The letters n and r are no hex digits and need no split.
    EXPECT_STREQ(theApp.m_pszRegistryKey,
                 "Applications locales g\xE9n\xE9r\xE9"
                 "es par AppWizard");
}

TEST_F(ViewerTest, FocusStartsOnLoadAndTabFollowsTheTemplate)
{
    RunApp({"quorvel"}, [](CDialog& dlg) {
        const DialogControls c(dlg);
        // focusWidget gives the child that holds or would receive the focus within its window, so
        // the check does not depend on the window being the active one.
        EXPECT_EQ(c.Window()->focusWidget(), c.Control(IDC_LOAD));
        // Tab order is template order; the disabled level list and the static text are passed.
        const int nOrder[] = {IDC_LOAD,
                              IDCANCEL,
                              IDC_EDIT_LOGFILE,
                              IDC_LIST_MESSAGES,
                              IDC_CHECK_CUSTOMER,
                              IDC_CHECK_ERROR,
                              IDC_CHECK_WARNING,
                              IDC_CHECK_INFO,
                              IDC_COMBO_INFOLEVEL,
                              IDC_CHECK_OLDERFIRST};
        // Load is the first entry of nOrder and was checked as the focus owner above, so the walk
        // starts there and the loop compares from index 1.
        QWidget* pWidget = c.Control(IDC_LOAD);
        for (std::size_t i = 1; i < sizeof(nOrder) / sizeof(nOrder[0]); ++i) {
            pWidget = pWidget->nextInFocusChain();
            // Steps over widgets that take no focus and over those that are not direct children of
            // the dialog, such as inner parts of a list or combo box, which Qt also links into the
            // chain. The test asks for the focus policy and not for the enabled state, so the
            // disabled level list still counts as a stop. Qt's chain is a ring, so the pointer
            // does not become null.
            while (pWidget->focusPolicy() == Qt::NoFocus || pWidget->parentWidget() != c.Window()) {
                pWidget = pWidget->nextInFocusChain();
            }
            EXPECT_EQ(pWidget, c.Control(nOrder[i])) << "tab stop " << i;
        }
        EXPECT_EQ(c.Control(IDC_STATIC_LINES)->focusPolicy(), Qt::NoFocus);
    });
}

TEST_F(ViewerTest, ControlsStandWhereTheTemplatePutsThem)
{
    RunApp({"quorvel"}, [](CDialog& dlg) {
        const DialogControls c(dlg);
        // Base units of the dialog font: average width of the 52 letters, and the height.
        const QFontMetrics metrics(c.Window()->font());
        // The average is rounded to the nearest whole pixel in integer arithmetic: dividing by 26
        // gives twice the average letter width, and adding 1 before halving rounds up. An advance
        // of 312 gives 12, then 13 / 2 = 6; an advance of 338 gives 13, then 14 / 2 = 7 for an
        // average of 6.5.
        const int nBaseX =
            (metrics.horizontalAdvance("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz") /
                 26 +
             1) /
            2;
        const int nBaseY = metrics.height();
        // Converts dialog units to pixels, rounding to the nearest. A horizontal unit is a quarter
        // of the base width and a vertical one an eighth of the base height, hence the divisors 4
        // and 8 in the calls. With a base of 6, 50 horizontal units give (300 + 2) / 4 = 75
        // pixels.
        auto px = [](int nUnits, int nBase, int nDivisor) {
            return (nUnits * nBase + nDivisor / 2) / nDivisor;
        };
        // The font size is checked first since both base units derive from this font; with another
        // font each expected place below would move along with the actual one and hide the
        // difference.
        EXPECT_EQ(c.Window()->font().pointSize(), 8);
        EXPECT_EQ(c.Window()->width(), px(542, nBaseX, 4));
        EXPECT_EQ(c.Window()->height(), px(318, nBaseY, 8));
        struct Place
        {
            int nId;
            // Left, top, width and height in dialog units, not pixels.
            int x, y, cx, cy;
        };
        const Place stPlaces[] = {{IDC_LOAD, 485, 7, 50, 16},
                                  {IDCANCEL, 485, 25, 50, 16},
                                  {IDC_EDIT_LOGFILE, 7, 7, 407, 14},
                                  {IDC_CHECK_CUSTOMER, 7, 25, 46, 10},
                                  {IDC_CHECK_ERROR, 60, 25, 35, 10},
                                  {IDC_CHECK_WARNING, 113, 25, 44, 10},
                                  {IDC_CHECK_INFO, 166, 25, 26, 10},
                                  {IDC_STATIC_LINES, 327, 25, 143, 8},
                                  {IDC_CHECK_OLDERFIRST, 417, 7, 66, 18}};
        for (const Place& place : stPlaces) {
            // Width and height are the distance between two converted edges, not a converted size,
            // since rounding can make these differ. For the log file field with a base of 6, the
            // edges 7 and 414 become 11 and 621, which is 610 pixels, whereas 407 units converted
            // directly would give 611.
            const QRect rExpected(px(place.x, nBaseX, 4), px(place.y, nBaseY, 8),
                                  px(place.x + place.cx, nBaseX, 4) - px(place.x, nBaseX, 4),
                                  px(place.y + place.cy, nBaseY, 8) - px(place.y, nBaseY, 8));
            EXPECT_EQ(c.Control(place.nId)->geometry(), rExpected) << "control " << place.nId;
        }
        // The combo box keeps the template's left, top and width; its height is the font's.
        const QRect rCombo = c.Control(IDC_COMBO_INFOLEVEL)->geometry();
        // Compared apart from the table above because the height of this control does not come
        // from the template; only its corner and its width can be computed from dialog units.
        EXPECT_EQ(rCombo.topLeft(), QPoint(px(195, nBaseX, 4), px(25, nBaseY, 8)));
        EXPECT_EQ(rCombo.width(), px(223, nBaseX, 4) - px(195, nBaseX, 4));
        // The list follows the client area from the start.
        EXPECT_EQ(c.Control(IDC_LIST_MESSAGES)->geometry(),
                  QRect(10, 70, c.Window()->width() - 20, c.Window()->height() - 90));
        // The status text is right-aligned.
        EXPECT_TRUE(c.Label(IDC_STATIC_LINES)->alignment() & Qt::AlignRight);
    });
}

TEST_F(ViewerTest, StartWithFileListsCustomerRecordsNewestFirst)
{
    // The records are written in the order of MIXED, so the index given to RecordTimestamp below
    // is the position of a record in that list.
    const std::string stFile = WriteDayFile("mixed.xml", MIXED);
    bool bRan = false;
    RunApp({"quorvel", stFile}, [&](CDialog& dlg) {
        bRan = true;
        const DialogControls c(dlg);
        EXPECT_EQ(c.Edit(IDC_EDIT_LOGFILE)->text().toStdString(), stFile);
        // Customer only: every record with the customer bit, the newest at the top.
        EXPECT_EQ(c.ColumnTexts(IDC_LIST_MESSAGES, 1),
                  (std::vector<std::string>{"customer error", "third customer message",
                                            "second customer message", "first customer message"}));
        // Positions 6, 4, 2 and 0 prove that the rows are reversed as wholes: the timestamps move
        // together with the messages checked above.
        EXPECT_EQ(c.ColumnTexts(IDC_LIST_MESSAGES, 0),
                  (std::vector<std::string>{RecordTimestamp(6), RecordTimestamp(4),
                                            RecordTimestamp(2), RecordTimestamp(0)}));
        // The top row has type 0xC000, which is 0x8000 and 0x4000 together. The customer bit
        // brings it into the list and the error bit gives it image 2, while the plain customer
        // rows have image 0.
        EXPECT_EQ(c.Images(IDC_LIST_MESSAGES), (std::vector<int>{2, 0, 0, 0}));
        // The numbers count the listed rows and not the file. MIXED also holds a 0x1000 warning
        // and a 0x4000 error without the customer bit; neither is listed, so the warnings stay at
        // 0 and the one error is the customer error.
        EXPECT_EQ(c.Label(IDC_STATIC_LINES)->text(), "4 lines : 0 warnings - 1 errors");
    });
    EXPECT_TRUE(bRan);
    EXPECT_TRUE(m_stBoxes.empty());
}

TEST_F(ViewerTest, StartWithMissingFileShowsTheBoxBeforeTheWindow)
{
    // Path gives a name in the test's own directory and nothing is written there, so opening it
    // must fail.
    const std::string stMissing = Path("missing.xml");
    bool bRan = false;
    RunApp({"quorvel", stMissing}, [&](CDialog& dlg) {
        bRan = true;
        const DialogControls c(dlg);
        // The name stays in the field although loading failed, while the list and the status text
        // remain as in a start without a file.
        EXPECT_EQ(c.Edit(IDC_EDIT_LOGFILE)->text().toStdString(), stMissing);
        EXPECT_EQ(c.List(IDC_LIST_MESSAGES)->model()->rowCount(), 0);
        EXPECT_EQ(c.Label(IDC_STATIC_LINES)->text(), "");
        // The box came during start-up, before the window was shown.
        ASSERT_EQ(m_stBoxes.size(), 1U);
    });
    EXPECT_TRUE(bRan);
    // Asserted again behind the callback: the check inside could only leave the callback, and the
    // lines below index the first box. It also proves that closing the dialog brought no second
    // box.
    ASSERT_EQ(m_stBoxes.size(), 1U);
    EXPECT_EQ(m_stBoxes[0].stText, "Error opening log file (error 1002)");
    EXPECT_EQ(m_stBoxes[0].stCaption, "Error");
    EXPECT_EQ(m_stBoxes[0].nType, MB_OK | MB_ICONERROR);
    EXPECT_FALSE(m_stBoxes[0].bDialogShown);
}

TEST_F(ViewerTest, StartWithSeveralArgumentsShowsTheirFilesMerged)
{
    // A record is given by its type and text here; its other fields take their defaults. Type
    // 0x8000 is needed because the start state lists customer records.
    const std::string stFirst = WriteDayFile("first.xml", {{0x8000, "from the first file"}});
    const std::string stSecond = WriteDayFile("second.xml", {{0x8000, "from the second file"}});
    RunApp({"quorvel", stFirst, stSecond, Path("third.xml")}, [&](CDialog& dlg) {
        const DialogControls c(dlg);
        // The field names the first argument alone, even though rows of the second file are listed
        // too.
        EXPECT_EQ(c.Edit(IDC_EDIT_LOGFILE)->text().toStdString(), stFirst);
        EXPECT_EQ(c.ColumnTexts(IDC_LIST_MESSAGES, 1),
                  (std::vector<std::string>{"from the second file", "from the first file"}));
        // Column index 5 is a sixth column beyond the five of a start without a file. It holds the
        // bare file name without its directory.
        EXPECT_EQ(c.ColumnTexts(IDC_LIST_MESSAGES, 5),
                  (std::vector<std::string>{"second.xml", "first.xml"}));
    });
    // The missing third file is said; the others are shown all the same.
    ASSERT_EQ(m_stBoxes.size(), 1U);
    // rfind with position 0 can match at the very start only, so this is a "starts with" test. The
    // error number behind the prefix is left open.
    EXPECT_EQ(m_stBoxes[0].stText.rfind("Error opening log file (error ", 0), 0U);
    EXPECT_NE(m_stBoxes[0].stDetail.find("third.xml: "), std::string::npos);
}

TEST_F(ViewerTest, StartWithOverlongArgumentKeepsItsFirst259Characters)
{
    // A real file whose path is exactly 259 characters, named by a longer argument.
    std::string stDir = Path("d");
    // The path is built from parts of 31 characters because a single name of such length could
    // exceed what a file system allows for one component. The loop stops between 219 and 249
    // characters when the start was shorter than 219, so behind "/f" there remain 8 to 38
    // characters to fill up to 259.
    while (stDir.size() < 259 - 40) {
        stDir += "/" + std::string(30, 'x');
    }
    // create_directories returns true when it made a directory and false when the path was there
    // already, so this also asserts that the directory is new.
    ASSERT_TRUE(std::filesystem::create_directories(stDir));
    const std::string stPrefix = stDir + "/f";
    const std::string stFile = stPrefix + std::string(259 - stPrefix.size(), 'y');
    ASSERT_EQ(stFile.size(), 259U);
    // Type 32768 is 0x8000, the customer bit, without which the record would not be listed in the
    // start state.
    const std::string stContent =
        "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n<messages>\n<msg timestamp=\"" +
        RecordTimestamp(0) +
        "\" class=\"C\" method=\"M\" threadid=\"1\" type=\"32768\" id=\"5\">\nfound\n</msg>\n\n"
        "</messages>";
    // WriteText is given the name relative to the test's directory, so the leading part, as long
    // as Path(""), is taken off the full path.
    const std::string stRelative = stFile.substr(Path("").size());
    WriteText(stRelative, stContent);
    // No file exists under the longer name. The message can appear only if the argument is cut
    // before the file is opened, not merely for the text of the field.
    RunApp({"quorvel", stFile + "-and-forty-more-characters-that-are-cut"}, [&](CDialog& dlg) {
        const DialogControls c(dlg);
        EXPECT_EQ(c.Edit(IDC_EDIT_LOGFILE)->text().toStdString(), stFile);
        EXPECT_EQ(c.ColumnTexts(IDC_LIST_MESSAGES, 1), std::vector<std::string>{"found"});
    });
    EXPECT_TRUE(m_stBoxes.empty());
}

// The real program without a display -----------------------------------------------------------

namespace {

// Kept without its line feed; the test adds it and compares the whole of standard error, so a
// change of wording in the program must be made here as well.
constexpr const char* NO_DISPLAY_LINE =
    "quorvel: no display: it needs a graphical session (DISPLAY or WAYLAND_DISPLAY), or "
    "QT_QPA_PLATFORM=offscreen to run without one";

struct DisplayCase
{
    // Becomes part of the test's name, so it must be unique within the suite and made of letters,
    // digits and underscores.
    const char* name;
    // Entries of the form NAME=value, appended to the common variables as they are. An empty value
    // is a case of its own and differs from leaving the variable out.
    std::vector<std::string> stEnvironment;  // besides PATH, HOME and XDG_RUNTIME_DIR
    bool bWithFile;                          // a day file as the first argument
    int nStatus;                             // the exit status expected
    bool bSaysNoDisplay;                     // whether standard error is the one line
};
// GoogleTest finds this overload through the namespace of the type and uses it in its messages;
// without it a case would be printed as raw bytes.
void PrintTo(const DisplayCase& c, std::ostream* pOut) { *pOut << c.name; }

// What the program left: its exit status (-1 when it did not exit) and its standard error.
struct ProgramResult
{
    // An exit status read with WEXITSTATUS lies between 0 and 255, so -1 cannot be mistaken for
    // one.
    int nStatus = -1;
    std::string stError;
};

}  // namespace

// Takes the temporary directory and the file helpers from ViewerTest and adds the parameter. The
// program runs as a separate process, since a failed platform start in Qt may end the process it
// happens in.
class DisplayTest : public ViewerTest, public ::testing::WithParamInterface<DisplayCase>
{
protected:
    // Runs the built quorvel with exactly this environment (and the sanitizers' options of
    // this process), standard input and output on /dev/null, standard error into a file.
    ProgramResult Run(const std::vector<std::string>& stArgs, std::vector<std::string> stEnv)
    {
        // The child gets no variable of this process on its own, so the sanitizer options have to
        // be copied by name. Those that are not set are left out and not passed as empty.
        for (const char* pcPassed : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "TSAN_OPTIONS"}) {
            if (const char* pcValue = std::getenv(pcPassed); pcValue != nullptr) {
                stEnv.push_back(std::string(pcPassed) + "=" + pcValue);
            }
        }
        std::vector<std::string> stArgv = {QUORVEL_PROGRAM};
        stArgv.insert(stArgv.end(), stArgs.begin(), stArgs.end());
        std::vector<char*> argvPointers;
        std::vector<char*> envpPointers;
        // The loop goes by reference because the pointers must lead into the strings of the
        // vector, not into copies. From here on stArgv and stEnv must stay unchanged until the
        // spawn, as growing them could move the strings.
        for (std::string& stArg : stArgv) {
            argvPointers.push_back(stArg.data());
        }
        for (std::string& stVariable : stEnv) {
            envpPointers.push_back(stVariable.data());
        }
        // Both arrays must end with a null pointer, which is how the spawned program finds their
        // end.
        argvPointers.push_back(nullptr);
        envpPointers.push_back(nullptr);

        const std::string stErrorFile = Path("stderr.txt");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // The actions run in the child before the program starts, so the descriptors 0, 1 and 2 of
        // the test process stay as they are.
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, stErrorFile.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0600);
        pid_t pid = -1;
        // Takes the program by its path without searching PATH. The result is the error number
        // itself and errno need not be set, which is why the message below is built from nSpawn.
        const int nSpawn = posix_spawn(&pid, QUORVEL_PROGRAM, &actions, nullptr,
                                       argvPointers.data(), envpPointers.data());
        posix_spawn_file_actions_destroy(&actions);
        ProgramResult stResult;
        if (nSpawn != 0) {
            ADD_FAILURE() << "posix_spawn " << QUORVEL_PROGRAM << ": " << std::strerror(nSpawn);
            return stResult;
        }
        int nWait = 0;
        pid_t nWaited = -1;
        // A signal arriving in the test process can interrupt the wait with EINTR although the
        // child still runs; the wait is then repeated. Another failure ends the loop and is
        // reported below.
        do {
            nWaited = waitpid(pid, &nWait, 0);
        } while (nWaited < 0 && errno == EINTR);
        EXPECT_EQ(nWaited, pid) << std::strerror(errno);
        // A child ended by a signal, as abort does, is not WIFEXITED and leaves the status at -1.
        // This is how an abort fails the expected status of 1.
        if (nWaited == pid && WIFEXITED(nWait)) {
            stResult.nStatus = WEXITSTATUS(nWait);
        }
        // Read after the wait, when the child has ended and its output is complete.
        std::ifstream stream(stErrorFile, std::ios::binary);
        std::ostringstream stText;
        stText << stream.rdbuf();
        stResult.stError = stText.str();
        return stResult;
    }
};

TEST_P(DisplayTest, SaysWhatItNeedsInsteadOfAborting)
{
    const DisplayCase& c = GetParam();
    // A runtime directory, as a login session gives one, so that Qt has nothing to say of it.
    const std::string stRuntime = Path("runtime");
    ASSERT_EQ(mkdir(stRuntime.c_str(), 0700), 0) << std::strerror(errno);
    const char* pcPath = std::getenv("PATH");
    const char* pcHome = std::getenv("HOME");
    // The environment is built from nothing, so display variables of the session that runs the
    // tests cannot reach the program. QUORVEL_SCREENSHOT names a file whose presence is used below
    // as the sign that a window was made.
    std::vector<std::string> stEnv = {
        std::string("PATH=") + (pcPath != nullptr ? pcPath : "/usr/bin:/bin"),
        std::string("HOME=") + (pcHome != nullptr ? pcHome : Path("")),
        "XDG_RUNTIME_DIR=" + stRuntime, "QUORVEL_SCREENSHOT=" + Path("shot.png")};
    stEnv.insert(stEnv.end(), c.stEnvironment.begin(), c.stEnvironment.end());
    std::vector<std::string> stArgs;
    if (c.bWithFile) {
        stArgs.push_back(WriteDayFile("day.xml", {{0x8000, "a customer message"}}));
    }

    const ProgramResult stResult = Run(stArgs, stEnv);
    EXPECT_EQ(stResult.nStatus, c.nStatus) << stResult.stError;
    if (c.bSaysNoDisplay) {
        // The whole output is compared, not searched, so a further line from Qt beside the
        // expected one also fails.
        EXPECT_EQ(stResult.stError, std::string(NO_DISPLAY_LINE) + "\n");
        EXPECT_FALSE(std::filesystem::exists(Path("shot.png")));  // no window was made
    } else {
        // Other output on standard error is tolerated when the program does start; just the
        // missing-display message must not be in it.
        EXPECT_EQ(stResult.stError.find("no display"), std::string::npos) << stResult.stError;
        EXPECT_TRUE(std::filesystem::exists(Path("shot.png")));
    }
}

// The cases with status 1 cover variables that are absent, present but empty, and naming a display
// or platform that cannot be used, partly with and partly without a file. The last case combines
// both sides: the chosen offscreen platform must win over a DISPLAY that leads nowhere.
INSTANTIATE_TEST_SUITE_P(
    Environments, DisplayTest,
    ::testing::Values(
        DisplayCase{"no_display_variables", {}, false, 1, true},
        DisplayCase{"no_display_variables_and_a_file", {}, true, 1, true},
        DisplayCase{"empty_display_variables",
                    {"DISPLAY=", "WAYLAND_DISPLAY=", "QT_QPA_PLATFORM="},
                    true,
                    1,
                    true},
        // A display named but not there (no server has so high a number), and platforms that
        // cannot start: the same line, not Qt's messages and an abort.
        DisplayCase{"unreachable_display", {"DISPLAY=:4711"}, true, 1, true},
        DisplayCase{"unreachable_display_without_a_file", {"DISPLAY=:4711"}, false, 1, true},
        DisplayCase{"unreachable_display_with_its_platform_chosen",
                    {"DISPLAY=:4711", "QT_QPA_PLATFORM=xcb"},
                    true,
                    1,
                    true},
        DisplayCase{
            "unreachable_wayland_display", {"WAYLAND_DISPLAY=quorvel-test-none"}, true, 1, true},
        DisplayCase{
            "platform_that_does_not_exist", {"QT_QPA_PLATFORM=quorvel-test-none"}, true, 1, true},
        DisplayCase{"offscreen_chosen", {"QT_QPA_PLATFORM=offscreen"}, true, 0, false},
        DisplayCase{"offscreen_chosen_beside_an_unreachable_display",
                    {"QT_QPA_PLATFORM=offscreen", "DISPLAY=:4711"},
                    true,
                    0,
                    false}),
    [](const auto& row) { return std::string(row.param.name); });

// The test process's own home: Qt keeps its settings (the file dialog's among them) there, not
// in the home of whoever runs the tests.
TEST(TestHomeTest, QtSettingsGoIntoTheTemporaryHome)
{
    // This test uses no fixture, so the temporary home has to be in place for the whole process
    // and cannot depend on a test's own set-up.
    const char* pcHome = std::getenv("HOME");
    ASSERT_NE(pcHome, nullptr);
    const std::string stHome = pcHome;
    EXPECT_NE(stHome.find("/qarn-home-"), std::string::npos) << stHome;
    EXPECT_TRUE(std::filesystem::is_directory(stHome)) << stHome;
    // The object is made to ask for its file name; no value is written, and the file need not
    // exist for the comparison below.
    const QSettings settings(QSettings::UserScope, "QtProject");
    EXPECT_EQ(settings.fileName().toStdString(), stHome + "/.config/QtProject.conf");
}
