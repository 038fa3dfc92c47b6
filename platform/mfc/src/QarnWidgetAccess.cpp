// The widgets behind windows, the controls of running dialogs, and reading rows of a list.
#include "detail/QarnWidgetAccess.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "CWnd.h"
#include "detail/QarnDialogWidget.h"
#include "detail/QarnListModel.h"
#include "detail/QarnWndState.h"

// Windows are resolved to their Qt widgets here, and list rows are read through the view's model.
// The casts give null for a window with no widget or one of another kind, which the callers treat
// as nothing found. One row reader copies the cells into the caller's row, while the visitor lends
// views of the model's packed bytes.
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
        // Reset in full, so a row object reused by the caller does not keep the previous row's
        // values.
        row.stCells.clear();
        row.nImage = -1;
        row.dwData = 0;
        row.nState = 0;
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
    row.nState = pModel->RowState(nRow);
    return true;
}

int QarnListVisitRows(const CWnd& list, int nFirst, int nEnd,
                      const std::function<bool(int nRow, const QarnListCells& cells)>& visit)
{
    const auto* pView = dynamic_cast<const QarnListView*>(QarnWidgetOf(list));
    const QarnListModel* pModel = pView != nullptr ? pView->ListModel() : nullptr;
    // Calling an empty std::function would throw.
    if (pModel == nullptr || !visit) {
        return 0;
    }
    const int nRows = pModel->rowCount();
    const int nFrom = std::max(nFirst, 0);
    // The end is exclusive: with 5 rows, a request from -3 to 10 visits rows 0 to 4.
    const int nTo = std::min(nEnd, nRows);
    std::vector<std::string_view> stCells(static_cast<std::size_t>(pModel->columnCount()));
    QarnListCells cells;
    // The vector is not resized after this, so the pointer holds for the whole loop. Its views are
    // overwritten for each row, so a visitor must copy what it wants to keep.
    cells.pCells = stCells.data();
    cells.nCells = stCells.size();
    int nVisited = 0;
    for (int nRow = nFrom; nRow < nTo; ++nRow) {
        const char* pcBytes = nullptr;
        std::size_t nBytes = 0;
        if (!pModel->RowBytes(nRow, pcBytes, nBytes)) {
            break;
        }
        // The packed cells "text0\0text1\0...\0" as one view each.
        std::size_t nAt = 0;
        // With four columns, the 6 bytes "ab\0\0c\0" give "ab" at 0, an empty cell at 3 and "c" at
        // 4; the offset is then 6, so the fourth cell is empty.
        for (std::string_view& stCell : stCells) {
            if (nAt < nBytes) {
                const std::size_t nLength = std::strlen(pcBytes + nAt);
                stCell = std::string_view(pcBytes + nAt, nLength);
                nAt += nLength + 1;
            } else {
                stCell = std::string_view();
            }
        }
        cells.nImage = pModel->RowImage(nRow);
        cells.dwData = pModel->RowData(nRow);
        cells.nState = pModel->RowState(nRow);
        // Counted before the call, so the row at which the visitor stops is included in the
        // result.
        ++nVisited;
        if (!visit(nRow, cells)) {
            break;
        }
    }
    return nVisited;
}

void QarnSetRowDescription(const CWnd& list, std::function<std::string(int nRow)> describe)
{
    if (auto* pView = dynamic_cast<QarnListView*>(QarnWidgetOf(list))) {
        pView->ListModel()->SetRowDescription(std::move(describe));
    }
}
