// CWnd: window operations on the attached widget, and message routing through the map.
#include "CWnd.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPixmap>
#include <QPushButton>
#include <algorithm>
#include <cstdio>

#include "CWinApp.h"
#include "QarnSystem.h"
#include "detail/QarnBridge.h"
#include "detail/QarnHooks.h"
#include "detail/QarnIcon.h"
#include "detail/QarnScreenshot.h"
#include "detail/QarnSettingsState.h"
#include "detail/QarnText.h"
#include "detail/QarnWndState.h"

namespace {

// Carries out window operations on the Qt widget held in a window's QarnWndState and routes
// messages through the message map. SendMessage calls WindowProc, which links the message into the
// state, looks for a handler with OnWndMsg and falls back to DefWindowProc. The base handlers call
// Default, which takes the linked message and gives it to DefWindowProc. The widget pointer can be
// null, so the operations test it and otherwise do nothing or return a neutral value. What counts
// as a widget's text depends on its class, with the title coming first for a top-level widget.
QString WidgetText(const QWidget& widget)
{
    if (widget.isWindow()) {
        return widget.windowTitle();
    }
    if (const auto* pEdit = qobject_cast<const QLineEdit*>(&widget)) {
        return pEdit->text();
    }
    if (const auto* pButton = qobject_cast<const QAbstractButton*>(&widget)) {
        return pButton->text();
    }
    if (const auto* pLabel = qobject_cast<const QLabel*>(&widget)) {
        return pLabel->text();
    }
    if (const auto* pCombo = qobject_cast<const QComboBox*>(&widget)) {
        return pCombo->currentText();
    }
    return QString();
}

// Tests the classes in the same order as WidgetText, so both address the same text; keep the two
// in step. A combo box that is not editable shows its selection, which stays as it was.
void SetWidgetText(QWidget& widget, const QString& stText)
{
    if (widget.isWindow()) {
        widget.setWindowTitle(stText);
    } else if (auto* pEdit = qobject_cast<QLineEdit*>(&widget)) {
        pEdit->setText(stText);
    } else if (auto* pButton = qobject_cast<QAbstractButton*>(&widget)) {
        pButton->setText(stText);
    } else if (auto* pLabel = qobject_cast<QLabel*>(&widget)) {
        pLabel->setText(stText);
        // Has to follow setText, because the fit is worked out for the text the label now holds.
        QarnFitLabelText(*pLabel);
    } else if (auto* pCombo = qobject_cast<QComboBox*>(&widget)) {
        if (pCombo->isEditable()) {
            pCombo->setEditText(stText);
        }
    }
}

// The window icon from the small and the large picture (the large one at the system size).
QIcon WindowIcon(HICON hSmall, HICON hBig)
{
    // One icon carries both pictures, and Qt picks the better size for each use. With neither
    // picture it stays empty.
    QIcon icon;
    if (hSmall != nullptr && !hSmall->image.isNull()) {
        icon.addPixmap(QPixmap::fromImage(hSmall->image));
    }
    if (hBig != nullptr && !hBig->image.isNull()) {
        const QSize size(GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CYICON));
        icon.addPixmap(QPixmap::fromImage(
            hBig->image.scaled(size, Qt::IgnoreAspectRatio, Qt::FastTransformation)));
    }
    return icon;
}

QMessageBox::Icon BoxIcon(UINT nType)
{
    // The icon bits form one number, not separate flags: in Win32 the warning's 0x30 contains the
    // bits of both 0x10 and 0x20. They are therefore compared whole.
    switch (nType & MB_ICONMASK) {
        case MB_ICONERROR:
            return QMessageBox::Critical;
        case MB_ICONQUESTION:
            return QMessageBox::Question;
        case MB_ICONWARNING:
            return QMessageBox::Warning;
        case MB_ICONINFORMATION:
            return QMessageBox::Information;
        default:
            return QMessageBox::NoIcon;
    }
}

QMessageBox::StandardButtons BoxButtons(UINT nType)
{
    // Each button offered here needs its case in BoxAnswer, or it would come back to the caller as
    // IDOK.
    switch (nType & MB_TYPEMASK) {
        case MB_OKCANCEL:
            return QMessageBox::Ok | QMessageBox::Cancel;
        case MB_YESNO:
            return QMessageBox::Yes | QMessageBox::No;
        default:
            return QMessageBox::Ok;
    }
}

int BoxAnswer(int nButton)
{
    switch (nButton) {
        case QMessageBox::Cancel:
            return IDCANCEL;
        case QMessageBox::Yes:
            return IDYES;
        case QMessageBox::No:
            return IDNO;
        default:
            return IDOK;
    }
}

