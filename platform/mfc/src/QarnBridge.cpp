// The bridge from Qt to the message maps, and what a window does with a message by default.
#include "detail/QarnBridge.h"

#include <QtGlobal>
#include <exception>

#include "CWnd.h"
#include "detail/QarnDC.h"
#include "detail/QarnDialogWidget.h"
#include "detail/QarnWndState.h"

LRESULT QarnDeliverMessage(CWnd* pWnd, UINT nMessage, WPARAM wParam, LPARAM lParam)
{
    if (pWnd == nullptr) {
        return 0;
    }
    // Qt's event loop must not see exceptions: a handler's failure stops at this boundary.
    try {
        return pWnd->SendMessage(nMessage, wParam, lParam);
    } catch (const std::exception& e) {
        qWarning("message 0x%04x: handler failed: %s", nMessage, e.what());
    } catch (...) {
        qWarning("message 0x%04x: handler failed", nMessage);
    }
    return 0;
}

LRESULT QarnDefaultWindowProc(CWnd& wnd, UINT nMessage, WPARAM wParam, LPARAM /*lParam*/)
{
    auto* pDialog = dynamic_cast<QarnDialogWidget*>(QarnStateOf(wnd).pWidget.data());
    switch (nMessage) {
        case WM_PAINT:
            if (pDialog != nullptr) {
                pDialog->DefaultPaint();
            }
            return 0;
        case WM_ICONERASEBKGND: {
            // Erase with the window's background colour through the given device context.
            const auto hDC = QarnHandleFromParam<HDC>(wParam);
            if (hDC == nullptr || !hDC->pPainter || hDC->pWidget == nullptr) {
                return 0;
            }
            hDC->pPainter->fillRect(hDC->pWidget->rect(), hDC->pWidget->palette().window());
            return 1;
        }
        case WM_QUERYDRAGICON:
            return reinterpret_cast<LRESULT>(wnd.GetIcon(FALSE));
        default:
            return 0;
    }
}
