// CQuorvelDlg: the viewer's main window, which lists the records of one log file.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "CQarn_LogParser.h"
#include "QarnMfc.h"
#include "QarnMfcWidgets.h"
#include "QuorvelRows.h"
#include "resource.h"

class CQarn_DayMerge;
class CQuorvelTools;

// Built from dialog template 102. "Load" reads the file named in the path field through the
// dialog's own parser and lists its records, filtered by the four check boxes and the level
// list, newest first unless "Start with older date/time" is checked; failures are shown in a
// box with the parser's id. The members are constructed in the order below; the parser lives
// exactly as long as the dialog. The image list is made by OnInitDialog and freed by
// OnCloseButton (Close, Escape and the close box all arrive there).
//
// Beside the template's controls the dialog has keys, a context menu on the list and two
// small windows of its own (find bar, record details), all made by CQuorvelTools in
// OnInitDialog; F5 reloads and "Follow" reloads whenever the file changes (QuorvelTools.h).
// The tools see the dialog only as CQuorvelRows, which it implements privately.
// Each row keeps its record's type word and thread id as its item data (PackRecordData).
//
// A merged view shows several day files at once (several files, or the customer and debug
// file of one day) through a CQarn_DayMerge, with a sixth column "File" that only merged views
// have. "Load" reloads the merged view while the path field still shows what the view put
// there; any other text loads that one file. Its members are in QuorvelDlgMerged.cpp; the
// reloads (F5 read aside, following's quiet reload and added rows) in QuorvelDlgReload.cpp.
class CQuorvelDlg : public CDialog, private CQuorvelRows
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

    // The item data of a row: the type word in the low 32 bits, the thread id in the high.
    static DWORD_PTR PackRecordData(LONG lType, LONG lThreadId);
    static LONG RecordType(DWORD_PTR dwData);
    static LONG RecordThreadId(DWORD_PTR dwData);

    // True while a load runs (OnLoad or ReloadQuietly).
    bool IsLoading() const override { return m_bLoading; }

    // Copies the path of the file to load at start-up into m_pcLogFile; a path longer than
    // 259 characters is cut there.
    void SetLogFile(const char* pcLogFile);
    // The files to show merged at start-up instead (bDay: the whole day of the first one);
    // the first goes into the path field.
    void SetLogFiles(const std::vector<std::string>& stPaths, bool bDay);

