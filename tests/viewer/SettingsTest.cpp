// What the viewer remembers between runs, in the test process's own temporary home: recent files
// and days, the window and its columns, the kinds shown when asked, the find and filter bars'
// last texts, and nothing at all with --no-settings.
#include <sys/stat.h>

#include <QAbstractItemView>
#include <QAction>
#include <QCompleter>
#include <QHeaderView>
#include <QMenu>
#include <QStringListModel>
#include <QTest>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "QuorvelDlg.h"
#include "QuorvelTools.h"
#include "ViewerFixture.h"

namespace {

// The dialog with its tools in reach of the test.
class CSettingsDlg : public CQuorvelDlg
{
public:
    // Borrowed: the unique_ptr returned by MakeTools holds the tools. It stays null until
    // MakeTools has run, so the tests check it before use.
    CQuorvelTools* m_pToolsSeen = nullptr;

protected:
    // Builds the tools through the base class, so the tests work on the real ones. The raw pointer
    // has to be taken before the return, which moves the ownership away.
    std::unique_ptr<CQuorvelTools> MakeTools() override
    {
        std::unique_ptr<CQuorvelTools> pTools = CQuorvelDlg::MakeTools();
        m_pToolsSeen = pTools.get();
        return pTools;
    }
};

// Every test starts with no settings file and with remembering switched on. The runs of a test
// share nothing but that file, so a dialog that stands for an earlier run is closed in a block of
// its own before the next one is made.
class SettingsTest : public ViewerTest
{
protected:
    void SetUp() override
    {
        ViewerTest::SetUp();
        const char* pcConfig = std::getenv("XDG_CONFIG_HOME");
        // Checked first because a std::string must not be built from a null pointer.
        ASSERT_NE(pcConfig, nullptr) << "the test home sets XDG_CONFIG_HOME";
        const char* pcHome = std::getenv("HOME");
        ASSERT_NE(pcHome, nullptr);
        // Never the real home: the test process has one of its own under the temporary directory.
        ASSERT_EQ(std::string(pcConfig).rfind(std::filesystem::temp_directory_path().string(), 0),
                  0U);
        // Reached only if the configuration path begins with the temporary directory (rfind from
        // position 0 gave 0). Otherwise the ASSERT has left SetUp, and the path that the remove
        // calls use stays empty.
        m_stConfig = std::string(pcConfig) + "/quorvel/quorvel.conf";
        // A file left by an earlier test would give this one its values. If there is none, remove
        // just returns false.
        std::filesystem::remove(m_stConfig);
        // The environment outlives a test, and one test below ends with this variable still set,
        // so it is cleared before each.
        ASSERT_EQ(unsetenv("QUORVEL_NO_SETTINGS"), 0);
    }

    void TearDown() override
    {
        // TearDown runs even when SetUp stopped early, with an empty path, or when no file was
        // written. The overload with an error code does not throw for either.
        std::error_code error;
        std::filesystem::remove(m_stConfig, error);
        ViewerTest::TearDown();
    }

    // The texts of the recent files' menu.
    static QStringList RecentTexts(CQuorvelTools& tools)
    {
        // Built anew at each call, so the texts show the list as it is now.
        QMenu menu;
        tools.AddSettingsMenu(menu);
        QStringList stTexts;
        for (QAction* pAction : menu.actions()) {
            // Only entries one level down are taken, from whichever submenu holds them; those
            // directly in the menu are left out. "Remove the missing ones" comes along because it
            // stands in the same submenu as the files.
            if (pAction->menu() != nullptr) {
                for (QAction* pEntry : pAction->menu()->actions()) {
                    if (!pEntry->isSeparator()) {
                        stTexts << pEntry->text();
                    }
                }
            }
        }
        return stTexts;
    }

