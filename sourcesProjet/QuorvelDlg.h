// CQuorvelDlg: the viewer's main window, which lists the records of one log file.
#pragma once

#include "CQarn_LogParser.h"
#include "QarnMfc.h"
#include "resource.h"

// Built from dialog template 102. "Load" reads the file named in the path field through the
// dialog's own parser and lists its records, filtered by the four check boxes and the level
// list, newest first unless "Start with older date/time" is checked; failures are shown in a
// box with the parser's id. The members are constructed in the order below; the parser lives
// exactly as long as the dialog. The image list is made by OnInitDialog and freed by
// OnCloseButton (Close, Escape and the close box all arrive there).
class CQuorvelDlg : public CDialog
{
public:
    explicit CQuorvelDlg(CWnd* pParent = nullptr);
    ~CQuorvelDlg() override;

    DECLARE_MESSAGE_MAP()

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;

public:
    enum
    {
        IDD = IDD_QUORVEL_DIALOG
    };

    // Copies the path of the file to load at start-up into m_pcLogFile; a path longer than
    // 259 characters is cut there.
    void SetLogFile(const char* pcLogFile);

protected:
    // Fits the message list to the client area: 10 pixels from the sides, 70 from the top,
    // 20 from the bottom.
    void ResizeList();
    // One modal box "<text> (error <code>)" with the caption "Error".
    void ShowError(const char* pcText, LONG lCode);

    // Message handlers.
    void OnPaint();
    HCURSOR OnQueryDragIcon();
    void OnLoad();
    void OnCloseButton();
    void OnInfoCheck();
    void OnDropFiles(HDROP hDropInfo);
    void OnSize(UINT nType, int cx, int cy);

    HICON m_hIcon;
    CQarn_LogParser m_logParser;
    CImageList* m_pImageList;
    char m_pcLogFile[MAX_PATH];
    bool m_bInitialized;
    CEdit m_editLogFile;
    CListCtrl m_listMessages;
    CComboBox m_comboInfoLevel;
    CButton m_checkInfo;
    CButton m_checkWarning;
    CButton m_checkError;
    CButton m_checkCustomer;
    CStatic m_staticLines;
    CButton m_checkOlderFirst;
};
