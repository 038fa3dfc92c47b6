// The controls of a dialog: CEdit, CStatic, CButton, CComboBox and the report list CListCtrl.
#pragma once

#include "CImageList.h"
#include "CWnd.h"

// A single-line edit field; its text through CWnd::SetWindowText and GetWindowText.
class CEdit : public CWnd
{
};

// A static text; its text through CWnd::SetWindowText.
class CStatic : public CWnd
{
};

// A push button or a check box. A click delivers BN_CLICKED to the dialog's message map; an
// automatic check box has toggled before.
class CButton : public CWnd
{
public:
    // BST_CHECKED (1) or BST_UNCHECKED (0); 0 for a push button.
    int GetCheck() const;
    void SetCheck(int nCheck);
};

// A drop-down list. With CBS_SORT, AddString keeps the entries in ascending order, ignoring
// case; otherwise it appends.
class CComboBox : public CWnd
{
public:
    // The index the string got, or CB_ERR.
    int AddString(LPCTSTR lpszString);
    // Selects entry nSelect (-1: none); nSelect, or CB_ERR when there is no such entry.
    int SetCurSel(int nSelect);
    // The selected index, or CB_ERR when none is selected.
    int GetCurSel() const;
    int GetCount() const;
};

// Rows inserted at the top or at the end that the view learns of at once, at most.
constexpr int QARN_LIST_BATCH_ROWS = 65536;

// A report view: rows of texts in columns, with an optional image in column 0. The rows live
// in a table model over a double-ended queue, so inserting at the top or at the end costs
// constant time also while the list is shown; the view lays out its rows once, when the
// program returns to the event loop. Rows inserted at either end reach the view in batches
// (when the event loop next runs, every QARN_LIST_BATCH_ROWS rows, or when the view or another
// reader asks); every operation here sees every row inserted so far.
class CListCtrl : public CWnd
{
public:
    // Adds a column before column nCol (at the end when nCol is past it); its index or -1.
    // nWidth in pixels (-1: the view's default); nSubItem is not used.
    int InsertColumn(int nCol, LPCTSTR lpszColumnHeading, int nFormat = LVCFMT_LEFT,
                     int nWidth = -1, int nSubItem = -1);
    // Adds a row before row nItem (at the end when nItem is past it) with its item text and
    // image index (0 to 32767; any other shows none); the row's index, or -1.
    int InsertItem(int nItem, LPCTSTR lpszItem, int nImage);
    int InsertItem(int nItem, LPCTSTR lpszItem);
    // Sets the text of column nSubItem (0 is the item text) of row nItem; FALSE when there is
    // no such row or column.
    BOOL SetItemText(int nItem, int nSubItem, LPCTSTR lpszText);
    // Copies at most nLen - 1 bytes of a cell's text and the NUL; the bytes copied.
    int GetItemText(int nItem, int nSubItem, LPTSTR lpszText, int nLen) const;
    BOOL DeleteAllItems();
    int GetItemCount() const;
    // Shows the images of pImageList (LVSIL_SMALL: in column 0); returns the previous list.
    // The list keeps the images alive while it shows them; the CImageList stays the caller's.
    CImageList* SetImageList(CImageList* pImageList, int nImageListType);
    int GetColumnWidth(int nCol) const;
    // Removes column nCol (not column 0) of a list without rows; FALSE when there is no such
    // column or the list still has rows (delete them first).
    BOOL DeleteColumn(int nCol);
    // The number of columns.
    int GetColumnCount() const;
    // A value of the program's own kept with row nItem (0 for a new row); FALSE when there is
    // no such row. It moves with the row and costs the row 8 bytes.
    BOOL SetItemData(int nItem, DWORD_PTR dwData);
    DWORD_PTR GetItemData(int nItem) const;
    // The image index of row nItem, or -1.
    int GetItemImage(int nItem) const;
    // The state of row nItem under nMask. The list keeps only the state image index
    // (LVIS_STATEIMAGEMASK) and shows no state images: it moves with the row, costs it
    // nothing, and stays the program's. FALSE, and nothing set, when there is no such row or
    // nMask asks for other bits.
    BOOL SetItemState(int nItem, UINT nState, UINT nMask);
    UINT GetItemState(int nItem, UINT nMask) const;
    // A text shown in the list's empty area while it has no rows (why a load gave none, what
    // to do next); empty shows nothing. The layer's own.
    void SetEmptyText(LPCTSTR lpszText);

private:
    CImageList* m_pSmallImageList = nullptr;
    CImageList* m_pNormalImageList = nullptr;
};