    // Triggers the menu entry of this text.
    static void TriggerEntry(CQuorvelTools& tools, const QString& stText)
    {
        QMenu menu;
        tools.AddSettingsMenu(menu);
        bool bFound = false;
        // A std::function, since the lambda has to call itself for submenus of any depth. The '&'
        // that marks a shortcut letter is removed before comparing, so callers pass the plain
        // text. The return ends only the walk of the menu where the entry was found.
        std::function<void(QMenu&)> visit = [&](QMenu& m) {
            for (QAction* pAction : m.actions()) {
                if (pAction->menu() != nullptr) {
                    visit(*pAction->menu());
                } else if (pAction->text().remove('&') == stText) {
                    bFound = true;
                    pAction->trigger();
                    return;
                }
            }
        };
        visit(menu);
        // Without this a renamed entry would trigger nothing, and only some later check would
        // fail, with no hint of the cause.
        EXPECT_TRUE(bFound) << stText.toStdString();
    }

    std::string m_stConfig;
};

TEST_F(SettingsTest, WindowColumnsAndRecentFilesComeBackNextTime)
{
    const std::string stFile = WriteDayFile("app-05.xml", {{0x8000, "first"}});
    // A second file of the same day, there for the whole day's view to find.
    const std::string stPartner = WriteDayFile("app-05-d.xml", {{0x4000, "debug"}});
    const std::string stLost = WriteDayFile("lost-07.xml", {{0x8000, "lost"}});
    {
        CSettingsDlg dlg;
        dlg.SetLogFile(stLost.c_str());
        RunModal(dlg, [&](CDialog& d) {
            const DialogControls c(d);
            c.Edit(IDC_EDIT_LOGFILE)->setText(QString::fromStdString(stFile));
            c.Click(IDC_LOAD);
            ASSERT_NE(dlg.m_pToolsSeen, nullptr);
            dlg.m_pToolsSeen->ShowWholeDay();
            c.Window()->resize(1100, 620);
            QHeaderView* pHeader = c.List(IDC_LIST_MESSAGES)->horizontalHeader();
            // resizeSection takes a logical column, moveSection visual positions. Nothing has been
            // moved yet, so visual 3 is still logical column 3, the number that the next run
            // expects at position 0.
            pHeader->resizeSection(1, 321);
            pHeader->moveSection(3, 0);  // "Class" first
            // Newest first: stLost came with the opening, stFile with the Load click, the whole
            // day last. The "day:" prefix makes the day an entry of its own beside the plain one
            // of the same file.
            EXPECT_EQ(dlg.m_pToolsSeen->RecentEntries(),
                      (std::vector<std::string>{"day:" + stFile, stFile, stLost}));
        });
    }
    ASSERT_TRUE(std::filesystem::is_regular_file(m_stConfig));
    // Deleted between the runs, so that the second one finds a remembered file that is gone and
    // marks it as missing.
    std::filesystem::remove(stLost);
    {
        CSettingsDlg dlg;
        RunModal(dlg, [&](CDialog& d) {
            const DialogControls c(d);
            EXPECT_EQ(c.Window()->size(), QSize(1100, 620));
            QHeaderView* pHeader = c.List(IDC_LIST_MESSAGES)->horizontalHeader();
            EXPECT_EQ(pHeader->sectionSize(1), 321);
            EXPECT_EQ(pHeader->logicalIndex(0), 3);
            // The start settings stay: nothing was asked to be remembered of the kinds.
            EXPECT_TRUE(c.Check(IDC_CHECK_CUSTOMER)->isChecked());
            ASSERT_NE(dlg.m_pToolsSeen, nullptr);
            CQuorvelTools& tools = *dlg.m_pToolsSeen;
            EXPECT_EQ(RecentTexts(tools),
                      (QStringList{"app-05.xml (whole day)", "app-05.xml", "lost-07.xml (missing)",
                                   "Remove the missing ones"}));
            TriggerEntry(tools, "Remove the missing ones");
            // Both entries of stFile stay because the file exists, and their order is kept, so
            // index 0 below is the whole day.
            EXPECT_EQ(tools.RecentEntries(), (std::vector<std::string>{"day:" + stFile, stFile}));
            // An entry opens as it was shown: here the whole day.
            tools.OpenRecent(0);
            // Only the 0x8000 record is listed: the start settings do not show the partner's
            // 0x4000 one.
            EXPECT_EQ(c.ColumnTexts(IDC_LIST_MESSAGES, 5), std::vector<std::string>{"app-05.xml"});
        });
    }
    EXPECT_TRUE(m_stBoxes.empty());
}

TEST_F(SettingsTest, TheKindsShownAreRememberedOnlyWhenAskedFor)
{
    const std::string stFile =
        WriteDayFile("app-05.xml", {{0x8000, "customer"}, {0x4000, "error"}, {0x2003, "info"}});
    // Clicks toggle, so the result depends on the state before. From the start settings (customer
    // on, error and info off) it gives customer off, error and info on, level index 3 and older
    // first.
    const auto choose = [](const DialogControls& c) {
        c.Click(IDC_CHECK_CUSTOMER);
        c.Click(IDC_CHECK_ERROR);
        c.Click(IDC_CHECK_INFO);
        c.Combo(IDC_COMBO_INFOLEVEL)->setCurrentIndex(3);
        c.Click(IDC_CHECK_OLDERFIRST);
    };
    {
        CSettingsDlg dlg;
        // Changes the kinds without asking for them to be remembered; the next run must begin with
        // the start settings again.
        RunModal(dlg, [&](CDialog& d) { choose(DialogControls(d)); });
    }
    {
        CSettingsDlg dlg;
        dlg.SetLogFile(stFile.c_str());
        RunModal(dlg, [&](CDialog& d) {
            const DialogControls c(d);
            EXPECT_TRUE(c.Check(IDC_CHECK_CUSTOMER)->isChecked());
            EXPECT_FALSE(c.Check(IDC_CHECK_ERROR)->isChecked());
            EXPECT_EQ(c.ColumnTexts(IDC_LIST_MESSAGES, 1), std::vector<std::string>{"customer"});
            // Asked before the choice changes: the third run must get the kinds as they were left,
            // not as they were at this moment.
            TriggerEntry(*dlg.m_pToolsSeen, "Remember the kinds shown");
            choose(c);
        });
    }
    {
        CSettingsDlg dlg;
        dlg.SetLogFile(stFile.c_str());
        RunModal(dlg, [&](CDialog& d) {
            const DialogControls c(d);
            EXPECT_FALSE(c.Check(IDC_CHECK_CUSTOMER)->isChecked());
            EXPECT_TRUE(c.Check(IDC_CHECK_ERROR)->isChecked());
            EXPECT_TRUE(c.Check(IDC_CHECK_INFO)->isChecked());
            // Restoring the info kind has to leave its level list usable as well, not just tick
            // the box.
            EXPECT_TRUE(c.Combo(IDC_COMBO_INFOLEVEL)->isEnabled());
            EXPECT_EQ(c.Combo(IDC_COMBO_INFOLEVEL)->currentIndex(), 3);
            EXPECT_TRUE(c.Check(IDC_CHECK_OLDERFIRST)->isChecked());
            // The file of the command line loads with them, oldest first.
            EXPECT_EQ(c.ColumnTexts(IDC_LIST_MESSAGES, 1),
                      (std::vector<std::string>{"error", "info"}));
        });
    }
}

TEST_F(SettingsTest, NoSettingsStartsAsAlwaysAndWritesNothing)
{
    const std::string stFile = WriteDayFile("app-05.xml", {{0x8000, "customer"}});
    RunApp({"quorvel", "--no-settings", stFile}, [&](CDialog& dlg) {
        const DialogControls c(dlg);
        EXPECT_EQ(c.Edit(IDC_EDIT_LOGFILE)->text().toStdString(), stFile);
        EXPECT_EQ(c.ColumnTexts(IDC_LIST_MESSAGES, 1), std::vector<std::string>{"customer"});
        // A new size and a loaded file are both things that a run with settings would write down.
        c.Window()->resize(800, 500);
    });
    EXPECT_FALSE(std::filesystem::exists(m_stConfig));
    // The environment says the same.
    ASSERT_EQ(setenv("QUORVEL_NO_SETTINGS", "1", 1), 0);
    CSettingsDlg dlg;
    dlg.SetLogFile(stFile.c_str());
    RunModal(dlg, [&](CDialog& d) { DialogControls(d).Click(IDC_LOAD); });
    EXPECT_FALSE(std::filesystem::exists(m_stConfig));
    EXPECT_TRUE(m_stBoxes.empty());
}

// The find and filter bars' last texts: how a bar is opened, its text field, and what Enter in
// it does besides keeping the text (the filter bar makes a condition of it and empties the
// field; the find bar goes to the next match).
struct HistoryBar
{
    // Becomes part of the test's name, so only letters, digits and underscores will do.
    const char* name;
    // A pointer to a member function, so one test body can open either bar.
    void (CQuorvelTools::*pShow)();
    // The object name by which findChild finds the text field.
    const char* pcEdit;
    // Also tells whether Enter adds a condition: the tests expect one more chip exactly where this
    // is true.
    bool bEnterEmpties;
};

// WithParamInterface adds the parameter to a fixture that already derives from testing::Test;
// TestWithParam would bring in that base a second time.
class HistoryTest : public SettingsTest, public ::testing::WithParamInterface<HistoryBar>
{
protected:
    // The bar's text field, shown.
    QLineEdit* ShowBar(CSettingsDlg& dlg, const DialogControls& c) const
    {
        // EXPECT, because ASSERT cannot be used in a function that returns a value.
        EXPECT_NE(dlg.m_pToolsSeen, nullptr);
        (dlg.m_pToolsSeen->*GetParam().pShow)();
        // Null if no field has this name; callers check it or pass it to Offered, which accepts
        // null.
        return c.Window()->findChild<QLineEdit*>(QString::fromLatin1(GetParam().pcEdit));
    }

