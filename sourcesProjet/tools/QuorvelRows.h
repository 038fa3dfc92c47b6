// CQuorvelRows: what the main window's tools know of the window they serve. The window
// implements it; the tools never see the window's own class, and the window knows the tools
// only as CQuorvelTools (QuorvelTools.h).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "QarnMfc.h"
#include "QuorvelRowText.h"

// The bit of the kinds shown (KindsShown) that stands for "Start with older date/time".
constexpr int QUORVEL_KINDS_OLDER_FIRST = 0x10000;

// Every call runs on the user-interface thread (VisitRows may also run on workers, below). The
// windows returned live as long as the host; the tools are destroyed before them.
class CQuorvelRows
{
public:
    virtual ~CQuorvelRows() = default;

    // The rows that the last load put into the list, hidden or not.
    virtual int RowCount() const = 0;
    // Copies row nRow into row (its strings keep their room from call to call); false when
    // there is no such row.
    virtual bool ReadRow(int nRow, CQuorvelRow& row) const = 0;
    // Calls visit for the rows nFirst to nEnd - 1 in order (cut to the rows there are) until it
    // returns false, with each row's cells read in place: valid during that call only. visit
    // must not change the rows. Unlike the other calls, it may run on several threads at once,
    // for rows of their own, while the user-interface thread waits for them and changes no
    // row, once a call on the user-interface thread has let the list tell its view of every
    // row it holds: it only reads.
    virtual void VisitRows(
        int nFirst, int nEnd,
        const std::function<bool(int nRow, const CQuorvelRowView& row)>& visit) const = 0;

    // The window the tools' own windows belong to, and the controls they work on.
    virtual CWnd& HostWindow() = 0;
    virtual CListCtrl& RowList() = 0;
    virtual CEdit& PathField() = 0;
    virtual CStatic& StatusLine() = 0;
    virtual CComboBox& LevelList() = 0;

    // The room the tools' bars take below the list, in pixels: the list is that much shorter
    // than the window's layout makes it, and gets its whole height back with 0.
    virtual void SetListRoom(int /*nPixels*/) {}

    // True while a load runs; no tool starts one then.
    virtual bool IsLoading() const = 0;
    // A load as "Load" makes it: every failure in a box.
    virtual void LoadRows() = 0;
    // A load that leaves the list as it was and shows no box when the file cannot be opened
    // (for following a file that may be half written); false then.
    virtual bool LoadRowsQuietly() = 0;
    // F5: a load as "Load" makes it, but the rows shown stay until the file has been read
    // whole. Escape meanwhile cancels it: the rows, the counts, the status line and the
    // selection stay exactly as they were. False when it was cancelled.
    virtual bool ReloadRows()
    {
        LoadRows();
        return true;
    }
    // Whether the newest record is the last row ("Start with older date/time").
    virtual bool IsNewestLast() const = 0;

    // Several day files at once, their rows merged by timestamp with a last column "File"
    // naming each row's file; the path field shows the first. Failures are said as a load's.
    virtual void LoadFiles(const std::vector<std::string>& stPaths) = 0;
    // The customer and the debug file of the day of stPath (either of them), merged; a record
    // the writer put in both is one row marked "both".
    virtual void LoadDay(const std::string& stPath) = 0;
    // Whether the rows come from several files (the list then has the column "File"), and
    // whether those are one day's customer and debug file.
    virtual bool IsMergedView() const = 0;
    virtual bool IsDayView() const = 0;
    // The files of the merged view, in its order (empty for one file).
    virtual std::vector<std::string> MergedFiles() const { return {}; }
    // The day of stPath merged as LoadDay shows it, but with no box: for following, when a new
    // day starts and its files may be half written or one of them not made yet. False, with
    // the view already on that day, when none of its files could be read.
    virtual bool LoadDayQuietly(const std::string& /*stPath*/) { return false; }
    // Whether the one file shown is a day file whose partner of the same day exists.
    virtual bool CanShowWholeDay() const = 0;
    // Shows the day file of the day before (nStep -1) or after (+1) the one shown; when there
    // is none, the status line says so and nothing else changes.
    virtual void ShowOtherDay(int nStep) = 0;

    // The files that the writer goes on to after the day of the day file stPath at midnight,
    // of the same directory, base name and kind: the next day's, and the 1st's after the 28th
    // to the 30th (a month may end there); empty when stPath is no day file's name.
    virtual std::vector<std::string> NextDayFiles(const std::string& /*stPath*/) const
    {
        return {};
    }

    // The kinds shown as one number: the filter word of the check boxes and the level list,
    // and QUORVEL_KINDS_OLDER_FIRST for "Start with older date/time". ShowKinds sets the
    // controls from such a number without loading.
    virtual int KindsShown() const = 0;
    virtual void ShowKinds(int nKinds) = 0;

    // Results of LoadAddedRows besides a count of rows.
    static constexpr int ADDED_RELOAD = -1;  // the file must be loaded again whole
    static constexpr int ADDED_LATER = -2;   // it cannot be read now (locked): try again later
    // Inserts only the records written to the file since the last load, where a load would put
    // them (at the top when the newest comes first, else at the bottom), and sets the status
    // line as a load would; the rows inserted (0 or more), ADDED_RELOAD when the file is no
    // longer the one loaded (or the path or the kinds asked for changed since), ADDED_LATER.
    // Shows a box only for a failure partway, as a load does.
    virtual int LoadAddedRows() { return ADDED_RELOAD; }
};
