// The common controls switch, system metrics and the names of dropped files.
#include "QarnSystem.h"

#include <malloc.h>

#include <QApplication>
#include <QByteArray>
#include <QCursor>
#include <QEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>

#include "detail/QarnDrop.h"
#include "detail/QarnSystemState.h"
#include "detail/QarnText.h"

namespace {

bool g_bCommonControls = false;

// Swallows user input while it is installed, noting whether Escape was pressed.
class InputSink final : public QObject
{
public:
    bool EscapePressed() const { return m_bEscape; }

    bool eventFilter(QObject* /*pWatched*/, QEvent* pEvent) override
    {
        switch (pEvent->type()) {
            case QEvent::KeyPress:
                if (static_cast<QKeyEvent*>(pEvent)->key() == Qt::Key_Escape) {
                    m_bEscape = true;
                }
                return true;
            case QEvent::KeyRelease:
            case QEvent::ShortcutOverride:
            case QEvent::Shortcut:
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonRelease:
            case QEvent::MouseButtonDblClick:
            case QEvent::Wheel:
            case QEvent::ContextMenu:
            case QEvent::TouchBegin:
            case QEvent::TouchUpdate:
            case QEvent::TouchEnd:
                return true;
            default:
                return false;
        }
    }

private:
    bool m_bEscape = false;
};

// Handles what waits but timers and file watches, with the input dropped; whether Escape was
// pressed meanwhile.
bool DropPendingInput()
{
    QCoreApplication* pApp = QCoreApplication::instance();
    if (pApp == nullptr) {
        return false;
    }
    InputSink sink;
    pApp->installEventFilter(&sink);
    // What the window system delivered meanwhile and what was posted; timers and socket
    // notifiers (file watches) wait for the event loop, as they would have without this.
    const QEventLoop::ProcessEventsFlags flags =
        QEventLoop::ExcludeSocketNotifiers | QEventLoop::X11ExcludeTimers;
    QCoreApplication::processEvents(flags);
    QCoreApplication::processEvents(flags);
    pApp->removeEventFilter(&sink);
    return sink.EscapePressed();
}

}  // namespace

void InitCommonControls() { g_bCommonControls = true; }

bool QarnCommonControlsRegistered() { return g_bCommonControls; }

int GetSystemMetrics(int nIndex)
{
    switch (nIndex) {
        case SM_CXICON:
        case SM_CYICON:
            return 32;
        case SM_CXSMICON:
        case SM_CYSMICON:
            return 16;
        case SM_CXSCREEN:
        case SM_CYSCREEN: {
            const QScreen* pScreen =
                QGuiApplication::instance() != nullptr ? QGuiApplication::primaryScreen() : nullptr;
            if (pScreen == nullptr) {
                return 0;
            }
            return nIndex == SM_CXSCREEN ? pScreen->size().width() : pScreen->size().height();
        }
        default:
            return 0;
    }
}

UINT DragQueryFile(HDROP hDrop, UINT iFile, LPTSTR lpszFile, UINT cch)
{
    if (hDrop == nullptr) {
        return 0;
    }
    if (iFile == 0xFFFFFFFF) {
        return static_cast<UINT>(hDrop->stFiles.size());
    }
    if (iFile >= hDrop->stFiles.size()) {
        return 0;
    }
    const std::string& stName = hDrop->stFiles[iFile];
    if (lpszFile == nullptr) {
        return static_cast<UINT>(stName.size());
    }
    const int nMax = cch > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(cch);
    return static_cast<UINT>(
        QarnCopyBytes(QByteArray::fromRawData(stName.data(), static_cast<qsizetype>(stName.size())),
                      lpszFile, nMax));
}

void QarnDiscardPendingInput() { DropPendingInput(); }

BOOL QarnReturnFreeMemory()
{
    // 0 keeps no pad at the top of the heap; the result only says whether pages went back.
    return malloc_trim(0) == 1 ? TRUE : FALSE;
}

BOOL QarnPollEscape() { return DropPendingInput() ? TRUE : FALSE; }

CWaitCursor::CWaitCursor()
    : m_bActive(qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr)
{
    if (m_bActive) {
        QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    }
}

CWaitCursor::~CWaitCursor() { Restore(); }

void CWaitCursor::Restore()
{
    if (m_bActive) {
        m_bActive = false;
        QApplication::restoreOverrideCursor();
    }
}
