// The widgets behind windows, the controls of running dialogs, and copying rows out of a list.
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

bool QarnListReadRow(const CWnd& list, int nRow, QarnListRow& row)
{
    const auto* pView = dynamic_cast<const QarnListView*>(QarnWidgetOf(list));
    const QarnListModel* pModel = pView != nullptr ? pView->ListModel() : nullptr;
    if (pModel == nullptr || nRow < 0 || nRow >= pModel->rowCount()) {
        row.stCells.clear();
        row.nImage = -1;
        row.dwData = 0;
        return false;
    }
    row.stCells.resize(static_cast<std::size_t>(pModel->columnCount()));
    for (std::size_t nCol = 0; nCol < row.stCells.size(); ++nCol) {
        const char* pcBytes = nullptr;
        std::size_t nBytes = 0;
        if (pModel->CellBytes(nRow, static_cast<int>(nCol), pcBytes, nBytes)) {
            row.stCells[nCol].assign(pcBytes, nBytes);
        } else {
            row.stCells[nCol].clear();
        }
    }
    row.nImage = pModel->RowImage(nRow);
    row.dwData = pModel->RowData(nRow);
    return true;
}

void QarnSetRowDescription(const CWnd& list, std::function<std::string(int nRow)> describe)
{
    if (auto* pView = dynamic_cast<QarnListView*>(QarnWidgetOf(list))) {
        pView->ListModel()->SetRowDescription(std::move(describe));
    }
}
