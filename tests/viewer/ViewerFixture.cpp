// The viewer tests' fixture: temporary day files, captured boxes, the dialog run modally.
#include "ViewerFixture.h"

#include <QApplication>
#include <QTest>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "QarnMfcTesting.h"
#include "Quorvel.h"

// Runs the viewer's dialogs modally with a test's code inside the loop, on files the fixture
// writes itself. RunModal and RunApp put a body into the modal hook; when the dialog's loop
// starts, the hook calls the body with the dialog and then clicks Cancel if the window is still
// open. Bodies reach the widgets through DialogControls, which holds a reference to the dialog and
// must not outlive it. SetUp has to come first: it makes the directory for the files and installs
// the hook that fills m_stBoxes.
QWidget* DialogControls::Window() const { return QarnWidgetOf(m_dlg); }

QWidget* DialogControls::Control(int nId) const { return QarnControlWidget(m_dlg, nId); }

QPushButton* DialogControls::Button(int nId) const
{
    // The cast gives null for a control of another class as well as for a missing one, as in the
    // lookups below.
    return qobject_cast<QPushButton*>(Control(nId));
}

QCheckBox* DialogControls::Check(int nId) const { return qobject_cast<QCheckBox*>(Control(nId)); }

QLineEdit* DialogControls::Edit(int nId) const { return qobject_cast<QLineEdit*>(Control(nId)); }

QComboBox* DialogControls::Combo(int nId) const { return qobject_cast<QComboBox*>(Control(nId)); }

QLabel* DialogControls::Label(int nId) const { return qobject_cast<QLabel*>(Control(nId)); }

QTableView* DialogControls::List(int nId) const { return qobject_cast<QTableView*>(Control(nId)); }

void DialogControls::Click(int nId) const
{
    QWidget* pControl = Control(nId);
    // The assertion leaves only this function, not the calling test, which carries on after a
    // failed click.
    ASSERT_NE(pControl, nullptr) << "no control " << nId;
    // Check boxes answer clicks on their indicator, at the left.
    const QPoint point = qobject_cast<QCheckBox*>(pControl) != nullptr
                             ? QPoint(6, pControl->height() / 2)
                             : pControl->rect().center();
    QTest::mouseClick(pControl, Qt::LeftButton, Qt::NoModifier, point);
}

std::vector<std::string> DialogControls::ColumnTexts(int nListId, int nColumn) const
{
    std::vector<std::string> stTexts;
    const QTableView* pList = List(nListId);
    if (pList == nullptr) {
        return stTexts;
    }
    const QAbstractItemModel* pModel = pList->model();
    for (int nRow = 0; nRow < pModel->rowCount(); ++nRow) {
        stTexts.push_back(pModel->index(nRow, nColumn).data().toString().toStdString());
    }
    return stTexts;
}

std::vector<int> DialogControls::Images(int nListId) const
{
    std::vector<int> stImages;
    const QTableView* pList = List(nListId);
    if (pList == nullptr) {
        return stImages;
    }
    const QAbstractItemModel* pModel = pList->model();
    for (int nRow = 0; nRow < pModel->rowCount(); ++nRow) {
        // A row without an image reads as 0, the same as image 0, because toInt turns an invalid
        // value into 0.
        stImages.push_back(pModel->index(nRow, 0).data(QARN_IMAGE_ROLE).toInt());
    }
    return stImages;
}

// Each index up to 3599 gets a later time than the one before; after that the minutes wrap while
// the hour stays 12. The milliseconds follow the index too: 61 gives 12:01:01.061.
std::string RecordTimestamp(int nIndex)
{
    char pcTimestamp[32];
    const int n = std::snprintf(pcTimestamp, sizeof pcTimestamp, "05/03/2004 12:%02d:%02d.%03d",
                                nIndex / 60 % 60, nIndex % 60, nIndex % 1000);
    EXPECT_TRUE(n > 0 && n < static_cast<int>(sizeof pcTimestamp));
    return pcTimestamp;
}

void ViewerTest::SetUp()
{
    // The window starts as it always did: only the settings tests remember anything.
    ASSERT_EQ(setenv("QUORVEL_NO_SETTINGS", "1", 1), 0);
    std::string stTemplate =
        (std::filesystem::temp_directory_path() / "qarn-viewer-XXXXXX").string();
    ASSERT_NE(mkdtemp(stTemplate.data()), nullptr);
    m_stDir = stTemplate;
    // The hook holds this fixture, so TearDown has to remove it before the fixture goes. Answering
    // IDOK lets the code that raised the box go on without a user.
    QarnSetMessageBoxHook([this](LPCTSTR pcText, LPCTSTR pcCaption, UINT nType) {
        const QWidget* pModal = QApplication::activeModalWidget();
        m_stBoxes.push_back(CapturedBox{pcText, pcCaption, nType,
                                        pModal != nullptr && pModal->isVisible(),
                                        QarnLastMessageBoxDetail()});
        return IDOK;
    });
}

