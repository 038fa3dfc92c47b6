// CWinApp and the program's entry: the application object, its start and its resources.
#pragma once

#include <string>

#include "CWnd.h"

class COccManager;  // the ActiveX control container manager; this layer hosts none

// The one application object. Its constructor makes it the object that AfxGetApp returns.
// AfxWinMain sets the locale from the environment, calls InitApplication, creates the widget
// application, calls InitInstance and, when that returns TRUE, Run; otherwise the program
// ends at once. With no display in the environment (DISPLAY, WAYLAND_DISPLAY) and no platform
// chosen in QT_QPA_PLATFORM, it says so in one line on standard error after InitApplication
// and returns 1, without creating the widget application.
class CWinApp : public CCmdTarget
{
public:
    // A null name takes the program's file name when AfxWinMain starts.
    explicit CWinApp(LPCTSTR lpszAppName = nullptr);
    ~CWinApp() override;

    // Called by AfxWinMain before the widget application exists (no window can be made yet);
    // FALSE ends the program at once with ExitInstance's result. TRUE by default.
    virtual BOOL InitApplication();
    virtual BOOL InitInstance();
    // The message loop for applications whose InitInstance returns TRUE; its exit code.
    virtual int Run();
    virtual int ExitInstance();

    // The icon resource nIDResource as a shared handle, or null when there is none.
    HICON LoadIcon(UINT nIDResource) const;
    // The key under which settings would be kept; this layer stores none.
    void SetRegistryKey(LPCTSTR lpszRegistryKey);
    // ID_HELP: the program ships no help file, so this only counts the request.
    void OnHelp();
    int GetHelpRequestCount() const { return m_nHelpRequests; }

    CWnd* m_pMainWnd;
    LPCTSTR m_pszAppName;
    LPCTSTR m_pszRegistryKey;

    DECLARE_MESSAGE_MAP()

private:
    friend int AfxWinMain(int argc, char* argv[]);
    std::string m_stAppName;
    std::string m_stRegistryKey;
    int m_nHelpRequests;
};

// The application object, or null before it is constructed.
CWinApp* AfxGetApp();
// The program's entry, called by main with the command line split into arguments.
int AfxWinMain(int argc, char* argv[]);

// Switches on the hosting of ActiveX controls. No control of this layer is one, so this only
// records the request.
void AfxEnableControlContainer(COccManager* pOccManager = nullptr);
BOOL AfxIsControlContainerEnabled();

// The command line as the runtime splits it, the program's name first; set by AfxWinMain.
// NOLINTBEGIN(bugprone-reserved-identifier): the runtime's own names for them.
extern int __argc;
extern char** __argv;
// NOLINTEND(bugprone-reserved-identifier)
