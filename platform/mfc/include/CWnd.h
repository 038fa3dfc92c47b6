// CWnd: a window of the layer (a dialog or one of its controls) and its window operations.
#pragma once

#include <memory>

#include "QarnMessageMap.h"

struct QarnWndState;  // the widget behind the window; defined where Qt is included

// A CWnd is empty until the layer attaches a widget to it (CDialog::DoModal for a dialog,
// DDX_Control for a control); the operations of an empty CWnd do nothing and return 0/FALSE.
// Messages go through SendMessage: the message map chain first, then the default handling.
// Owners are not copyable; everything runs on the user-interface thread.
class CWnd : public CCmdTarget
{
public:
    CWnd();
    ~CWnd() override;

    // Caption of a window, text of a control (8-bit text in the process's code page).
    void SetWindowText(LPCTSTR lpszString);
    // Copies at most nMaxCount - 1 bytes of the text, never half a character, and the NUL;
    // returns the number of bytes copied.
    int GetWindowText(LPTSTR lpszStringBuf, int nMaxCount) const;
    int GetWindowTextLength() const;

    // Enables or disables input; returns nonzero when the window was disabled before.
    BOOL EnableWindow(BOOL bEnable = TRUE);
    BOOL IsWindowEnabled() const;

    // The client area in pixels: left and top 0, right and bottom the width and the height.
    void GetClientRect(LPRECT lpRect) const;
    // Moves a control within its dialog (a dialog on the screen); a negative size counts as 0.
    void MoveWindow(int x, int y, int nWidth, int nHeight, BOOL bRepaint = TRUE);
    BOOL IsIconic() const;
    int GetDlgCtrlID() const;
    // Paints the window now, before the handler that changed it returns.
    void UpdateWindow();
    // Removes, then adds style bits; TRUE when the style changed. Of a list view's styles
    // the layer follows LVS_SINGLESEL (without it the user selects several rows with Shift,
    // Ctrl and Ctrl+A); other bits are only recorded.
    BOOL ModifyStyle(DWORD dwRemove, DWORD dwAdd);
    DWORD GetStyle() const;

    // Delivers a message through the message map and returns its result.
    LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);

    // Sets the large (TRUE) or small icon of a window; returns the previous one.
    HICON SetIcon(HICON hIcon, BOOL bBigIcon);
    HICON GetIcon(BOOL bBigIcon) const;

    // A modal box owned by this window; returns IDOK, IDCANCEL, IDYES or IDNO. A null caption
    // reads "Error". QarnSetMessageBoxHook (QarnMfcTesting.h) can take the box instead.
    int MessageBox(LPCTSTR lpszText, LPCTSTR lpszCaption = nullptr, UINT nType = MB_OK);
    // The same box with a second, smaller text under the first (the file and the reason of a
    // failure, what to do next); a null or empty detail gives the box above. The layer's own.
    int MessageBox(LPCTSTR lpszText, LPCTSTR lpszCaption, UINT nType, LPCTSTR lpszDetail);
    // The same box with a second button of this text beside "OK", which stays the default and
    // the answer to Escape; IDCONTINUE when the second button was pressed. A null or empty text
    // gives the box above. The layer's own.
    int MessageBox(LPCTSTR lpszText, LPCTSTR lpszCaption, UINT nType, LPCTSTR lpszDetail,
                   LPCTSTR lpszSecondButton);

protected:
    // Message routing: WindowProc tries OnWndMsg (the map) and falls back to DefWindowProc.
    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    virtual BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult);
    virtual LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    // The default handling of the message being handled now.
    LRESULT Default();

    // The default handlers that derived handlers pass messages on to.
    void OnPaint();
    void OnSize(UINT nType, int cx, int cy);
    void OnGetMinMaxInfo(MINMAXINFO* lpMMI);
    void OnDropFiles(HDROP hDropInfo);

    DECLARE_MESSAGE_MAP()

private:
    // The layer's own code reaches the state through this (detail/QarnWndState.h).
    friend QarnWndState& QarnStateOf(const CWnd& wnd);
    std::unique_ptr<QarnWndState> m_pState;
};
