// CDialog, CDataExchange and DDX_Control: a modal dialog built from a dialog template.
#pragma once

#include "CWnd.h"

class CDataExchange;

// DoModal builds the window and its controls from the template (QarnResources.h), delivers a
// first WM_SIZE, calls OnInitDialog, shows the window and runs a modal loop until EndDialog.
// Escape and the close box deliver the command IDCANCEL, Enter clicks the default push button
// unless another push button has the focus; CDialog's own map ends the dialog on IDOK and
// IDCANCEL. The window and its controls are destroyed when DoModal returns.
class CDialog : public CWnd
{
public:
    CDialog(UINT nIDTemplate, CWnd* pParentWnd = nullptr);
    ~CDialog() override;

    // Runs the dialog; the value given to EndDialog, or -1 when the template is missing, no
    // application object is running or the list view class was not registered
    // (InitCommonControls).
    virtual INT_PTR DoModal();
    // Ends the modal loop with nResult (also from within OnInitDialog).
    void EndDialog(int nResult);
    // Runs DoDataExchange; TRUE.
    BOOL UpdateData(BOOL bSaveAndValidate = TRUE);
    // Converts a rectangle in the template's dialog units to pixels of this running dialog;
    // unchanged while the dialog is not running.
    void MapDialogRect(LPRECT lpRect) const;

    // Fills the controls from the template's initial data (the strings of combo boxes), then
    // binds the controls through DoDataExchange. TRUE: give the focus to the first control in
    // tab order.
    virtual BOOL OnInitDialog();

protected:
    virtual void DoDataExchange(CDataExchange* pDX);
    // IDOK: UpdateData(TRUE), then EndDialog(IDOK). IDCANCEL: EndDialog(IDCANCEL).
    virtual void OnOK();
    virtual void OnCancel();

    DECLARE_MESSAGE_MAP()

private:
    UINT m_nIDTemplate;
    CWnd* m_pParentWnd;
    int m_nModalResult;
    bool m_bEnded;
};

// The context of one DoDataExchange call.
class CDataExchange
{
public:
    CDataExchange(CWnd* pDlgWnd, BOOL bSaveAndValidate)
        : m_bSaveAndValidate(bSaveAndValidate), m_pDlgWnd(pDlgWnd)
    {
    }
    BOOL m_bSaveAndValidate;
    CWnd* m_pDlgWnd;
};

// Binds the control nIDC of the dialog to rControl, which then operates on it. A control that
// is already bound stays bound; an id that the dialog lacks leaves rControl empty.
void DDX_Control(CDataExchange* pDX, int nIDC, CWnd& rControl);
