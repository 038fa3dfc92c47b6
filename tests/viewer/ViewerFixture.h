// The viewer tests' fixture: a temporary directory with day files written by hand, message
// boxes captured, and the real dialog run modally with the test's code inside its loop.
#pragma once

#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <functional>
#include <string>
#include <vector>

#include "QarnMfc.h"
#include "QarnMfcTesting.h"

// One record of a day file as the writer lays it out.
struct DayRecord
{
    int lType;
    const char* pcText;
    const char* pcClass = "CQarn_Test";
    const char* pcMethod = "Run";
    int lId = 1;
};

// A message box that the test took instead of the user.
struct CapturedBox
{
    std::string stText;
    std::string stCaption;
    UINT nType;
    bool bDialogShown;     // whether a modal dialog was on screen when the box came
    std::string stDetail;  // the smaller text beneath, if any
};

// The controls of a running dialog, found by their ids.
class DialogControls
{
public:
    explicit DialogControls(CDialog& dlg) : m_dlg(dlg) {}

    QWidget* Window() const;
    QWidget* Control(int nId) const;
    QPushButton* Button(int nId) const;
    QCheckBox* Check(int nId) const;
    QLineEdit* Edit(int nId) const;
    QComboBox* Combo(int nId) const;
    QLabel* Label(int nId) const;
    QTableView* List(int nId) const;

    // A mouse click on the control, as the user gives it (on a check box's indicator).
    void Click(int nId) const;
    // The texts of one column and the images of the rows of a list, top to bottom.
    std::vector<std::string> ColumnTexts(int nListId, int nColumn) const;
    std::vector<int> Images(int nListId) const;

private:
    CDialog& m_dlg;
};

class ViewerTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // A path in the test's own directory.
    std::string Path(const std::string& stName) const;
    // Writes a day file of these records (timestamps 05/03/2004 12:00:00.000 plus i seconds),
    // CR LF line ends as on disk; returns its path.
    std::string WriteDayFile(const std::string& stName, const std::vector<DayRecord>& stRecords);
    // Writes text with each line feed stored as CR LF; returns the path.
    std::string WriteText(const std::string& stName, const std::string& stText);

    // Registers the common controls as InitInstance would, runs dlg.DoModal with body inside
    // its modal loop, then closes the dialog with its
    // "Close" button if the body left it open. Returns DoModal's result. Unless told
    // otherwise, a loop that never ran (so that body never ran) is a failure.
    INT_PTR RunModal(CDialog& dlg, const std::function<void(CDialog&)>& body,
                     bool bExpectLoop = true);
    // The same through the application's InitInstance with this command line; the common
    // controls are InitInstance's to register.
    BOOL RunApp(const std::vector<std::string>& stArgs, const std::function<void(CDialog&)>& body);

    std::vector<CapturedBox> m_stBoxes;

private:
    void InstallModalHook(const std::function<void(CDialog&)>& body, bool* pbRan);
    std::string m_stDir;
};

// The timestamp that WriteDayFile gives record i.
std::string RecordTimestamp(int nIndex);