protected:
    // Fits the message list to the client area: 10 pixels from the sides, 70 from the top,
    // 20 from the bottom (and the room of the tools' bars above that, while one is open).
    void ResizeList();
    // One modal box "<text> (error <code>)" with the caption "Error", and pcDetail (if any)
    // beneath it.
    // pcSecondButton (if any) is a second button beside OK; the box's answer.
    int ShowError(const char* pcText, LONG lCode, const char* pcDetail = nullptr,
                  const char* pcSecondButton = nullptr);
    // The box of a failed Open: its code, the parser's reason and what to do; the empty list
    // says the same until the next load. A file refused for its damage is offered to be read
    // up to it ("Show the records before the damage"); true when the user chose that.
    bool ShowOpenFailure(LONG lCode);
    // Steps 4 to 10 of a load, on a parser that has opened the file: filter, rows, status
    // line, the box of a failure partway, release. The busy cursor ends before the box.
    // Escape pressed meanwhile stops the read; the rows read so far stay, marked as partial.
    // pcPartial (if any) marks the rows as part of the file, for that reason.
    void FillList(CWaitCursor& wait, const char* pcPartial = nullptr);
    // The records before the damage of the file that Open refused: a load marked as partial,
    // with the damage's line and column; the box of Open's failure again if none can be read.
    void LoadBeforeDamage(const char* pcLogFile, LONG lOpenResult);
    // The filter word of the check boxes and the level list.
    LONG FilterWord() const;
    // One record as a row, at the top or at the end as "Start with older date/time" says;
    // counts its warning or error. bTextCut: the reader cut its text (the row then ends with
    // the cut mark); without it, the dialog's parser says. The row's index.
    void InsertRecord(const LogElement& st);
    int InsertRecord(const LogElement& st, bool bTextCut);
    // One row of a record's texts at the top or at the end, as InsertRecord puts it, counting
    // its warning or error; the row's index.
    int InsertRow(const char* pcTimeStamp, int nCategory, const char* pcText, LONG lId,
                  const char* pcClass, const char* pcMethod, LONG lType, LONG lThreadId);
    // Marks row nItem as one whose text the reader cut (CQuorvelRow::bTextCut).
    void MarkTextCut(int nItem);
    // "%d lines : %ld warnings - %ld errors" of all rows into the status line.
    void ShowCounts();
    // "Loading…" in the status line, shown at once; the text it replaces goes to pcPrevious,
    // for a load that ends without new rows to give back.
    void ShowLoading(char (&pcPrevious)[QARN_PATH_SIZE]);
    // A load for "Follow": the list is emptied only once the file has been opened, and a
    // failure to open leaves everything as it was (the file may be half written) and shows
    // no box. False when the file could not be opened.
    bool ReloadQuietly();
    // Loads the files of the merged view: the rows of every file that opens, the status line
    // counting them, then one box naming the files that failed (none when bQuiet). False,
    // with the list as it was, when no file could be opened.
    bool LoadMerged(bool bQuiet);
    // F5 of the merged view: its files are read aside and their rows take the list's place only
    // once every file has been read; Escape meanwhile cancels it and leaves everything as it
    // was (false then). When no file opens, the boxes and the empty list of LoadMerged.
    bool ReloadMerged();
    // Adds the merged view's files to merge; the files that opened. Each failure is a line
    // "<file>: <reason>" of stFailures, and the first one's code lOpenFailure.
    int OpenMerged(CQarn_DayMerge& merge, std::string& stFailures, LONG& lOpenFailure);
    // The code of the first failure partway of a merged read that ended with lEndCode (0: none),
    // each such file's line added to stFailures.
    LONG WalkFailures(const CQarn_DayMerge& merge, int lEndCode, std::string& stFailures) const;
    // The customer and the debug file of the day of stPath, the customer file first (a record
    // of both files takes its place in the order); false, and nothing changed, when stPath is
    // no day file's name.
    bool DayFiles(const std::string& stPath, std::vector<std::string>& stPaths) const;
    // Makes the view a merged one of these files and loads it.
    void ShowMerged(std::vector<std::string> stPaths, bool bDay);
    // Adds or removes the last column "File" of a list without rows.
    void ShowFileColumn(bool bShow);
    // The text of the column "File" for a record of the files of ulFiles.
    std::string FileCell(const CQarn_DayMerge& merge, std::uint32_t ulFiles) const;
    // Removes every row; after a large list, the memory it took goes back to the system.
    void EmptyList();
    // What every load does at its end (after its box, if any): input that came meanwhile is
    // dropped, the tools learn that the rows changed.
    void EndLoad();
    // The tools that OnInitDialog gives the dialog: keys, menu, find and filter bars, details,
    // follow. A dialog without tools (null) loads and shows its rows all the same.
    virtual std::unique_ptr<CQuorvelTools> MakeTools();

    // What the tools see of the dialog (QuorvelRows.h).
    int RowCount() const override;
    bool ReadRow(int nRow, CQuorvelRow& row) const override;
    void VisitRows(
        int nFirst, int nEnd,
        const std::function<bool(int nRow, const CQuorvelRowView& row)>& visit) const override;
    CWnd& HostWindow() override { return *this; }
    CListCtrl& RowList() override { return m_listMessages; }
    CEdit& PathField() override { return m_editLogFile; }
    CStatic& StatusLine() override { return m_staticLines; }
    CComboBox& LevelList() override { return m_comboInfoLevel; }
    void SetListRoom(int nPixels) override;
    void LoadRows() override { OnLoad(); }
    bool ReloadRows() override;
    bool LoadRowsQuietly() override { return ReloadQuietly(); }
    bool IsNewestLast() const override { return m_checkOlderFirst.GetCheck() == 1; }
    void LoadFiles(const std::vector<std::string>& stPaths) override;
    void LoadDay(const std::string& stPath) override;
    bool LoadDayQuietly(const std::string& stPath) override;
    bool IsMergedView() const override { return !m_stMergeFiles.empty(); }
    bool IsDayView() const override { return IsMergedView() && m_bDayView; }
    std::vector<std::string> MergedFiles() const override { return m_stMergeFiles; }
    int KindsShown() const override;
    void ShowKinds(int nKinds) override;
    bool CanShowWholeDay() const override;
    void ShowOtherDay(int nStep) override;
    int LoadAddedRows() override;
    std::vector<std::string> NextDayFiles(const std::string& stPath) const override;

    // Message handlers.
    void OnPaint();
    HCURSOR OnQueryDragIcon();
    void OnLoad();
    void OnCloseButton();
    void OnInfoCheck();
    void OnDropFiles(HDROP hDropInfo);
    void OnSize(UINT nType, int cx, int cy);
    // The window is never smaller than its fixed controls need.
    void OnGetMinMaxInfo(MINMAXINFO* lpMMI);
    // F1: the keys in a small window; the application still hears of the request.
    void OnHelp();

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
    // Beside the template's members: the tools (find, copy, details, reload, follow) and
    // whether a load is running.
    std::unique_ptr<CQuorvelTools> m_pTools;
    bool m_bLoading = false;
    // What the tools' open bars take of the list's height (SetListRoom).
    int m_nListRoom = 0;
    // What the last load that opened its file showed: its counts, and what LoadAddedRows must
    // find unchanged to read on from it (the path, the filter word, the order).
    LONG m_lWarnings = 0;
    LONG m_lErrors = 0;
    LONG m_lLoadedFilter = 0;
    bool m_bLoadedOlderFirst = false;
    // While FillList reads: the order box is m_bLoadedOlderFirst, which FillList took from it.
    // The input waits until the read ends, so the box cannot change meanwhile, and a row need
    // not ask it.
    bool m_bFilling = false;
    char m_pcLoadedFile[MAX_PATH] = {};
    // The room that ReadRow copies a row through, lent by the caller's row and given back.
    mutable QarnListRow m_stRowCopy;
    // The merged view: its files (empty for one file), whether they are one day's pair, and
    // the path field's text it set. The start-up's files, if any.
    std::vector<std::string> m_stMergeFiles;
    bool m_bDayView = false;
    std::string m_stMergeField;
    std::vector<std::string> m_stStartFiles;
    bool m_bStartDay = false;
};
