// CWinApp, the program's entry AfxWinMain, and the application-wide switches.
#include "CWinApp.h"

#include <QApplication>
#include <QFileInfo>
#include <QMessageLogContext>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <mutex>
#include <string>
#include <vector>

#include "QarnResources.h"
#include "detail/QarnScreenshot.h"

// NOLINTBEGIN(bugprone-reserved-identifier)
int __argc = 0;
char** __argv = nullptr;
// NOLINTEND(bugprone-reserved-identifier)

namespace {
CWinApp* g_pApp = nullptr;
bool g_bControlContainer = false;

bool IsSet(const char* pcVariable)
{
    const char* pcValue = std::getenv(pcVariable);
    return pcValue != nullptr && *pcValue != '\0';
}

// Whether the widget application has a window system to start on: a display named by the
// environment, or a platform chosen in QT_QPA_PLATFORM (offscreen, vnc, ...). Without either,
// Qt's default platform would abort the program with a message about reinstalling it.
bool HasWindowSystem()
{
    return IsSet("QT_QPA_PLATFORM") || IsSet("DISPLAY") || IsSet("WAYLAND_DISPLAY");
}

// The program's file name, for messages before the widget application exists.
const char* ProgramName(int argc, char* argv[])
{
    if (argc < 1 || argv[0] == nullptr || *argv[0] == '\0') {
        return "qarn";
    }
    const char* pcSlash = std::strrchr(argv[0], '/');
    return pcSlash != nullptr && pcSlash[1] != '\0' ? pcSlash + 1 : argv[0];
}

// One line that says what to do, and a status a script can test, instead of an abort.
void SayNoDisplay(const char* pcProgram)
{
    // The program ends with 1 either way; a failed write has nobody to tell.
    static_cast<void>(std::fprintf(stderr,
                                   "%s: no display: it needs a graphical session (DISPLAY or "
                                   "WAYLAND_DISPLAY), or QT_QPA_PLATFORM=offscreen to run "
                                   "without one\n",
                                   pcProgram));
}

// What Qt says while the widget application starts is held back: a platform that cannot start
// (a display that does not answer, a plugin that fails to load) ends the program with the one
// line above and status 1, not with Qt's lines and an abort; after a start that succeeds the
// held messages are said as Qt would have said them. The handler may run on any thread, so the
// held messages are under g_startLock.
struct QarnHeldMessage
{
    QtMsgType eType;
    std::string stCategory;
    std::string stText;
};
std::recursive_mutex g_startLock;
std::vector<QarnHeldMessage> g_heldMessages;
const char* g_pcStartingProgram = "qarn";

void HoldStartMessage(QtMsgType eType, const QMessageLogContext& rContext, const QString& rText)
{
    if (eType == QtFatalMsg) {
        // Qt aborts once this returns: the platform did not start, and nothing was shown.
        SayNoDisplay(g_pcStartingProgram);
        std::_Exit(1);
    }
    try {
        const std::lock_guard<std::recursive_mutex> lock(g_startLock);
        g_heldMessages.push_back({eType, rContext.category != nullptr ? rContext.category : "",
                                  rText.toLocal8Bit().toStdString()});
    } catch (...) {
        // Out of memory: the message is lost, as Qt's own handler would lose it.
    }
}

// Holds Qt's messages from its construction until Release (or its destruction), which puts the
// handler before it back; Release also says the held messages through that handler.
class CQarn_StartMessages
{
public:
    explicit CQarn_StartMessages(const char* pcProgram)
    {
        g_pcStartingProgram = pcProgram;
        m_pPrevious = qInstallMessageHandler(HoldStartMessage);
    }
    ~CQarn_StartMessages() { Restore(); }
    CQarn_StartMessages(const CQarn_StartMessages&) = delete;
    CQarn_StartMessages& operator=(const CQarn_StartMessages&) = delete;

    void Release()
    {
        Restore();
        std::vector<QarnHeldMessage> messages;
        {
            const std::lock_guard<std::recursive_mutex> lock(g_startLock);
            messages.swap(g_heldMessages);
        }
        for (const QarnHeldMessage& rMessage : messages) {
            const QMessageLogger logger(
                nullptr, 0, nullptr,
                rMessage.stCategory.empty() ? nullptr : rMessage.stCategory.c_str());
            const char* pcText = rMessage.stText.c_str();
            switch (rMessage.eType) {
                case QtDebugMsg:
                    logger.debug("%s", pcText);
                    break;
                case QtInfoMsg:
                    logger.info("%s", pcText);
                    break;
                case QtCriticalMsg:
                    logger.critical("%s", pcText);
                    break;
                default:
                    logger.warning("%s", pcText);
                    break;
            }
        }
    }

private:
    void Restore()
    {
        if (m_bInstalled) {
            qInstallMessageHandler(m_pPrevious);
            m_bInstalled = false;
        }
    }

