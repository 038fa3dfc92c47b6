// CQuorvelDlg: the main window's start-up, layout, painting, handlers and the load of a file;
// the merged view's load is in QuorvelDlgMerged.cpp, the reloads (F5, following) in
// QuorvelDlgReload.cpp.
#include "QuorvelDlg.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "QarnMessageType.h"
#include "QarnMfcWidgets.h"
#include "QarnString.h"
#include "QuorvelDlgLoad.h"
#include "QuorvelRowText.h"
#include "QuorvelTools.h"

static_assert(QUORVEL_TEXT_LIMIT + 1 == static_cast<std::size_t>(QARN_TEXT_SIZE),
              "the list's limit is the reader's field");

namespace {

// What a failed load's box and the empty list add to the reason: how to go on.
constexpr const char* OPEN_ADVICE =
    "Check the name in the path field, or choose a day file with Ctrl+O or by dropping it on "
    "the window, then press Load.";
// The smallest client area: the template's whole width, which the buttons at its right edge
// need (dialog units), and the rows above the list, a few rows of it and the margin below it
// (pixels, as ResizeList places the list).
constexpr LONG MIN_WIDTH_UNITS = 542;
constexpr LONG MIN_HEIGHT_PIXELS = 70 + 80 + 20;
// A list of this many rows or more, once emptied, leaves enough free memory in the heap to
// give it back to the system.
constexpr int LARGE_LIST_ROWS = 10000;

// The box of a damaged file offers to read up to the damage; the mark of such a load.
constexpr const char* BEFORE_DAMAGE_BUTTON = "Show the records before the damage";
constexpr const char* DAMAGE_TEXT_FORMAT =
    "Partial list: damaged at line %llu, column %llu; the records before it";

// The list draws its texts in the condensed width of the dialog font, so that a timestamp
// fits the 150 pixels of its column.
constexpr int LIST_FONT_STRETCH = 75;

// The mark of a row whose text the reader cut: a state image index that the list never shows,
// so that the row looks as any other and no text of a record can pass for it.
constexpr UINT CUT_TEXT_STATE = INDEXTOSTATEIMAGEMASK(1);

}  // namespace

using quorvel_dlg::CLoadingScope;
using quorvel_dlg::LOADING_TEXT;
using quorvel_dlg::STOPPED_TEXT;

const char* quorvel_dlg::BaseName(const char* pcPath)
{
    const char* pcSlash = std::strrchr(pcPath, '/');
    return pcSlash != nullptr ? pcSlash + 1 : pcPath;
}

BEGIN_MESSAGE_MAP(CQuorvelDlg, CDialog)
    ON_WM_PAINT()
    ON_WM_QUERYDRAGICON()
    ON_BN_CLICKED(IDC_LOAD, OnLoad)
    ON_BN_CLICKED(IDCANCEL, OnCloseButton)
    ON_BN_CLICKED(IDC_CHECK_INFO, OnInfoCheck)
    ON_WM_DROPFILES()
    ON_WM_SIZE()
    ON_WM_GETMINMAXINFO()
    ON_COMMAND(ID_HELP, OnHelp)
END_MESSAGE_MAP()

CQuorvelDlg::CQuorvelDlg(CWnd* pParent)
    : CDialog(CQuorvelDlg::IDD, pParent),
      m_hIcon(nullptr),
      m_pImageList(nullptr),
      m_pcLogFile{},
      m_bInitialized(false)
{
    m_hIcon = AfxGetApp()->LoadIcon(IDR_MAINFRAME);
}

CQuorvelDlg::~CQuorvelDlg() = default;

DWORD_PTR CQuorvelDlg::PackRecordData(LONG lType, LONG lThreadId)
{
    static_assert(sizeof(DWORD_PTR) >= 8, "a row's data holds two 32-bit words");
    return static_cast<DWORD_PTR>(static_cast<std::uint32_t>(lType)) |
           (static_cast<DWORD_PTR>(static_cast<std::uint32_t>(lThreadId)) << 32);
}

LONG CQuorvelDlg::RecordType(DWORD_PTR dwData)
{
    return static_cast<LONG>(static_cast<std::uint32_t>(dwData & 0xFFFFFFFFU));
}

LONG CQuorvelDlg::RecordThreadId(DWORD_PTR dwData)
{
    return static_cast<LONG>(static_cast<std::uint32_t>(dwData >> 32));
}