// Links a message to the window while its handlers run and unlinks it however they end: an
// exception thrown by a handler must not leave the window pointing into this stack frame.
class QarnMessageScope
{
public:
    // The message that was current is saved as pOuter before the pointer is overwritten, so nested
    // sends form a chain on the stack. A WM_SIZE sent from a WM_COMMAND handler points to the
    // command, which becomes current again when the size is done.
    QarnMessageScope(QarnWndState& state, UINT nMessage, WPARAM wParam, LPARAM lParam)
        : m_state(state), m_current{nMessage, wParam, lParam, state.pCurrentMessage}
    {
        m_state.pCurrentMessage = &m_current;
    }
    ~QarnMessageScope() { m_state.pCurrentMessage = m_current.pOuter; }
    QarnMessageScope(const QarnMessageScope&) = delete;
    QarnMessageScope& operator=(const QarnMessageScope&) = delete;

private:
    QarnWndState& m_state;
    const QarnCurrentMessage m_current;
};

}  // namespace

// The state can be changed even through a const CWnd, since constness does not pass through the
// pointer. The list control relies on this to cache its view and model from const methods.
QarnWndState& QarnStateOf(const CWnd& wnd) { return *wnd.m_pState; }

BEGIN_MESSAGE_MAP(CWnd, CCmdTarget)
END_MESSAGE_MAP()

CWnd::CWnd() : m_pState(std::make_unique<QarnWndState>()) {}

CWnd::~CWnd()
{
    // The application may still name this window as its main one, and the pointer would dangle.
    // There may also be no application object, hence the null test.
    CWinApp* pApp = AfxGetApp();
    if (pApp != nullptr && pApp->m_pMainWnd == this) {
        pApp->m_pMainWnd = nullptr;
    }
}

void CWnd::SetWindowText(LPCTSTR lpszString)
{
    if (QWidget* pWidget = m_pState->pWidget) {
        SetWidgetText(*pWidget, QarnFromLocal(lpszString));
    }
}

int CWnd::GetWindowText(LPTSTR lpszStringBuf, int nMaxCount) const
{
    const QWidget* pWidget = m_pState->pWidget;
    if (pWidget == nullptr) {
        return QarnCopyBytes(QByteArray(), lpszStringBuf, nMaxCount);
    }
    return QarnCopyToCharBuffer(WidgetText(*pWidget), lpszStringBuf, nMaxCount);
}

int CWnd::GetWindowTextLength() const
{
    const QWidget* pWidget = m_pState->pWidget;
    // Counts bytes in the local 8-bit encoding, not characters: an accented letter that UTF-8
    // writes in two bytes counts as 2. The terminating NUL is not included.
    return pWidget != nullptr ? static_cast<int>(WidgetText(*pWidget).toLocal8Bit().size()) : 0;
}

BOOL CWnd::EnableWindow(BOOL bEnable)
{
    QWidget* pWidget = m_pState->pWidget;
    if (pWidget == nullptr) {
        return FALSE;
    }
    // The return value tells whether the window was disabled before the call, so it is read ahead
    // of setEnabled. FALSE also comes back when there is no widget.
    const BOOL bWasDisabled = pWidget->testAttribute(Qt::WA_Disabled) ? TRUE : FALSE;
    pWidget->setEnabled(bEnable != FALSE);
    return bWasDisabled;
}

BOOL CWnd::IsWindowEnabled() const
{
    const QWidget* pWidget = m_pState->pWidget;
    return pWidget != nullptr && pWidget->isEnabled() ? TRUE : FALSE;
}

void CWnd::GetClientRect(LPRECT lpRect) const
{
    if (lpRect == nullptr) {
        return;
    }
    // The origin is always 0, 0, so right and bottom equal the width and height. Without a widget
    // the caller gets an empty rectangle, not an unset one.
    const QWidget* pWidget = m_pState->pWidget;
    *lpRect = RECT{0, 0, pWidget != nullptr ? pWidget->width() : 0,
                   pWidget != nullptr ? pWidget->height() : 0};
}

void CWnd::MoveWindow(int x, int y, int nWidth, int nHeight, BOOL bRepaint)
{
    QWidget* pWidget = m_pState->pWidget;
    if (pWidget == nullptr) {
        return;
    }
    const int nClampedWidth = std::max(0, nWidth);
    const int nClampedHeight = std::max(0, nHeight);
    // For a top-level widget, move places the outer frame while resize sets the area inside it.
    // With setGeometry the inner area would land on x, y and the title bar above it.
    if (pWidget->isWindow()) {
        pWidget->move(x, y);
        pWidget->resize(nClampedWidth, nClampedHeight);
    } else {
        pWidget->setGeometry(x, y, nClampedWidth, nClampedHeight);
    }
    if (bRepaint != FALSE) {
        pWidget->update();
    }
}

