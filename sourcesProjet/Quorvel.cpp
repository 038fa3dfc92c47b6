// The viewer's application object and its start-up.
#include "Quorvel.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "QuorvelDlg.h"

#ifndef QUORVEL_VERSION
#define QUORVEL_VERSION "0"
#endif

namespace {

constexpr const char* USAGE =
    "Usage: quorvel [FILE]\n"
    "       quorvel FILE FILE...\n"
    "       quorvel --day FILE\n"
    "Shows the records of day files in a window. FILE is loaded at start-up with the start\n"
    "settings (customer messages, newest first); several files are shown merged by\n"
    "timestamp, with a column naming each row's file.\n"
    "\n"
    "  --day FILE   show the whole day of FILE: its customer and debug file merged\n"
    "  --no-settings  start with the start settings and remember nothing (also\n"
    "               QUORVEL_NO_SETTINGS=1)\n"
    "  --help       print this help and exit\n"
    "  --version    print the version and exit\n"
    "\n"
    "Keys in the window: Ctrl+F find, F3 / Shift+F3 next / previous match, Ctrl+C copy rows,\n"
    "Ctrl+A select all, Alt+Enter details, F5 reload, Ctrl+T follow the file, Ctrl+O choose a\n"
    "file, Ctrl+Page Up / Ctrl+Page Down the day before / after, Enter load, Escape close.\n"
    "Environment: QUORVEL_SCREENSHOT=FILE.png saves a picture of the window and closes it.\n";

// Whether a file (of any kind) of this name exists, so that it is loaded rather than read as
// an option.
bool Exists(const char* pcPath)
{
    struct stat st = {};
    return stat(pcPath, &st) == 0;
}

}  // namespace

BEGIN_MESSAGE_MAP(CQuorvelApp, CWinApp)
    ON_COMMAND(ID_HELP, CWinApp::OnHelp)
END_MESSAGE_MAP()

// A null name: the framework takes the program's own.
CQuorvelApp::CQuorvelApp() : CWinApp(nullptr) {}

CQuorvelApp::~CQuorvelApp() = default;

// Defined before anything of the logging toolkit is linked in, so it is constructed before
// theLogWriter and destroyed after it.
CQuorvelApp theApp;

BOOL CQuorvelApp::InitApplication()
{
    if (__argc == 2 && __argv[1] != nullptr && !Exists(__argv[1])) {
        // The answer is all the program does; a failed write has nobody to tell.
        if (std::strcmp(__argv[1], "--help") == 0) {
            static_cast<void>(std::fputs(USAGE, stdout));
            return FALSE;
        }
        if (std::strcmp(__argv[1], "--version") == 0) {
            static_cast<void>(std::printf("quorvel %s\n", QUORVEL_VERSION));
            return FALSE;
        }
    }
    QarnSetScreenshotPath(std::getenv("QUORVEL_SCREENSHOT"));
    return TRUE;
}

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
    // "--no-settings" (unless a file is called so) keeps the settings off for the process.
    std::vector<std::string> stArgs;
    for (int i = 1; i < __argc; ++i) {
        if (__argv[i] == nullptr) {
            continue;
        }
        if (std::strcmp(__argv[i], "--no-settings") == 0 && !Exists(__argv[i])) {
            if (setenv("QUORVEL_NO_SETTINGS", "1", 1) != 0) {
                std::perror("quorvel: --no-settings");
            }
            continue;
        }
        stArgs.emplace_back(__argv[i]);
    }
    // One argument is the file to load; several are shown merged, and "--day FILE" (unless a
    // file is called so) shows that file's whole day.
    if (stArgs.size() == 2 && stArgs[0] == "--day" && !Exists(stArgs[0].c_str())) {
        dlg.SetLogFiles({stArgs[1]}, true);
    } else if (stArgs.size() > 1) {
        dlg.SetLogFiles(stArgs, false);
    } else if (stArgs.size() == 1) {
        dlg.SetLogFile(stArgs[0].c_str());
    }
    dlg.DoModal();
    return FALSE;
}