std::unique_ptr<CQuorvelTools> CQuorvelDlg::MakeTools()
{
    return std::make_unique<CQuorvelTools>(static_cast<CQuorvelRows&>(*this));
}

int CQuorvelDlg::RowCount() const { return m_listMessages.GetItemCount(); }

bool CQuorvelDlg::ReadRow(int nRow, CQuorvelRow& row) const
{
    // The caller's strings are lent to the copy and come back filled: no text is copied twice.
    m_stRowCopy.stCells.swap(row.stCells);
    const bool bRead = QarnListReadRow(m_listMessages, nRow, m_stRowCopy);
    row.stCells.swap(m_stRowCopy.stCells);
    row.nCategory = m_stRowCopy.nImage;
    row.lType = RecordType(m_stRowCopy.dwData);
    row.lThreadId = RecordThreadId(m_stRowCopy.dwData);
    row.bTextCut = (m_stRowCopy.nState & LVIS_STATEIMAGEMASK) == CUT_TEXT_STATE;
    return bRead;
}

void CQuorvelDlg::VisitRows(
    int nFirst, int nEnd,
    const std::function<bool(int nRow, const CQuorvelRowView& row)>& visit) const
{
    QarnListVisitRows(m_listMessages, nFirst, nEnd, [&visit](int nRow, const QarnListCells& cells) {
        CQuorvelRowView row;
        row.pCells = cells.pCells;
        row.nCells = cells.nCells;
        row.nCategory = cells.nImage;
        row.lType = RecordType(cells.dwData);
        row.lThreadId = RecordThreadId(cells.dwData);
        row.bTextCut = (cells.nState & LVIS_STATEIMAGEMASK) == CUT_TEXT_STATE;
        return visit(nRow, row);
    });
}

void CQuorvelDlg::SetLogFile(const char* pcLogFile)
{
    // A longer path is cut to the buffer; loading the cut path then reports the failure.
    if (pcLogFile == nullptr ||
        std::snprintf(m_pcLogFile, sizeof(m_pcLogFile), "%s", pcLogFile) < 0) {
        m_pcLogFile[0] = '\0';
    }
}

void CQuorvelDlg::SetLogFiles(const std::vector<std::string>& stPaths, bool bDay)
{
    m_stStartFiles = stPaths;
    m_bStartDay = bDay;
}

void CQuorvelDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_EDIT_LOGFILE, m_editLogFile);
    DDX_Control(pDX, IDC_LIST_MESSAGES, m_listMessages);
    DDX_Control(pDX, IDC_COMBO_INFOLEVEL, m_comboInfoLevel);
    DDX_Control(pDX, IDC_CHECK_INFO, m_checkInfo);
    DDX_Control(pDX, IDC_CHECK_WARNING, m_checkWarning);
    DDX_Control(pDX, IDC_CHECK_ERROR, m_checkError);
    DDX_Control(pDX, IDC_CHECK_CUSTOMER, m_checkCustomer);
    DDX_Control(pDX, IDC_STATIC_LINES, m_staticLines);
    DDX_Control(pDX, IDC_CHECK_OLDERFIRST, m_checkOlderFirst);
}

