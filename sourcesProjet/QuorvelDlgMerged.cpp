// CQuorvelDlg: the merged view of several day files (several files, or one day's pair), its
// column "File", and the day before or after.
#include <sys/stat.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "CQarn_DayMerge.h"
#include "QarnMfcWidgets.h"
#include "QarnString.h"
#include "QuorvelDlg.h"
#include "QuorvelDlgLoad.h"
#include "QuorvelTools.h"

using quorvel_dlg::BaseName;
using quorvel_dlg::CLoadingScope;
using quorvel_dlg::FILE_COLUMN;
using quorvel_dlg::STOPPED_TEXT;

namespace {

// The last column of a merged view, its width in pixels, and what it says of a record that the
// writer put into both files of a day.
constexpr const char* FILE_COLUMN_HEADING = "File";
constexpr int FILE_COLUMN_WIDTH = 140;
constexpr const char* BOTH_FILES_TEXT = "both";
// Between the names of the files of a record found in several of them.
constexpr const char* FILE_JOIN = "+";
// A day is looked for at most this many days away: every other day of a month.
constexpr int MAX_DAY_STEPS = 30;
constexpr int DAYS_IN_LONGEST_MONTH = 31;
// The last day of the shortest month: the day after it may be the 1st.
constexpr int DAYS_IN_SHORTEST_MONTH = 28;

// Whether pcPath is a regular file, its symlink not followed.
bool IsRegularFile(const char* pcPath)
{
    struct stat st = {};
    return lstat(pcPath, &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

void CQuorvelDlg::ShowFileColumn(bool bShow)
{
    const int nColumns = m_listMessages.GetColumnCount();
    if (bShow && nColumns == FILE_COLUMN) {
        m_listMessages.InsertColumn(FILE_COLUMN, FILE_COLUMN_HEADING, LVCFMT_LEFT,
                                    FILE_COLUMN_WIDTH, -1);
    } else if (!bShow && nColumns > FILE_COLUMN) {
        m_listMessages.DeleteColumn(FILE_COLUMN);
    }
}

std::string CQuorvelDlg::FileCell(const CQarn_DayMerge& merge, std::uint32_t ulFiles) const
{
    std::string stCell;
    int nFiles = 0;
    for (int i = 0; i < merge.GetFileCount(); ++i) {
        if ((ulFiles & (1u << i)) != 0) {
            if (nFiles++ > 0) {
                stCell += FILE_JOIN;
            }
            stCell += merge.GetFileName(i);
        }
    }
    return m_bDayView && nFiles > 1 ? std::string(BOTH_FILES_TEXT) : stCell;
}

void CQuorvelDlg::ShowMerged(std::vector<std::string> stPaths, bool bDay)
{
    m_stMergeFiles = std::move(stPaths);
    m_bDayView = bDay;
    if (m_stMergeField.empty()) {
        m_stMergeField = m_stMergeFiles.front();
    }
    m_editLogFile.SetWindowText(m_stMergeField.c_str());
    static_cast<void>(LoadMerged(false));
}

void CQuorvelDlg::LoadFiles(const std::vector<std::string>& stPaths)
{
    if (stPaths.empty()) {
        return;
    }
    if (stPaths.size() == 1) {
        m_editLogFile.SetWindowText(stPaths.front().c_str());
        OnLoad();
        return;
    }
    m_stMergeField.clear();
    ShowMerged(stPaths, false);
}

bool CQuorvelDlg::DayFiles(const std::string& stPath, std::vector<std::string>& stPaths) const
{
    QarnDayFilePath stDay;
    if (QarnParseDayFilePath(stPath.c_str(), stDay) != 0) {
        return false;
    }
    stPaths.clear();
    stPaths.emplace_back(stDay.bDebug ? stDay.pcPartner : stPath);
    stPaths.emplace_back(stDay.bDebug ? stPath : stDay.pcPartner);
    return true;
}

void CQuorvelDlg::LoadDay(const std::string& stPath)
{
    std::vector<std::string> stPaths;
    if (!DayFiles(stPath, stPaths)) {
        char pcText[QARN_PATH_SIZE];
        if (std::snprintf(pcText, sizeof(pcText), "Not the name of a day file: %s",
                          BaseName(stPath.c_str())) < 0) {
            pcText[0] = '\0';
        }
        m_staticLines.SetWindowText(pcText);
        return;
    }
    m_stMergeField = stPath;
    ShowMerged(std::move(stPaths), true);
}

bool CQuorvelDlg::LoadDayQuietly(const std::string& stPath)
{
    std::vector<std::string> stPaths;
    if (!DayFiles(stPath, stPaths)) {
        return false;
    }
    m_stMergeFiles = std::move(stPaths);
    m_bDayView = true;
    m_stMergeField = stPath;
    m_editLogFile.SetWindowText(m_stMergeField.c_str());
    return LoadMerged(true);
}

bool CQuorvelDlg::CanShowWholeDay() const
{
    if (IsMergedView()) {
        return false;
    }
    char pcLogFile[MAX_PATH];
    m_editLogFile.GetWindowText(pcLogFile, MAX_PATH);
    QarnDayFilePath stDay;
    return QarnParseDayFilePath(pcLogFile, stDay) == 0 && IsRegularFile(pcLogFile) &&
           IsRegularFile(stDay.pcPartner);
}

int CQuorvelDlg::OpenMerged(CQarn_DayMerge& merge, std::string& stFailures, LONG& lOpenFailure)
{
    int nOpened = 0;
    for (const std::string& stPath : m_stMergeFiles) {
        const int lResult = merge.AddFile(stPath.c_str());
        const int nFile = merge.GetFileCount() - 1;
        if (lResult == 0) {
            ++nOpened;
            continue;
        }
        if (lOpenFailure == 0) {
            lOpenFailure = lResult;
        }
        const bool bAdded = nFile >= 0 && merge.GetFilePath(nFile) == stPath;
        const char* pcReason = bAdded             ? merge.GetFailureText(nFile)
                               : lResult == E2BIG ? "too many files at once"
                                                  : std::strerror(lResult);
        stFailures += BaseName(stPath.c_str());
        stFailures += ": ";
        stFailures += pcReason;
        stFailures += '\n';
    }
    return nOpened;
}

LONG CQuorvelDlg::WalkFailures(const CQarn_DayMerge& merge, int lEndCode,
                               std::string& stFailures) const
{
    // A file whose records failed part way keeps the rows it gave; the box says which.
    LONG lWalkFailure = lEndCode > 0 ? lEndCode : 0;
    for (int i = 0; i < merge.GetFileCount(); ++i) {
        const int lEnd = merge.GetEndResult(i);
        if (merge.GetOpenResult(i) == 0 && lEnd > 0) {
            if (lWalkFailure == 0) {
                lWalkFailure = lEnd;
            }
            stFailures += merge.GetFileName(i);
            stFailures += ": ";
            stFailures += merge.GetFailureText(i);
            stFailures += '\n';
        }
    }
    return lWalkFailure;
}

bool CQuorvelDlg::LoadMerged(bool bQuiet)
{
    const CLoadingScope loading(m_bLoading);
    CWaitCursor wait;
    char pcPrevious[QARN_PATH_SIZE];
    ShowLoading(pcPrevious);

    CQarn_DayMerge merge;
    merge.SetFilter("type", FilterWord());
    // Every failure, one line a file, for the box: "<file>: <reason>".
    std::string stFailures;
    LONG lOpenFailure = 0;
    const int nOpened = OpenMerged(merge, stFailures, lOpenFailure);
    if (nOpened == 0) {
        // As a single file that does not open: the list empty, the counts of before.
        m_staticLines.SetWindowText(pcPrevious);
        if (!bQuiet) {
            EmptyList();
            m_pcLoadedFile[0] = '\0';
            m_listMessages.SetEmptyText(stFailures.c_str());
            wait.Restore();
            ShowError("Error opening log file", lOpenFailure, stFailures.c_str());
        }
        EndLoad();
        return false;
    }

    EmptyList();
    ShowFileColumn(true);
    m_listMessages.SetEmptyText("");
    m_lWarnings = 0;
    m_lErrors = 0;
    LogElement st;
    std::uint32_t ulFiles = 0;
    int lEndCode = 0;
    bool bStopped = false;
    quorvel_dlg::CEscapeWatch escape;
    for (int nRead = 1;; ++nRead) {
        lEndCode = merge.GetLogElement(st, ulFiles);
        if (lEndCode != 0) {
            break;
        }
        if (escape.Pressed(nRead)) {
            // As in one file's load: the rows are those read before the key.
            bStopped = true;
            break;
        }
        const int nItem = InsertRecord(st, merge.WasTextCut());
        m_listMessages.SetItemText(nItem, FILE_COLUMN, FileCell(merge, ulFiles).c_str());
    }
    const LONG lWalkFailure = WalkFailures(merge, lEndCode, stFailures);
    ShowCounts();
    // The follower reads on from one file only: a merged view is always loaded whole.
    m_pcLoadedFile[0] = '\0';
    if (m_pTools) {
        m_pTools->SetPartial(bStopped ? STOPPED_TEXT : "");
    }
    wait.Restore();
    if (!bQuiet && lOpenFailure != 0) {
        ShowError("Error opening log file", lOpenFailure, stFailures.c_str());
    } else if (!bQuiet && lWalkFailure != 0) {
        ShowError("Error getting log element", lWalkFailure, stFailures.c_str());
    }
    merge.ReleaseDocuments();
    EndLoad();
    return true;
}

std::vector<std::string> CQuorvelDlg::NextDayFiles(const std::string& stPath) const
{
    std::vector<std::string> stFiles;
    QarnDayFilePath stDay;
    if (QarnParseDayFilePath(stPath.c_str(), stDay) != 0) {
        return stFiles;
    }
    std::string stDirectory = stDay.pcDirectory;
    if (stDirectory.size() > 1 && stDirectory.back() == '/') {
        stDirectory.pop_back();
    }
    if (stDirectory.empty()) {
        stDirectory = ".";
    }
    std::vector<int> stDays;
    if (stDay.nDay < DAYS_IN_LONGEST_MONTH) {
        stDays.push_back(stDay.nDay + 1);
    }
    if (stDay.nDay >= DAYS_IN_SHORTEST_MONTH) {
        stDays.push_back(1);
    }
    for (const int nDay : stDays) {
        char pcPath[QARN_PATH_SIZE];
        const int nLength = std::snprintf(pcPath, sizeof(pcPath), QARN_DAY_FILE_FORMAT,
                                          stDirectory.c_str(), stDay.pcName, nDay,
                                          stDay.bDebug ? QARN_DEBUG_SUFFIX : QARN_CUSTOMER_SUFFIX);
        if (nLength > 0 && static_cast<std::size_t>(nLength) < sizeof(pcPath)) {
            stFiles.emplace_back(pcPath);
        }
    }
    return stFiles;
}

void CQuorvelDlg::ShowOtherDay(int nStep)
{
    char pcLogFile[MAX_PATH];
    m_editLogFile.GetWindowText(pcLogFile, MAX_PATH);
    char pcText[QARN_PATH_SIZE];
    QarnDayFilePath stDay;
    if ((IsMergedView() && !m_bDayView) || QarnParseDayFilePath(pcLogFile, stDay) != 0) {
        if (std::snprintf(pcText, sizeof(pcText), "%s",
                          "The day before or after needs one day file or one day shown") < 0) {
            pcText[0] = '\0';
        }
        m_staticLines.SetWindowText(pcText);
        return;
    }
    // The directory without its last slash, as the day files' names are composed.
    std::string stDirectory = stDay.pcDirectory;
    if (stDirectory.size() > 1 && stDirectory.back() == '/') {
        stDirectory.pop_back();
    }
    if (stDirectory.empty()) {
        stDirectory = ".";
    }
    // The days of a month go round: the day before the 1st is the 31st, of the month before.
    char pcFound[QARN_PATH_SIZE] = {};
    for (int nAway = 1; nAway <= MAX_DAY_STEPS && pcFound[0] == '\0'; ++nAway) {
        const int nDay =
            ((stDay.nDay - 1 + nStep * nAway) % DAYS_IN_LONGEST_MONTH + DAYS_IN_LONGEST_MONTH) %
                DAYS_IN_LONGEST_MONTH +
            1;
        // A file of this month is the parser's to find; one left from another month is taken
        // by its name.
        char pcPath[QARN_PATH_SIZE] = {};
        if (m_logParser.Find(stDirectory.c_str(), stDay.pcName, static_cast<short>(nDay), pcPath,
                             stDay.bDebug ? 1 : 0) == 0 &&
            IsRegularFile(pcPath)) {
            std::memcpy(pcFound, pcPath, sizeof(pcFound));
            break;
        }
        const int nLength = std::snprintf(pcPath, sizeof(pcPath), QARN_DAY_FILE_FORMAT,
                                          stDirectory.c_str(), stDay.pcName, nDay,
                                          stDay.bDebug ? QARN_DEBUG_SUFFIX : QARN_CUSTOMER_SUFFIX);
        if (nLength > 0 && static_cast<std::size_t>(nLength) < sizeof(pcPath) &&
            IsRegularFile(pcPath)) {
            std::memcpy(pcFound, pcPath, sizeof(pcFound));
        }
    }
    if (pcFound[0] == '\0') {
        if (std::snprintf(pcText, sizeof(pcText), "No day file %s %s",
                          nStep < 0 ? "before" : "after", BaseName(pcLogFile)) < 0) {
            pcText[0] = '\0';
        }
        m_staticLines.SetWindowText(pcText);
        return;
    }
    if (m_bDayView) {
        LoadDay(pcFound);
        return;
    }
    m_editLogFile.SetWindowText(pcFound);
    OnLoad();
}
