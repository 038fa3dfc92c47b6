// The widgets behind windows, the controls of running dialogs, and reading a list in place.
#include "detail/QarnWidgetAccess.h"

#include "CWnd.h"
#include "detail/QarnDialogWidget.h"
#include "detail/QarnListModel.h"
#include "detail/QarnWndState.h"

QWidget* QarnWidgetOf(const CWnd& wnd) { return QarnStateOf(wnd).pWidget.data(); }

QWidget* QarnControlWidget(const CWnd& dlg, int nId)
{
    const auto* pDialog = dynamic_cast<const QarnDialogWidget*>(QarnWidgetOf(dlg));
    return pDialog != nullptr ? pDialog->Control(nId) : nullptr;
}

bool QarnListRowBytes(const CWnd& list, int nRow, const char*& pcBytes, std::size_t& nBytes)
{
    const auto* pView = dynamic_cast<const QarnListView*>(QarnWidgetOf(list));
    return pView != nullptr && pView->ListModel()->RowBytes(nRow, pcBytes, nBytes);
}

void QarnSetRowDescription(const CWnd& list, std::function<std::string(int nRow)> describe)
{
    if (auto* pView = dynamic_cast<QarnListView*>(QarnWidgetOf(list))) {
        pView->ListModel()->SetRowDescription(std::move(describe));
    }
}