BOOL CQuorvelDlg::OnInitDialog()
{
    // Fills the level list with "0" to "5" and binds the controls.
    CDialog::OnInitDialog();

    SetIcon(m_hIcon, TRUE);
    SetIcon(m_hIcon, FALSE);

    // Image i is the picture of display category i.
    m_pImageList = new CImageList();
    m_pImageList->Create(16, 16, ILC_COLOR32, 9, 9);
    CWinApp* pApp = AfxGetApp();
    m_pImageList->Add(pApp->LoadIcon(IDI_CUSTOMER));
    m_pImageList->Add(pApp->LoadIcon(IDI_WARNING));
    m_pImageList->Add(pApp->LoadIcon(IDI_ERROR));
    m_pImageList->Add(pApp->LoadIcon(IDI_INFO_0));
    m_pImageList->Add(pApp->LoadIcon(IDI_INFO_1));
    m_pImageList->Add(pApp->LoadIcon(IDI_INFO_2));
    m_pImageList->Add(pApp->LoadIcon(IDI_INFO_3));
    m_pImageList->Add(pApp->LoadIcon(IDI_INFO_4));
    m_pImageList->Add(pApp->LoadIcon(IDI_INFO_5));
    m_listMessages.SetImageList(m_pImageList, LVSIL_SMALL);

    m_listMessages.InsertColumn(0, "Timestamp", LVCFMT_LEFT, 150, -1);
    m_listMessages.InsertColumn(1, "Message", LVCFMT_LEFT, 400, -1);
    m_listMessages.InsertColumn(2, "Nb", LVCFMT_LEFT, 50, -1);
    m_listMessages.InsertColumn(3, "Class", LVCFMT_LEFT, 120, -1);
    m_listMessages.InsertColumn(4, "Method", LVCFMT_LEFT, 120, -1);

    QarnSetFontStretch(m_listMessages, LIST_FONT_STRETCH);
    // The status line keeps its whole text on one line, whatever the counts.
    QarnSetTextFitsWidth(m_staticLines, TRUE);
    // Extended selection for copying rows; the template asks for single selection.
    m_listMessages.ModifyStyle(LVS_SINGLESEL, 0);
    // Records followed with the newest first come above the rows shown: those stay in view.
    QarnSetListKeepsRowsShown(m_listMessages, TRUE);
    m_pTools = MakeTools();

    m_checkCustomer.SetCheck(1);
    // The level list stays disabled until "Info" is checked.
    m_comboInfoLevel.SetCurSel(0);
    // The kinds of the last run instead, when the user asked to remember them.
    if (m_pTools) {
        m_pTools->RestoreKinds();
    }

    // The file of the command line is loaded with these first settings.
    if (!m_stStartFiles.empty()) {
        if (m_bStartDay) {
            LoadDay(m_stStartFiles.front());
        } else {
            LoadFiles(m_stStartFiles);
        }
    } else if (m_pcLogFile[0] != '\0') {
        m_editLogFile.SetWindowText(m_pcLogFile);
        OnLoad();
    }

    ResizeList();
    m_bInitialized = true;
    // The focus goes to the first control in tab order, "Load".
    return TRUE;
}

void CQuorvelDlg::ResizeList()
{
    CRect rWnd;
    GetClientRect(&rWnd);
    m_listMessages.MoveWindow(10, 70, rWnd.Width() - 20, rWnd.Height() - 90 - m_nListRoom, TRUE);
}

void CQuorvelDlg::SetListRoom(int nPixels)
{
    m_nListRoom = std::max(0, nPixels);
    if (m_bInitialized) {
        ResizeList();
    }
}

void CQuorvelDlg::OnGetMinMaxInfo(MINMAXINFO* lpMMI)
{
    CRect rMin(0, 0, MIN_WIDTH_UNITS, 0);
    MapDialogRect(rMin);
    lpMMI->ptMinTrackSize.x = std::max<LONG>(lpMMI->ptMinTrackSize.x, rMin.Width());
    lpMMI->ptMinTrackSize.y = std::max<LONG>(lpMMI->ptMinTrackSize.y, MIN_HEIGHT_PIXELS);
}

void CQuorvelDlg::OnSize(UINT nType, int cx, int cy)
{
    CDialog::OnSize(nType, cx, cy);
    // Size messages that come before the controls are bound are left alone.
    if (m_bInitialized) {
        ResizeList();
    }
}

void CQuorvelDlg::OnPaint()
{
    if (IsIconic()) {
        // The minimised window shows the application icon, centred.
        CPaintDC dc(this);
        SendMessage(WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(dc.GetSafeHdc()), 0);
        const int cxIcon = GetSystemMetrics(SM_CXICON);
        const int cyIcon = GetSystemMetrics(SM_CYICON);
        CRect rect;
        GetClientRect(&rect);
        const int x = (rect.Width() - cxIcon + 1) / 2;
        const int y = (rect.Height() - cyIcon + 1) / 2;
        dc.DrawIcon(x, y, m_hIcon);
    } else {
        CDialog::OnPaint();
    }
}

void CQuorvelDlg::OnHelp()
{
    if (m_pTools) {
        m_pTools->ShowKeys();
    }
    AfxGetApp()->OnHelp();
}

HCURSOR CQuorvelDlg::OnQueryDragIcon() { return static_cast<HCURSOR>(m_hIcon); }

void CQuorvelDlg::OnInfoCheck()
{
    // The level list keeps its choice while it is disabled.
    m_comboInfoLevel.EnableWindow(m_checkInfo.GetCheck() == 1);
}