    // Types stText into the field and presses Enter there.
    static void Use(QLineEdit* pEdit, const QString& stText)
    {
        // setText does not count as typing, so the completer's list stays closed and Return
        // reaches the field itself.
        pEdit->setText(stText);
        QTest::keyClick(pEdit, Qt::Key_Return);
    }

    // The texts that the field's list offers, in its order.
    static QStringList Offered(QLineEdit* pEdit)
    {
        QCompleter* pCompleter = pEdit != nullptr ? pEdit->completer() : nullptr;
        const auto* pModel =
            pCompleter != nullptr ? qobject_cast<QStringListModel*>(pCompleter->model()) : nullptr;
        return pModel != nullptr ? pModel->stringList() : QStringList{QStringLiteral("<none>")};
    }

    // The filter bar's conditions.
    static int Chips(const DialogControls& c)
    {
        return static_cast<int>(
            c.Window()->findChildren<QWidget*>(QStringLiteral("QuorvelFilterChip")).size());
    }
};

TEST_P(HistoryTest, TextsUsedAreOfferedAgainNextRunNewestFirst)
{
    const std::string stFile = WriteDayFile("app-05.xml", {{0x8000, "disk full"}});
    // A comma, quotes, a slash and a letter outside ASCII: characters that could split or change a
    // text on its way through a settings file.
    const QString stQuoted = QString::fromUtf8("a, b \"quoted\" Caf\u00e9 /^x$");
    {
        CSettingsDlg dlg;
        dlg.SetLogFile(stFile.c_str());
        RunModal(dlg, [&](CDialog& d) {
            const DialogControls c(d);
            QLineEdit* pEdit = ShowBar(dlg, c);
            ASSERT_NE(pEdit, nullptr);
            Use(pEdit, QStringLiteral("disk"));
            EXPECT_EQ(pEdit->text().isEmpty(), GetParam().bEnterEmpties);
            Use(pEdit, stQuoted);
            Use(pEdit, QStringLiteral("net"));
            // Used again: to the front, once.
            Use(pEdit, QStringLiteral("disk"));
            // In the field when the bar closes: used too.
            pEdit->setText(QStringLiteral("left in the field"));
            QTest::keyClick(pEdit, Qt::Key_Escape);
            EXPECT_FALSE(pEdit->isVisible());
            // After the first three texts the order is net, stQuoted, disk. Using "disk" again
            // gives disk, net, stQuoted, and the text left in the field goes before them.
            EXPECT_EQ(Offered(pEdit), (QStringList{"left in the field", "disk", "net", stQuoted}));
        });
    }
    ASSERT_TRUE(std::filesystem::is_regular_file(m_stConfig));
    {
        CSettingsDlg dlg;
        RunModal(dlg, [&](CDialog& d) {
            const DialogControls c(d);
            QLineEdit* pEdit = ShowBar(dlg, c);
            ASSERT_NE(pEdit, nullptr);
            // ASSERT, since the key presses below count on this order.
            ASSERT_EQ(Offered(pEdit), (QStringList{"left in the field", "disk", "net", stQuoted}));
            // Taken as a base, so that the checks below measure only what each Enter adds.
            const int nChips = Chips(c);
            // Down shows them all; Enter on one puts it into the field and does nothing else.
            pEdit->clear();
            QTest::keyClick(pEdit, Qt::Key_Down);
            QAbstractItemView* pPopup = pEdit->completer()->popup();
            ASSERT_TRUE(pPopup->isVisible());
            EXPECT_EQ(pPopup->model()->rowCount(), 4);
            // The list opened with nothing chosen: the first Down goes to "left in the field", the
            // second to "disk".
            QTest::keyClick(pPopup, Qt::Key_Down);
            QTest::keyClick(pPopup, Qt::Key_Down);
            QTest::keyClick(pPopup, Qt::Key_Return);
            EXPECT_FALSE(pPopup->isVisible());
            EXPECT_EQ(pEdit->text(), "disk");
            EXPECT_TRUE(pEdit->isVisible());
            // In the filter bar, Enter passed on to the field would have made a condition of
            // "disk".
            EXPECT_EQ(Chips(c), nChips);
            // Typing narrows the list to the texts that hold what is typed, whatever the case.
            pEdit->clear();
            // Typed key by key, because setText would not open the list.
            QTest::keyClicks(pEdit, QStringLiteral("CAF"));
            ASSERT_TRUE(pPopup->isVisible());
            ASSERT_EQ(pPopup->model()->rowCount(), 1);
            // The popup's model is the narrowed one, unlike the source model that Offered reads.
            EXPECT_EQ(pPopup->model()->index(0, 0).data().toString(), stQuoted);
            // Escape closes only the list, not the bar.
            QTest::keyClick(pPopup, Qt::Key_Escape);
            EXPECT_FALSE(pPopup->isVisible());
            EXPECT_TRUE(pEdit->isVisible());
            EXPECT_EQ(pEdit->text(), "CAF");
            // Enter with the list open and nothing chosen in it is the field's Enter.
            pEdit->clear();
            QTest::keyClicks(pEdit, QStringLiteral("ne"));
            ASSERT_TRUE(pPopup->isVisible());
            QTest::keyClick(pPopup, Qt::Key_Return);
            EXPECT_FALSE(pPopup->isVisible());
            EXPECT_EQ(pEdit->text().isEmpty(), GetParam().bEnterEmpties);
            // The filter bar turns "ne" into one more condition, while the find bar keeps it in
            // the field and adds none.
            EXPECT_EQ(Chips(c), nChips + (GetParam().bEnterEmpties ? 1 : 0));
        });
    }
    EXPECT_TRUE(m_stBoxes.empty());
}

TEST_P(HistoryTest, OnlyTheLastTwentyTextsAreKept)
{
    {
        CSettingsDlg dlg;
        RunModal(dlg, [&](CDialog& d) {
            QLineEdit* pEdit = ShowBar(dlg, DialogControls(d));
            ASSERT_NE(pEdit, nullptr);
            for (int i = 1; i <= 25; ++i) {
                Use(pEdit, QStringLiteral("text %1").arg(i));
            }
        });
    }
    // A new dialog, so the limit is checked on what was written and read back.
    CSettingsDlg dlg;
    RunModal(dlg, [&](CDialog& d) {
        QStringList stExpected;
        // Runs from 25 down to 6, which makes twenty texts; "text 1" to "text 5" have dropped out.
        for (int i = 25; i > 5; --i) {
            stExpected << QStringLiteral("text %1").arg(i);
        }
        EXPECT_EQ(Offered(ShowBar(dlg, DialogControls(d))), stExpected);
    });
}

TEST_P(HistoryTest, WithoutSettingsTheTextsAreOfferedForTheRunAndWrittenNowhere)
{
    ASSERT_EQ(setenv("QUORVEL_NO_SETTINGS", "1", 1), 0);
    {
        CSettingsDlg dlg;
        RunModal(dlg, [&](CDialog& d) {
            QLineEdit* pEdit = ShowBar(dlg, DialogControls(d));
            ASSERT_NE(pEdit, nullptr);
            Use(pEdit, QStringLiteral("disk"));
            Use(pEdit, QStringLiteral("net"));
            EXPECT_EQ(Offered(pEdit), (QStringList{"net", "disk"}));
        });
    }
    EXPECT_FALSE(std::filesystem::exists(m_stConfig));
    // Remembering is on again for the second dialog, so a text kept anywhere beyond the first one
    // would now be offered.
    ASSERT_EQ(unsetenv("QUORVEL_NO_SETTINGS"), 0);
    CSettingsDlg dlg;
    RunModal(dlg, [&](CDialog& d) {
        EXPECT_EQ(Offered(ShowBar(dlg, DialogControls(d))), QStringList());
    });
}

// Each TEST_P above runs once for each bar, and the lambda takes the end of the test's name from
// the row.
INSTANTIATE_TEST_SUITE_P(Bars, HistoryTest,
                         ::testing::Values(HistoryBar{"filter_bar", &CQuorvelTools::ShowFilterBar,
                                                      "QuorvelFilterText", true},
                                           HistoryBar{"find_bar", &CQuorvelTools::ShowFindBar,
                                                      "QuorvelFindText", false}),
                         [](const auto& row) { return std::string(row.param.name); });

}  // namespace

