// CDialog: building the window from its template, the modal loop, and DDX_Control.
#include "CDialog.h"

#include <QApplication>
#include <QTimer>
#include <memory>

#include "detail/QarnDialogWidget.h"
#include "detail/QarnHooks.h"
#include "detail/QarnScreenshot.h"
#include "detail/QarnSystemState.h"
#include "detail/QarnWidgetAccess.h"
#include "detail/QarnWndState.h"

namespace {

// Runs a modal dialog from its registered template. DoModal builds the widget, attaches it to the
// window's state, delivers the size limits and the size, calls OnInitDialog and only then enters
// the modal loop; the state lets go of the widget before it is destroyed. EndDialog records the
// result and ends the loop, and OnOK and OnCancel reach it through the message map. UpdateData
// hands a CDataExchange to DoDataExchange, from which DDX_Control can attach window objects to the
// template's controls.
bool NeedsCommonControls(const QarnDialogResource& res)
{
    for (std::size_t i = 0; i < res.nItems; ++i) {
        if (res.pItems[i].eKind == QarnControlKind::ListView) {
            return true;
        }
    }
    return false;
}

QarnDialogWidget* DialogWidgetOf(const CWnd& wnd)
{
    return dynamic_cast<QarnDialogWidget*>(QarnWidgetOf(wnd));
}

}  // namespace

BEGIN_MESSAGE_MAP(CDialog, CWnd)
    ON_COMMAND(IDOK, OnOK)
    ON_COMMAND(IDCANCEL, OnCancel)
END_MESSAGE_MAP()

CDialog::CDialog(UINT nIDTemplate, CWnd* pParentWnd)
    : m_nIDTemplate(nIDTemplate), m_pParentWnd(pParentWnd), m_nModalResult(-1), m_bEnded(false)
{
}

CDialog::~CDialog() = default;

INT_PTR CDialog::DoModal()
{
    const QarnDialogResource* pRes = QarnFindDialogResource(m_nIDTemplate);
    if (pRes == nullptr || qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) {
        return -1;
    }
    if (NeedsCommonControls(*pRes) && !QarnCommonControlsRegistered()) {
        return -1;
    }
    QWidget* pParent = m_pParentWnd != nullptr ? QarnWidgetOf(*m_pParentWnd) : nullptr;
    const auto pWidget = std::make_unique<QarnDialogWidget>(*this, *pRes, pParent);
    QarnWndState& state = QarnStateOf(*this);
    state.pWidget = pWidget.get();
    m_nModalResult = -1;
    m_bEnded = false;

    // As a new window does, the dialog learns its limits and its size before WM_INITDIALOG.
    pWidget->ApplyMinMaxInfo();
    pWidget->DeliverSize();
    const BOOL bSetFocus = OnInitDialog();
    // OnInitDialog may already have called EndDialog; the loop is then skipped and the recorded
    // result returned.
    if (!m_bEnded) {
        if (bSetFocus != FALSE) {
            pWidget->FocusFirstTabStop();
        }
        if (const char* pcPath = QarnScreenshotPath()) {
            QarnScheduleScreenshot(*this, *pWidget, pcPath);
        } else if (const QarnModalHook& hook = QarnGetModalHook()) {
            // The zero timer fires once exec runs the event loop, so the hook meets a running
            // dialog. With the widget as context, the call is dropped if the widget goes first.
            QTimer::singleShot(0, pWidget.get(), [this, hook]() { hook(*this); });
        }
        const int nExecResult = pWidget->exec();
        // A result given to EndDialog wins; exec's own counts only when the widget closed in
        // another way.
        if (!m_bEnded) {
            m_nModalResult = nExecResult;
        }
    }
    state.pWidget = nullptr;
    return m_nModalResult;
}

void CDialog::EndDialog(int nResult)
{
    m_nModalResult = nResult;
    m_bEnded = true;
    if (QarnDialogWidget* pWidget = DialogWidgetOf(*this)) {
        pWidget->End(nResult);
    }
}

void CDialog::MapDialogRect(LPRECT lpRect) const
{
    const QarnDialogWidget* pWidget = DialogWidgetOf(*this);
    if (lpRect == nullptr || pWidget == nullptr) {
        return;
    }
    // Right and bottom are rebuilt from origin and size because QRect::right() is left + width -
    // 1: left 5 and width 10 must give 15, not 14.
    const QRect rPixels =
        QarnMapDialogRect(pWidget->BaseUnits(), lpRect->left, lpRect->top,
                          lpRect->right - lpRect->left, lpRect->bottom - lpRect->top);
    *lpRect = RECT{rPixels.left(), rPixels.top(), rPixels.left() + rPixels.width(),
                   rPixels.top() + rPixels.height()};
}

BOOL CDialog::UpdateData(BOOL bSaveAndValidate)
{
    CDataExchange dx(this, bSaveAndValidate);
    DoDataExchange(&dx);
    return TRUE;
}

BOOL CDialog::OnInitDialog()
{
    // The template's strings go in before the exchange, so DoDataExchange finds them in the
    // controls.
    if (QarnDialogWidget* pWidget = DialogWidgetOf(*this)) {
        pWidget->ApplyInitialData();
    }
    UpdateData(FALSE);
    return TRUE;
}

void CDialog::DoDataExchange(CDataExchange* /*pDX*/) {}

void CDialog::OnOK()
{
    UpdateData(TRUE);
    EndDialog(IDOK);
}

void CDialog::OnCancel() { EndDialog(IDCANCEL); }

void DDX_Control(CDataExchange* pDX, int nIDC, CWnd& rControl)
{
    if (pDX == nullptr || pDX->m_pDlgWnd == nullptr) {
        return;
    }
    QWidget* pControl = QarnControlWidget(*pDX->m_pDlgWnd, nIDC);
    if (pControl == nullptr) {
        return;
    }
    // The cached list view and model belong to the widget attached before. Clearing them makes the
    // next list call look them up in the new one.
    QarnWndState& state = QarnStateOf(rControl);
    state.pWidget = pControl;
    state.pListView = nullptr;
    state.pListModel = nullptr;
    state.nId = nIDC;
}