void CQuorvelDlg::OnCloseButton()
{
    // The tools' windows (find bar, details) go before the dialog's own.
    m_pTools.reset();
    if (m_pImageList != nullptr && m_pImageList->DeleteImageList()) {
        delete m_pImageList;
        m_pImageList = nullptr;
    }
    CDialog::OnCancel();
}

void CQuorvelDlg::OnDropFiles(HDROP hDropInfo)
{
    // Several files are shown merged at once.
    const UINT nFiles = DragQueryFile(hDropInfo, 0xFFFFFFFF, nullptr, 0);
    if (nFiles > 1) {
        std::vector<std::string> stPaths;
        for (UINT i = 0; i < nFiles; ++i) {
            char pcName[MAX_PATH] = {};
            if (DragQueryFile(hDropInfo, i, pcName, MAX_PATH) > 0) {
                stPaths.emplace_back(pcName);
            }
        }
        CDialog::OnDropFiles(hDropInfo);
        LoadFiles(stPaths);
        return;
    }
    // One file's name goes into the path field; dropping it does not load it.
    char pcFilename[MAX_PATH] = {};
    DragQueryFile(hDropInfo, 0, pcFilename, MAX_PATH);
    m_editLogFile.SetWindowText(pcFilename);
    CDialog::OnDropFiles(hDropInfo);
}

void CQuorvelDlg::ShowLoading(char (&pcPrevious)[QARN_PATH_SIZE])
{
    m_staticLines.GetWindowText(pcPrevious, sizeof(pcPrevious));
    m_staticLines.SetWindowText(LOADING_TEXT);
    m_staticLines.UpdateWindow();
}

void CQuorvelDlg::OnLoad()
{
    const CLoadingScope loading(m_bLoading);
    CWaitCursor wait;
    // The last successful load's counts come back if the file cannot be opened.
    char pcPrevious[QARN_PATH_SIZE];
    ShowLoading(pcPrevious);

    char pcLogFile[MAX_PATH];
    m_editLogFile.GetWindowText(pcLogFile, MAX_PATH);
    if (!m_stMergeFiles.empty()) {
        if (m_stMergeField == pcLogFile) {
            m_staticLines.SetWindowText(pcPrevious);
            static_cast<void>(LoadMerged(false));
            return;
        }
        // Another name in the field: the merged view ends, and that one file is loaded.
        m_stMergeFiles.clear();
        m_bDayView = false;
    }
    EmptyList();
    ShowFileColumn(false);

    const int lOpenResult = m_logParser.Open(pcLogFile);
    if (lOpenResult != 0) {
        if (m_pTools) {
            m_pTools->SetPartial("");
        }
        m_staticLines.SetWindowText(pcPrevious);
        wait.Restore();
        if (ShowOpenFailure(lOpenResult)) {
            LoadBeforeDamage(pcLogFile, lOpenResult);
            return;
        }
        EndLoad();
        return;
    }
    FillList(wait);
}

void CQuorvelDlg::LoadBeforeDamage(const char* pcLogFile, LONG lOpenResult)
{
    CWaitCursor wait;
    char pcPrevious[QARN_PATH_SIZE];
    ShowLoading(pcPrevious);
    const int lResult = m_logParser.OpenBeforeDamage(pcLogFile);
    const unsigned long long llLine = m_logParser.GetDamageLine();
    if (lResult != 0 || llLine == 0) {
        // Nothing before the damage, or the file changed meanwhile: the refusal stands.
        m_logParser.ReleaseDocument();
        m_staticLines.SetWindowText(pcPrevious);
        wait.Restore();
        static_cast<void>(ShowError("Error opening log file", lResult != 0 ? lResult : lOpenResult,
                                    m_logParser.GetLastFailureText()));
        EndLoad();
        return;
    }
    char pcPartial[QARN_PATH_SIZE];
    const int nPartial = std::snprintf(pcPartial, sizeof(pcPartial), DAMAGE_TEXT_FORMAT, llLine,
                                       m_logParser.GetDamageColumn());
    if (nPartial < 0 || static_cast<std::size_t>(nPartial) >= sizeof(pcPartial)) {
        pcPartial[0] = '\0';  // the shorter mark below says as much
    }
    FillList(wait, pcPartial[0] != '\0' ? pcPartial : "Partial list: damaged");
}

