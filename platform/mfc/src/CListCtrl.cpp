// CListCtrl: the report list's operations on its model and view.
#include <QHeaderView>
#include <typeinfo>

#include "QarnControls.h"
#include "detail/QarnListModel.h"
#include "detail/QarnText.h"
#include "detail/QarnWndState.h"

namespace {

QarnListView* ViewOf(const CWnd& wnd)
{
    // The view's class is final, so its exact type says it all: cheaper than a dynamic_cast
    // for calls made for every cell of a large load.
    QWidget* pWidget = QarnStateOf(wnd).pWidget.data();
    return pWidget != nullptr && typeid(*pWidget) == typeid(QarnListView)
               ? static_cast<QarnListView*>(pWidget)
               : nullptr;
}

QarnListModel* ModelOf(const CWnd& wnd)
{
    QarnWndState& state = QarnStateOf(wnd);
    // A view looked up that still lives is the widget: one weak pointer to test, not two.
    if (!state.pListView.isNull()) {
        return state.pListModel;
    }
    QarnListView* pView = ViewOf(wnd);
    if (pView == nullptr) {
        return nullptr;
    }
    state.pListView = pView;
    state.pListModel = pView->ListModel();
    return state.pListModel;
}

}  // namespace

int CListCtrl::InsertColumn(int nCol, LPCTSTR lpszColumnHeading, int nFormat, int nWidth,
                            int /*nSubItem*/)
{
    QarnListView* pView = ViewOf(*this);
    if (pView == nullptr) {
        return -1;
    }
    const int nIndex =
        pView->ListModel()->InsertColumn(nCol, QarnFromLocal(lpszColumnHeading), nFormat);
    if (nIndex >= 0 && nWidth >= 0) {
        pView->header()->resizeSection(nIndex, nWidth);
    }
    return nIndex;
}

int CListCtrl::InsertItem(int nItem, LPCTSTR lpszItem, int nImage)
{
    QarnListModel* pModel = ModelOf(*this);
    return pModel != nullptr ? pModel->InsertRow(nItem, lpszItem, nImage) : -1;
}

int CListCtrl::InsertItem(int nItem, LPCTSTR lpszItem) { return InsertItem(nItem, lpszItem, -1); }

BOOL CListCtrl::SetItemText(int nItem, int nSubItem, LPCTSTR lpszText)
{
    QarnListModel* pModel = ModelOf(*this);
    return pModel != nullptr && pModel->SetCellText(nItem, nSubItem, lpszText) ? TRUE : FALSE;
}

int CListCtrl::GetItemText(int nItem, int nSubItem, LPTSTR lpszText, int nLen) const
{
    const QarnListModel* pModel = ModelOf(*this);
    const char* pcBytes = nullptr;
    std::size_t nBytes = 0;
    if (pModel == nullptr || !pModel->CellBytes(nItem, nSubItem, pcBytes, nBytes)) {
        return QarnCopyBytes(QByteArray(), lpszText, nLen);
    }
    return QarnCopyBytes(QByteArray::fromRawData(pcBytes, static_cast<qsizetype>(nBytes)), lpszText,
                         nLen);
}

BOOL CListCtrl::DeleteAllItems()
{
    QarnListModel* pModel = ModelOf(*this);
    if (pModel == nullptr) {
        return FALSE;
    }
    pModel->RemoveAllRows();
    return TRUE;
}

int CListCtrl::GetItemCount() const
{
    const QarnListModel* pModel = ModelOf(*this);
    // Counts the rows the view has not been told of yet, and tells it nothing: a load that
    // appends asks for the count before every row.
    return pModel != nullptr ? pModel->ItemCount() : 0;
}

CImageList* CListCtrl::SetImageList(CImageList* pImageList, int nImageListType)
{
    CImageList* pPrevious = nullptr;
    if (nImageListType == LVSIL_SMALL) {
        pPrevious = m_pSmallImageList;
        m_pSmallImageList = pImageList;
        if (QarnListModel* pModel = ModelOf(*this)) {
            pModel->SetImages(pImageList != nullptr ? pImageList->GetLayerData() : nullptr);
        }
    } else if (nImageListType == LVSIL_NORMAL) {
        // The large icons of the icon view; a report view does not show them.
        pPrevious = m_pNormalImageList;
        m_pNormalImageList = pImageList;
    }
    return pPrevious;
}

int CListCtrl::GetColumnWidth(int nCol) const
{
    const QarnListView* pView = ViewOf(*this);
    if (pView == nullptr || nCol < 0 || nCol >= pView->ListModel()->columnCount()) {
        return 0;
    }
    return pView->header()->sectionSize(nCol);
}

BOOL CListCtrl::DeleteColumn(int nCol)
{
    QarnListModel* pModel = ModelOf(*this);
    return pModel != nullptr && pModel->RemoveColumn(nCol) ? TRUE : FALSE;
}

int CListCtrl::GetColumnCount() const
{
    const QarnListModel* pModel = ModelOf(*this);
    return pModel != nullptr ? pModel->columnCount() : 0;
}

BOOL CListCtrl::SetItemData(int nItem, DWORD_PTR dwData)
{
    QarnListModel* pModel = ModelOf(*this);
    return pModel != nullptr && pModel->SetRowData(nItem, dwData) ? TRUE : FALSE;
}

DWORD_PTR CListCtrl::GetItemData(int nItem) const
{
    const QarnListModel* pModel = ModelOf(*this);
    return pModel != nullptr ? pModel->RowData(nItem) : 0;
}

BOOL CListCtrl::SetItemState(int nItem, UINT nState, UINT nMask)
{
    QarnListModel* pModel = ModelOf(*this);
    if (pModel == nullptr || (nMask & ~LVIS_STATEIMAGEMASK) != 0) {
        return FALSE;
    }
    const UINT nKept = pModel->RowState(nItem) & ~nMask;
    return pModel->SetRowState(nItem, nKept | (nState & nMask)) ? TRUE : FALSE;
}

UINT CListCtrl::GetItemState(int nItem, UINT nMask) const
{
    const QarnListModel* pModel = ModelOf(*this);
    return pModel != nullptr ? pModel->RowState(nItem) & nMask : 0;
}

int CListCtrl::GetItemImage(int nItem) const
{
    const QarnListModel* pModel = ModelOf(*this);
    return pModel != nullptr ? pModel->RowImage(nItem) : -1;
}