TEST_F(SettingsTest, AFollowedFileIsNotWrittenDownAgainForEveryRecord)
{
    const std::string stFile = WriteDayFile("app-05.xml", {{0x8000, "first"}, {0x8000, "second"}});
    CSettingsDlg dlg;
    RunModal(dlg, [&](CDialog& d) {
        const DialogControls c(d);
        QTableView* pList = c.List(IDC_LIST_MESSAGES);
        c.Edit(IDC_EDIT_LOGFILE)->setText(QString::fromStdString(stFile));
        c.Click(IDC_LOAD);
        ASSERT_EQ(pList->model()->rowCount(), 2);
        QTest::qWait(200);  // the settings' own deferred write, however busy the machine
        struct stat stBefore = {};
        // Taken only after the load's own write is done; a write still pending would later look
        // like one caused by following.
        ASSERT_EQ(::stat(m_stConfig.c_str(), &stBefore), 0) << "the load was remembered";
        ASSERT_NE(dlg.m_pToolsSeen, nullptr);
        dlg.m_pToolsSeen->SetFollowing(true);
        // The list starts with 2 rows and each round rewrites the file with one record more, so
        // the awaited count is never there already and every wait needs a fresh reading of the
        // file.
        for (int n = 3; n <= 5; ++n) {
            std::vector<DayRecord> stRecords;
            for (int i = 1; i <= n; ++i) {
                stRecords.push_back({0x8000, "record"});
            }
            WriteDayFile("app-05.xml", stRecords);
            // Keeps the event loop running until the count is right, for at most 20 seconds.
            QTRY_COMPARE_WITH_TIMEOUT(pList->model()->rowCount(), n, 20000);
        }
        // Lets work that is already due run first, so that a write among it would show below.
        QCoreApplication::processEvents();
        // The settings file as it was: neither replaced nor written to.
        struct stat stAfter = {};
        ASSERT_EQ(::stat(m_stConfig.c_str(), &stAfter), 0);
        // A file replaced by renaming another over it gets a new inode, and one written in place
        // gets a new time, so both are compared. The nanoseconds matter because several writes can
        // fall within one second.
        EXPECT_EQ(stAfter.st_ino, stBefore.st_ino);
        EXPECT_EQ(stAfter.st_mtim.tv_sec, stBefore.st_mtim.tv_sec);
        EXPECT_EQ(stAfter.st_mtim.tv_nsec, stBefore.st_mtim.tv_nsec);
        // The records that arrived while following added no further entries.
        EXPECT_EQ(dlg.m_pToolsSeen->RecentEntries(), std::vector<std::string>{stFile});
        dlg.m_pToolsSeen->SetFollowing(false);
    });
}