void CQuorvelDlg::EmptyList()
{
    const bool bLarge = m_listMessages.GetItemCount() >= LARGE_LIST_ROWS;
    m_listMessages.DeleteAllItems();
    if (bLarge) {
        // Whether anything went back does not change the load.
        static_cast<void>(QarnReturnFreeMemory());
    }
}

void CQuorvelDlg::EndLoad()
{
    QarnDiscardPendingInput();
    if (m_pTools) {
        m_pTools->RowsChanged();
    }
}

LONG CQuorvelDlg::FilterWord() const
{
    // The boxes are alternatives; with none checked the word is 0 and every record passes.
    LONG lFilter = 0;
    if (m_checkCustomer.GetCheck() == 1) {
        lFilter |= QARN_MSG_CUSTOMER;
    }
    if (m_checkError.GetCheck() == 1) {
        lFilter |= QARN_MSG_ERROR;
    }
    if (m_checkWarning.GetCheck() == 1) {
        lFilter |= QARN_MSG_WARNING;
    }
    if (m_checkInfo.GetCheck() == 1) {
        // Entry i of the level list shows level i.
        lFilter |= QARN_MSG_INFO + m_comboInfoLevel.GetCurSel();
    }
    return lFilter;
}

void CQuorvelDlg::InsertRecord(const LogElement& st)
{
    static_cast<void>(InsertRecord(st, m_logParser.WasTextCut()));
}

int CQuorvelDlg::InsertRecord(const LogElement& st, bool bTextCut)
{
    // A text that the reader cut ends with a mark, and the details say where it was cut.
    if (bTextCut) {
        const int nItem =
            InsertRow(st.pcTimeStamp, st.nCategory, QuorvelListText(st.pcText, true).c_str(),
                      st.lId, st.pcClass, st.pcMethod, st.lType, st.lThreadId);
        MarkTextCut(nItem);
        return nItem;
    }
    return InsertRow(st.pcTimeStamp, st.nCategory, st.pcText, st.lId, st.pcClass, st.pcMethod,
                     st.lType, st.lThreadId);
}

int CQuorvelDlg::InsertRow(const char* pcTimeStamp, int nCategory, const char* pcText, LONG lId,
                           const char* pcClass, const char* pcMethod, LONG lType, LONG lThreadId)
{
    if (nCategory == QARN_CATEGORY_WARNING) {
        ++m_lWarnings;
    } else if (nCategory == QARN_CATEGORY_ERROR) {
        ++m_lErrors;
    }
    // Records come oldest first: appended they read downwards, put on top upwards.
    const bool bOlderFirst = m_bFilling ? m_bLoadedOlderFirst : m_checkOlderFirst.GetCheck() == 1;
    const int nPosition = bOlderFirst ? m_listMessages.GetItemCount() : 0;
    const int nItem = m_listMessages.InsertItem(nPosition, pcTimeStamp, nCategory);
    // Room for every 32-bit id ("-2147483648"), not only for the catalogues' ids.
    char pcMessageNb[12];
    _ltoa(lId, pcMessageNb, 10);
    m_listMessages.SetItemText(nItem, 1, pcText);
    m_listMessages.SetItemText(nItem, 2, pcMessageNb);
    m_listMessages.SetItemText(nItem, 3, pcClass);
    m_listMessages.SetItemText(nItem, 4, pcMethod);
    // What the columns do not show, for the details and the copies.
    m_listMessages.SetItemData(nItem, PackRecordData(lType, lThreadId));
    return nItem;
}

void CQuorvelDlg::MarkTextCut(int nItem)
{
    if (nItem >= 0) {
        // A row that is there takes the mark: the state image bits are the list's to keep.
        static_cast<void>(m_listMessages.SetItemState(nItem, CUT_TEXT_STATE, LVIS_STATEIMAGEMASK));
    }
}

void CQuorvelDlg::ShowCounts()
{
    char pcLines[QARN_PATH_SIZE];
    if (std::snprintf(pcLines, sizeof(pcLines), "%d lines : %ld warnings - %ld errors",
                      m_listMessages.GetItemCount(), static_cast<long>(m_lWarnings),
                      static_cast<long>(m_lErrors)) < 0) {
        pcLines[0] = '\0';
    }
    m_staticLines.SetWindowText(pcLines);
}