BOOL CWnd::IsIconic() const
{
    const QWidget* pWidget = m_pState->pWidget;
    return pWidget != nullptr && pWidget->isMinimized() ? TRUE : FALSE;
}

int CWnd::GetDlgCtrlID() const { return m_pState->nId; }

void CWnd::UpdateWindow()
{
    if (QWidget* pWidget = m_pState->pWidget) {
        // Paints before returning, unlike update, which only queues a paint. A long handler can
        // thus show its progress without going back to the event loop.
        pWidget->repaint();
    }
}

DWORD CWnd::GetStyle() const
{
    const QWidget* pWidget = m_pState->pWidget;
    // The style lives in a property of the widget, and a property that was never set reads as 0.
    return pWidget != nullptr ? pWidget->property(QARN_STYLE_PROPERTY).toUInt() : 0;
}

BOOL CWnd::ModifyStyle(DWORD dwRemove, DWORD dwAdd)
{
    QWidget* pWidget = m_pState->pWidget;
    if (pWidget == nullptr) {
        return FALSE;
    }
    const DWORD dwOld = GetStyle();
    // Bits are removed first and added second, so a bit in both masks ends up set: old 5, remove 1
    // and add 3 give 4 | 3 = 7. An unchanged style returns FALSE, as a missing widget does.
    const DWORD dwNew = (dwOld & ~dwRemove) | dwAdd;
    if (dwNew == dwOld) {
        return FALSE;
    }
    pWidget->setProperty(QARN_STYLE_PROPERTY, static_cast<uint>(dwNew));
    // On item views the selection mode has to follow the recorded style, or the list would go on
    // selecting as before.
    if (auto* pList = qobject_cast<QAbstractItemView*>(pWidget)) {
        pList->setSelectionMode((dwNew & LVS_SINGLESEL) != 0
                                    ? QAbstractItemView::SingleSelection
                                    : QAbstractItemView::ExtendedSelection);
    }
    return TRUE;
}

LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    // No queue is involved: the handler runs on the caller's stack and has finished when this
    // returns.
    return WindowProc(message, wParam, lParam);
}

HICON CWnd::SetIcon(HICON hIcon, BOOL bBigIcon)
{
    HICON& hSlot = bBigIcon != FALSE ? m_pState->hBigIcon : m_pState->hSmallIcon;
    const HICON hPrevious = hSlot;
    hSlot = hIcon;
    if (QWidget* pWidget = m_pState->pWidget) {
        // Built anew from both slots, because setWindowIcon replaces the whole icon and the other
        // picture would be lost.
        pWidget->setWindowIcon(WindowIcon(m_pState->hSmallIcon, m_pState->hBigIcon));
    }
    return hPrevious;
}

HICON CWnd::GetIcon(BOOL bBigIcon) const
{
    return bBigIcon != FALSE ? m_pState->hBigIcon : m_pState->hSmallIcon;
}

int CWnd::MessageBox(LPCTSTR lpszText, LPCTSTR lpszCaption, UINT nType)
{
    // The shorter overloads fill in null and end in the longest one, which does the work.
    return MessageBox(lpszText, lpszCaption, nType, nullptr);
}

int CWnd::MessageBox(LPCTSTR lpszText, LPCTSTR lpszCaption, UINT nType, LPCTSTR lpszDetail)
{
    return MessageBox(lpszText, lpszCaption, nType, lpszDetail, nullptr);
}

