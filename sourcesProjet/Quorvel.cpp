// The viewer's application object and its start-up.
#include "Quorvel.h"

#include "QuorvelDlg.h"

BEGIN_MESSAGE_MAP(CQuorvelApp, CWinApp)
    ON_COMMAND(ID_HELP, CWinApp::OnHelp)
END_MESSAGE_MAP()

// A null name: the framework takes the program's own.
CQuorvelApp::CQuorvelApp() : CWinApp(nullptr) {}

CQuorvelApp::~CQuorvelApp() = default;

// Defined before anything of the logging toolkit is linked in, so it is constructed before
// theLogWriter and destroyed after it.
CQuorvelApp theApp;

BOOL CQuorvelApp::InitInstance()
{
    InitCommonControls();
    CWinApp::InitInstance();
    AfxEnableControlContainer(nullptr);
    // The registry key is 8-bit text: each e with acute accent is the byte 0xE9.
    SetRegistryKey(
        "Applications locales g\xE9n\xE9r\xE9"
        "es par AppWizard");

    CQuorvelDlg dlg(nullptr);
    m_pMainWnd = &dlg;
    // The first argument after the program's name is the file to load; others are ignored.
    if (__argc > 1) {
        dlg.SetLogFile(__argv[1]);
    }
    dlg.DoModal();
    return FALSE;
}
