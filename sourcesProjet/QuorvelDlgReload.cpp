// CQuorvelDlg: the reloads: F5, which reads one file or the merged view's files aside and
// shows their rows only once all are read (Escape meanwhile cancels it), and following's
// quiet reload and its read of the records added since the last load.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "CQarn_DayMerge.h"
#include "QarnMfcWidgets.h"
#include "QuorvelDlg.h"
#include "QuorvelDlgLoad.h"
#include "QuorvelRowText.h"
#include "QuorvelTools.h"

using quorvel_dlg::CLoadingScope;
using quorvel_dlg::FILE_COLUMN;

namespace {

// The records of a reload (F5), kept aside until every record has been read: each record's
// texts one after the other in one string, NUL-terminated (timestamp, text, class, method and
// the cell of the column "File", empty for one file), and its numbers beside.
class CSideRows
{
public:
    void Add(const LogElement& st, bool bTextCut, const char* pcFile = "")
    {
        m_stRows.push_back({m_stTexts.size(), st.lId, st.lType, st.lThreadId,
                            static_cast<int>(st.nCategory), bTextCut});
        Append(st.pcTimeStamp);
        if (bTextCut) {
            Append(QuorvelListText(st.pcText, true).c_str());
        } else {
            Append(st.pcText);
        }
        Append(st.pcClass);
        Append(st.pcMethod);
        Append(pcFile);
    }
    // Calls insert(time, category, text, id, class, method, type, thread id, file, text cut)
    // for each record in the order read.
    template <typename Insert>
    void Each(Insert insert) const
    {
        for (const Row& row : m_stRows) {
            const char* pcTime = m_stTexts.data() + row.nOffset;
            const char* pcText = pcTime + std::strlen(pcTime) + 1;
            const char* pcClass = pcText + std::strlen(pcText) + 1;
            const char* pcMethod = pcClass + std::strlen(pcClass) + 1;
            const char* pcFile = pcMethod + std::strlen(pcMethod) + 1;
            insert(pcTime, row.nCategory, pcText, row.lId, pcClass, pcMethod, row.lType,
                   row.lThreadId, pcFile, row.bTextCut);
        }
    }

private:
    struct Row
    {
        std::size_t nOffset;
        LONG lId;
        LONG lType;
        LONG lThreadId;
        int nCategory;
        bool bTextCut;
    };
    void Append(const char* pcText) { m_stTexts.append(pcText, std::strlen(pcText) + 1); }

    std::string m_stTexts;
    std::vector<Row> m_stRows;
};

}  // namespace

bool CQuorvelDlg::ReloadRows()
{
    char pcLogFile[MAX_PATH];
    m_editLogFile.GetWindowText(pcLogFile, MAX_PATH);
    if (m_bLoading) {
        OnLoad();
        return true;
    }
    if (!m_stMergeFiles.empty()) {
        if (m_stMergeField == pcLogFile) {
            return ReloadMerged();
        }
        // Another name in the field: that one file, as "Load" loads it.
        OnLoad();
        return true;
    }
    bool bOpened = false;
    {
        const CLoadingScope loading(m_bLoading);
        CWaitCursor wait;
        char pcPrevious[QARN_PATH_SIZE];
        ShowLoading(pcPrevious);
        bOpened = m_logParser.Open(pcLogFile) == 0;
        if (bOpened) {
            const LONG lFilter = FilterWord();
            m_logParser.SetFilter("type", lFilter);
            CSideRows side;
            LogElement st;
            int lEndCode = 0;
            quorvel_dlg::CEscapeWatch escape;
            for (int nRead = 1;; ++nRead) {
                lEndCode = m_logParser.GetLogElement(st);
                if (lEndCode != 0) {
                    break;
                }
                if (escape.Pressed(nRead)) {
                    // Cancelled: the list stays as it was. The parser now reads on from
                    // this Open, not from the rows shown, so following loads them whole.
                    m_logParser.ReleaseDocument();
                    m_pcLoadedFile[0] = '\0';
                    m_staticLines.SetWindowText(pcPrevious);
                    wait.Restore();
                    QarnDiscardPendingInput();
                    return false;
                }
                side.Add(st, m_logParser.WasTextCut());
            }
            // Read whole (or up to a failure partway): the rows read take the list's place.
            EmptyList();
            ShowFileColumn(false);
            m_listMessages.SetEmptyText("");
            m_lLoadedFilter = lFilter;
            m_bLoadedOlderFirst = m_checkOlderFirst.GetCheck() == 1;
            std::memcpy(m_pcLoadedFile, pcLogFile, sizeof(m_pcLoadedFile));
            m_lWarnings = 0;
            m_lErrors = 0;
            side.Each([this](const char* pcTime, int nCategory, const char* pcText, LONG lId,
                             const char* pcClass, const char* pcMethod, LONG lType, LONG lThreadId,
                             const char* /*pcFile*/, bool bTextCut) {
                const int nItem =
                    InsertRow(pcTime, nCategory, pcText, lId, pcClass, pcMethod, lType, lThreadId);
                if (bTextCut) {
                    MarkTextCut(nItem);
                }
            });
            ShowCounts();
            if (m_pTools) {
                m_pTools->SetPartial("");
            }
            wait.Restore();
            if (lEndCode > 0) {
                ShowError("Error getting log element", lEndCode);
            }
            m_logParser.ReleaseDocument();
            EndLoad();
            return true;
        }
        m_staticLines.SetWindowText(pcPrevious);
    }
    // Not opened: the box and the empty list of a load that fails, as "Load" gives them.
    OnLoad();
    return true;
}