int CWnd::MessageBox(LPCTSTR lpszText, LPCTSTR lpszCaption, UINT nType, LPCTSTR lpszDetail,
                     LPCTSTR lpszSecondButton)
{
    const char* pcText = lpszText != nullptr ? lpszText : "";
    const char* pcCaption = lpszCaption != nullptr ? lpszCaption : "Error";
    const char* pcDetail = lpszDetail != nullptr ? lpszDetail : "";
    const char* pcSecond = lpszSecondButton != nullptr ? lpszSecondButton : "";
    // The hook's parameters have no place for the detail and the second button, so both are
    // recorded before it is called, on every call.
    QarnRecordMessageBoxDetail(pcDetail);
    QarnRecordMessageBoxButton(pcSecond);
    // Three cases answer without a box, in this order: a hook replies in the user's place, the
    // picture-taking mode prints the text, and a program without a QApplication gets 0, since no
    // widget can exist there.
    if (const QarnMessageBoxHook& hook = QarnGetMessageBoxHook()) {
        return hook(pcText, pcCaption, nType);
    }
    if (QarnScreenshotPath() != nullptr) {
        // Taking a picture runs unattended: the box is reported, not shown.
        const int nWritten = pcDetail[0] != '\0'
                                 ? std::fprintf(stderr, "%s: %s\n%s\n", pcCaption, pcText, pcDetail)
                                 : std::fprintf(stderr, "%s: %s\n", pcCaption, pcText);
        return nWritten < 0 ? 0 : IDOK;
    }
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) {
        return 0;
    }
    QWidget* pOwner = m_pState->pWidget;
    // A box opened from a control is owned by the control's top-level window.
    QMessageBox box(BoxIcon(nType), QarnFromLocal(pcCaption), QarnFromLocal(pcText),
                    BoxButtons(nType), pOwner != nullptr ? pOwner->window() : nullptr);
    box.setTextFormat(Qt::PlainText);
    if (pcDetail[0] != '\0') {
        // Escaping comes before the newlines are replaced; the other way round, the break tags
        // would be escaped too and appear as text.
        box.setInformativeText(QarnFromLocal(pcDetail).toHtmlEscaped().replace('\n', "<br>"));
    }
    box.setWindowModality(Qt::ApplicationModal);
    QAbstractButton* pSecond = nullptr;
    if (pcSecond[0] != '\0') {
        pSecond = box.addButton(QarnFromLocal(pcSecond), QMessageBox::ActionRole);
        // Enter and Escape keep giving the box's own answer.
        box.setDefaultButton(QMessageBox::Ok);
        box.setEscapeButton(box.button(QMessageBox::Ok));
    }
    const int nButton = box.exec();
    // Tested before BoxAnswer, which knows only the standard buttons and would turn the added one
    // into IDOK.
    if (pSecond != nullptr && box.clickedButton() == pSecond) {
        return IDCONTINUE;
    }
    return BoxAnswer(nButton);
}

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // Stays in place for the handler and the default procedure alike, since Default needs the
    // linked message while either runs.
    const QarnMessageScope scope(*m_pState, message, wParam, lParam);
    LRESULT lResult = 0;
    if (!OnWndMsg(message, wParam, lParam, &lResult)) {
        lResult = DefWindowProc(message, wParam, lParam);
    }
    return lResult;
}

BOOL CWnd::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    if (message == WM_COMMAND) {
        // The low word is the id and the high word the notification code: 0x00010005 means id 5
        // with code 1.
        const UINT nId = LOWORD(wParam);
        const UINT nCode = HIWORD(wParam);
        if (OnCmdMsg(nId, nCode, pResult)) {
            return TRUE;
        }
        // Commands that no window handles go on to the application (ID_HELP).
        CWinApp* pApp = AfxGetApp();
        return pApp != nullptr && pApp->OnCmdMsg(nId, nCode, pResult) ? TRUE : FALSE;
    }
    const QarnMessageMapEntry* pEntry = FindMessageEntry(message, 0, 0);
    // FALSE sends the message to the default procedure. Once an entry is found the message counts
    // as handled, and default treatment then depends on the handler asking for it.
    if (pEntry == nullptr) {
        return FALSE;
    }
    *pResult = pEntry->pfnThunk(this, wParam, lParam);
    return TRUE;
}

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    return QarnDefaultWindowProc(*this, message, wParam, lParam);
}

LRESULT CWnd::Default()
{
    // The parameters come from the linked message, so they are those that arrived, even if the
    // handler changed its own copies. Outside a message there is nothing to repeat and the result
    // is 0.
    const QarnCurrentMessage* pCurrent = m_pState->pCurrentMessage;
    if (pCurrent == nullptr) {
        return 0;
    }
    return DefWindowProc(pCurrent->nMessage, pCurrent->wParam, pCurrent->lParam);
}

// This and the base handlers below ignore their arguments and repeat the message as it arrived. An
// override that calls its base with altered values therefore still gets the default treatment of
// the original ones.
void CWnd::OnPaint() { Default(); }

void CWnd::OnSize(UINT /*nType*/, int /*cx*/, int /*cy*/) { Default(); }

void CWnd::OnGetMinMaxInfo(MINMAXINFO* /*lpMMI*/) { Default(); }

void CWnd::OnDropFiles(HDROP /*hDropInfo*/) { Default(); }