void ViewerTest::TearDown()
{
    QarnSetMessageBoxHook(nullptr);
    QarnSetModalHook(nullptr);
    std::error_code error;
    std::filesystem::remove_all(m_stDir, error);
}

std::string ViewerTest::Path(const std::string& stName) const { return m_stDir + "/" + stName; }

// The text should hold bare line feeds: a line feed between "a" and "b" gives the four bytes a,
// CR, LF, b, while a CR LF already there would gain a second CR.
std::string ViewerTest::WriteText(const std::string& stName, const std::string& stText)
{
    std::string stDisk;
    for (const char c : stText) {
        if (c == '\n') {
            stDisk += '\r';
        }
        stDisk += c;
    }
    std::string stPath = Path(stName);
    // Binary mode keeps the line ends as built above. The pointer closes the file on return, so
    // the data is written out before the caller opens the path.
    std::unique_ptr<FILE, int (*)(FILE*)> pFile(std::fopen(stPath.c_str(), "wb"), &std::fclose);
    EXPECT_NE(pFile, nullptr) << stPath;
    if (pFile) {
        EXPECT_EQ(std::fwrite(stDisk.data(), 1, stDisk.size(), pFile.get()), stDisk.size());
    }
    return stPath;
}

std::string ViewerTest::WriteDayFile(const std::string& stName,
                                     const std::vector<DayRecord>& stRecords)
{
    std::string stText = "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n<messages>\n";
    for (std::size_t i = 0; i < stRecords.size(); ++i) {
        const DayRecord& record = stRecords[i];
        // The strings go in without escaping, so characters such as & or < in them become part of
        // the markup.
        stText += "<msg timestamp=\"" + RecordTimestamp(static_cast<int>(i)) + "\" class=\"" +
                  record.pcClass + "\" method=\"" + record.pcMethod + "\" threadid=\"42\" type=\"" +
                  std::to_string(record.lType) + "\" id=\"" + std::to_string(record.lId) + "\">\n" +
                  record.pcText + "\n</msg>\n\n";
    }
    stText += "</messages>";
    return WriteText(stName, stText);
}

// The hook copies the body but keeps only a pointer to the flag, so the flag must live until the
// hook is removed.
void ViewerTest::InstallModalHook(const std::function<void(CDialog&)>& body, bool* pbRan)
{
    QarnSetModalHook([body, pbRan](CDialog& dlg) {
        *pbRan = true;
        body(dlg);
        // Whatever the body did, the dialog must end, the way the user ends it.
        DialogControls controls(dlg);
        // If the body has closed the dialog itself, no second click follows and the result of its
        // own way of closing stands.
        if (controls.Window() != nullptr && controls.Window()->isVisible() &&
            controls.Button(IDCANCEL) != nullptr) {
            controls.Button(IDCANCEL)->click();
        }
    });
}

INT_PTR ViewerTest::RunModal(CDialog& dlg, const std::function<void(CDialog&)>& body,
                             bool bExpectLoop)
{
    // What InitInstance does before it creates any dialog.
    InitCommonControls();
    bool bRan = false;
    InstallModalHook(body, &bRan);
    const INT_PTR nResult = dlg.DoModal();
    QarnSetModalHook(nullptr);
    if (bExpectLoop) {
        EXPECT_TRUE(bRan) << "the modal loop did not run; DoModal gave " << nResult;
    }
    return nResult;
}

BOOL ViewerTest::RunApp(const std::vector<std::string>& stArgs,
                        const std::function<void(CDialog&)>& body)
{
    // __argv needs writable strings, so these are copies; they must stay in place while the
    // pointers to them are in use.
    std::vector<std::string> stCopies = stArgs;
    std::vector<char*> stArgv;
    stArgv.reserve(stCopies.size() + 1);
    for (std::string& stArg : stCopies) {
        stArgv.push_back(stArg.data());
    }
    stArgv.push_back(nullptr);
    const int nSavedArgc = __argc;
    char** ppSavedArgv = __argv;
    __argc = static_cast<int>(stCopies.size());
    __argv = stArgv.data();
    bool bRan = false;
    InstallModalHook(body, &bRan);
    const BOOL bResult = theApp.InitInstance();
    QarnSetModalHook(nullptr);
    EXPECT_TRUE(bRan) << "the modal loop did not run";
    // Put back because the arrays behind __argv end with this function.
    __argc = nSavedArgc;
    __argv = ppSavedArgv;
    return bResult;
}