void CQuorvelDlg::FillList(CWaitCursor& wait, const char* pcPartial)
{
    m_listMessages.SetEmptyText("");
    const LONG lFilter = FilterWord();
    m_logParser.SetFilter("type", lFilter);
    m_lLoadedFilter = lFilter;
    m_bLoadedOlderFirst = m_checkOlderFirst.GetCheck() == 1;
    m_editLogFile.GetWindowText(m_pcLoadedFile, MAX_PATH);

    m_lWarnings = 0;
    m_lErrors = 0;
    LogElement st;
    int lEndCode = 0;
    bool bStopped = false;
    quorvel_dlg::CEscapeWatch escape;
    m_bFilling = true;
    for (int nRead = 1;; ++nRead) {
        lEndCode = m_logParser.GetLogElement(st);
        if (lEndCode != 0) {
            break;
        }
        if (escape.Pressed(nRead)) {
            // This record is not listed: the rows are those read before the key.
            bStopped = true;
            break;
        }
        InsertRecord(st);
    }
    m_bFilling = false;
    ShowCounts();
    if (bStopped || pcPartial != nullptr) {
        // Part of the file is shown: what follows it is not what was added since.
        m_pcLoadedFile[0] = '\0';
    }

    if (m_pTools) {
        m_pTools->SetPartial(bStopped ? STOPPED_TEXT : pcPartial != nullptr ? pcPartial : "");
    }

    wait.Restore();
    if (lEndCode > 0) {
        ShowError("Error getting log element", lEndCode);
    }
    m_logParser.ReleaseDocument();
    EndLoad();
}

bool CQuorvelDlg::ShowOpenFailure(LONG lCode)
{
    // The parser's failure text names the file and the reason; the box keeps its own text.
    char pcDetail[QARN_MSG_SIZE + 256];
    if (std::snprintf(pcDetail, sizeof(pcDetail), "%s\n\n%s", m_logParser.GetLastFailureText(),
                      OPEN_ADVICE) < 0) {
        pcDetail[0] = '\0';
    }
    m_listMessages.SetEmptyText(pcDetail);
    // A refusal with a place in the file is damage that the records before it can be read around.
    const bool bDamaged = lCode == QARN_PARSER_PARSE_FAILED && m_logParser.GetDamageLine() > 0;
    return ShowError("Error opening log file", lCode, pcDetail,
                     bDamaged ? BEFORE_DAMAGE_BUTTON : nullptr) == IDCONTINUE;
}

int CQuorvelDlg::ShowError(const char* pcText, LONG lCode, const char* pcDetail,
                           const char* pcSecondButton)
{
    char pcCompleteMsg[QARN_MSG_SIZE];
    if (std::snprintf(pcCompleteMsg, sizeof(pcCompleteMsg), "%s (error %ld)", pcText,
                      static_cast<long>(lCode)) < 0) {
        pcCompleteMsg[0] = '\0';
    }
    return MessageBox(pcCompleteMsg, "Error", MB_OK | MB_ICONERROR, pcDetail, pcSecondButton);
}

int CQuorvelDlg::KindsShown() const
{
    int nKinds = static_cast<int>(FilterWord());
    if (m_checkOlderFirst.GetCheck() == 1) {
        nKinds |= QUORVEL_KINDS_OLDER_FIRST;
    }
    return nKinds;
}

void CQuorvelDlg::ShowKinds(int nKinds)
{
    m_checkCustomer.SetCheck((nKinds & QARN_MSG_CUSTOMER) != 0 ? 1 : 0);
    m_checkError.SetCheck((nKinds & QARN_MSG_ERROR) != 0 ? 1 : 0);
    m_checkWarning.SetCheck((nKinds & QARN_MSG_WARNING) != 0 ? 1 : 0);
    const bool bInfo = (nKinds & QARN_MSG_INFO) != 0;
    m_checkInfo.SetCheck(bInfo ? 1 : 0);
    // Levels 0 to 5 only; another number leaves the level list as it is.
    const int nLevel = nKinds & 0x7;
    if (bInfo && nLevel <= 5) {
        m_comboInfoLevel.SetCurSel(nLevel);
    }
    m_comboInfoLevel.EnableWindow(bInfo);
    m_checkOlderFirst.SetCheck((nKinds & QUORVEL_KINDS_OLDER_FIRST) != 0 ? 1 : 0);
}