    QtMessageHandler m_pPrevious = nullptr;
    bool m_bInstalled = true;
};
}  // namespace

BEGIN_MESSAGE_MAP(CWinApp, CCmdTarget)
END_MESSAGE_MAP()

CWinApp::CWinApp(LPCTSTR lpszAppName)
    : m_pMainWnd(nullptr), m_pszAppName(nullptr), m_pszRegistryKey(nullptr), m_nHelpRequests(0)
{
    if (lpszAppName != nullptr) {
        m_stAppName = lpszAppName;
        m_pszAppName = m_stAppName.c_str();
    }
    g_pApp = this;
}

CWinApp::~CWinApp()
{
    if (g_pApp == this) {
        g_pApp = nullptr;
    }
}

BOOL CWinApp::InitApplication() { return TRUE; }

BOOL CWinApp::InitInstance() { return TRUE; }

int CWinApp::Run()
{
    if (QCoreApplication::instance() == nullptr) {
        return -1;
    }
    QGuiApplication::setQuitOnLastWindowClosed(true);
    return QCoreApplication::exec();
}

int CWinApp::ExitInstance() { return 0; }

HICON CWinApp::LoadIcon(UINT nIDResource) const { return QarnLoadIconResource(nIDResource); }

void CWinApp::SetRegistryKey(LPCTSTR lpszRegistryKey)
{
    m_stRegistryKey = lpszRegistryKey != nullptr ? lpszRegistryKey : "";
    m_pszRegistryKey = m_stRegistryKey.c_str();
}

void CWinApp::OnHelp() { ++m_nHelpRequests; }

CWinApp* AfxGetApp() { return g_pApp; }

void AfxEnableControlContainer(COccManager* /*pOccManager*/) { g_bControlContainer = true; }

BOOL AfxIsControlContainerEnabled() { return g_bControlContainer ? TRUE : FALSE; }

int AfxWinMain(int argc, char* argv[])
{
    __argc = argc;
    __argv = argv;
    // Texts in the user's code page: the C library takes its locale from the environment.
    if (std::setlocale(LC_ALL, "") == nullptr &&
        std::fputs("the environment's locale is not installed; using \"C\"\n", stderr) < 0) {
        return 1;
    }
    CWinApp* pApp = AfxGetApp();
    if (pApp == nullptr) {
        return 1;
    }
    if (pApp->InitApplication() == FALSE) {
        return pApp->ExitInstance();
    }
    if (!HasWindowSystem()) {
        SayNoDisplay(ProgramName(argc, argv));
        return 1;
    }
    // Qt sees the program's name only: the command line belongs to the program.
    char pcDefaultName[] = "qarn";
    char* ppQtArgv[] = {argc > 0 && argv[0] != nullptr ? argv[0] : pcDefaultName, nullptr};
    int nQtArgc = 1;
    try {
        // A display that is named but does not answer fails inside the constructor.
        CQarn_StartMessages startMessages(ProgramName(argc, argv));
        QApplication app(nQtArgc, ppQtArgv);
        startMessages.Release();
        // A dialog program has no main loop; closing its last window must not end it early.
        QGuiApplication::setQuitOnLastWindowClosed(false);
        if (pApp->m_pszAppName == nullptr) {
            pApp->m_stAppName = QFileInfo(QString::fromLocal8Bit(ppQtArgv[0]))
                                    .fileName()
                                    .toLocal8Bit()
                                    .toStdString();
            pApp->m_pszAppName = pApp->m_stAppName.c_str();
        }
        QCoreApplication::setApplicationName(QString::fromLocal8Bit(pApp->m_pszAppName));
        const int nResult = pApp->InitInstance() != FALSE ? pApp->Run() : pApp->ExitInstance();
        return QarnScreenshotSucceeded() ? nResult : 2;
    } catch (const std::exception& e) {
        if (std::fprintf(stderr, "%s\n", e.what()) < 0) {
            return 1;
        }
    }
    return 1;
}
