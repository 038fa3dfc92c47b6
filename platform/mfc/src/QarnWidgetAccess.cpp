// The widgets behind windows and the controls of running dialogs.
#include "detail/QarnWidgetAccess.h"

#include "CWnd.h"
#include "detail/QarnDialogWidget.h"
#include "detail/QarnWndState.h"

QWidget* QarnWidgetOf(const CWnd& wnd) { return wnd.GetLayerState()->pWidget.data(); }

QWidget* QarnControlWidget(const CWnd& dlg, int nId)
{
    const auto* pDialog = dynamic_cast<const QarnDialogWidget*>(QarnWidgetOf(dlg));
    return pDialog != nullptr ? pDialog->Control(nId) : nullptr;
}