int CQuorvelDlg::LoadAddedRows()
{
    if (m_bLoading) {
        return ADDED_LATER;
    }
    // Read on only from what the list shows: another path, other kinds or the other order
    // make a whole load, as before.
    char pcLogFile[MAX_PATH];
    m_editLogFile.GetWindowText(pcLogFile, MAX_PATH);
    if (IsMergedView() || std::strcmp(pcLogFile, m_pcLoadedFile) != 0 ||
        FilterWord() != m_lLoadedFilter ||
        (m_checkOlderFirst.GetCheck() == 1) != m_bLoadedOlderFirst) {
        return ADDED_RELOAD;
    }
    const int nRead = m_logParser.ReadAdded();
    if (nRead == QARN_PARSER_PARSE_FAILED) {
        return ADDED_LATER;
    }
    if (nRead != QARN_PARSER_OK) {
        return ADDED_RELOAD;
    }
    const CLoadingScope loading(m_bLoading);
    int nAdded = 0;
    LogElement st;
    int lEndCode = 0;
    while ((lEndCode = m_logParser.GetLogElement(st)) == 0) {
        InsertRecord(st);
        ++nAdded;
    }
    m_logParser.ReleaseDocument();
    ShowCounts();
    if (lEndCode > 0) {
        ShowError("Error getting log element", lEndCode);
    }
    if (nAdded > 0 && m_pTools) {
        m_pTools->RowsChanged();
    }
    return nAdded;
}

bool CQuorvelDlg::ReloadMerged()
{
    {
        const CLoadingScope loading(m_bLoading);
        CWaitCursor wait;
        char pcPrevious[QARN_PATH_SIZE];
        ShowLoading(pcPrevious);

        CQarn_DayMerge merge;
        merge.SetFilter("type", FilterWord());
        std::string stFailures;
        LONG lOpenFailure = 0;
        if (OpenMerged(merge, stFailures, lOpenFailure) > 0) {
            CSideRows side;
            LogElement st;
            std::uint32_t ulFiles = 0;
            int lEndCode = 0;
            quorvel_dlg::CEscapeWatch escape;
            for (int nRead = 1;; ++nRead) {
                lEndCode = merge.GetLogElement(st, ulFiles);
                if (lEndCode != 0) {
                    break;
                }
                if (escape.Pressed(nRead)) {
                    // Cancelled: the list stays as it was.
                    merge.ReleaseDocuments();
                    m_staticLines.SetWindowText(pcPrevious);
                    wait.Restore();
                    QarnDiscardPendingInput();
                    return false;
                }
                side.Add(st, merge.WasTextCut(), FileCell(merge, ulFiles).c_str());
            }
            // Read whole (or up to failures partway): the rows read take the list's place.
            const LONG lWalkFailure = WalkFailures(merge, lEndCode, stFailures);
            EmptyList();
            ShowFileColumn(true);
            m_listMessages.SetEmptyText("");
            m_lWarnings = 0;
            m_lErrors = 0;
            side.Each([this](const char* pcTime, int nCategory, const char* pcText, LONG lId,
                             const char* pcClass, const char* pcMethod, LONG lType, LONG lThreadId,
                             const char* pcFile, bool bTextCut) {
                const int nItem =
                    InsertRow(pcTime, nCategory, pcText, lId, pcClass, pcMethod, lType, lThreadId);
                m_listMessages.SetItemText(nItem, FILE_COLUMN, pcFile);
                if (bTextCut) {
                    MarkTextCut(nItem);
                }
            });
            ShowCounts();
            m_pcLoadedFile[0] = '\0';
            if (m_pTools) {
                m_pTools->SetPartial("");
            }
            wait.Restore();
            if (lOpenFailure != 0) {
                ShowError("Error opening log file", lOpenFailure, stFailures.c_str());
            } else if (lWalkFailure != 0) {
                ShowError("Error getting log element", lWalkFailure, stFailures.c_str());
            }
            merge.ReleaseDocuments();
            EndLoad();
            return true;
        }
        m_staticLines.SetWindowText(pcPrevious);
    }
    // No file opened: the boxes and the empty list of a load of the view.
    static_cast<void>(LoadMerged(false));
    return true;
}

bool CQuorvelDlg::ReloadQuietly()
{
    const CLoadingScope loading(m_bLoading);
    CWaitCursor wait;
    char pcLogFile[MAX_PATH];
    m_editLogFile.GetWindowText(pcLogFile, MAX_PATH);
    if (!m_stMergeFiles.empty() && m_stMergeField == pcLogFile) {
        return LoadMerged(true);
    }
    if (m_logParser.Open(pcLogFile) != 0) {
        wait.Restore();
        EndLoad();
        return false;
    }
    char pcPrevious[QARN_PATH_SIZE];
    ShowLoading(pcPrevious);
    EmptyList();
    m_stMergeFiles.clear();
    m_bDayView = false;
    ShowFileColumn(false);
    FillList(wait);
    return true;
}
