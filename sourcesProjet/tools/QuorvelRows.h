// CQuorvelRows: what the main window's tools know of the window they serve. The window
// implements it; the tools never see the window's own class, and the window knows the tools
// only as CQuorvelTools (QuorvelTools.h).
#pragma once

#include <functional>

#include "QarnMfc.h"
#include "QuorvelRowText.h"

// Every call runs on the user-interface thread. The windows returned live as long as the host;
// the tools are destroyed before them.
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
    // must not change the rows.
    virtual void VisitRows(
        int nFirst, int nEnd,
        const std::function<bool(int nRow, const CQuorvelRowView& row)>& visit) const = 0;

    // The window the tools' own windows belong to, and the controls they work on.
    virtual CWnd& HostWindow() = 0;
    virtual CListCtrl& RowList() = 0;
    virtual CEdit& PathField() = 0;
    virtual CStatic& StatusLine() = 0;
    virtual CComboBox& LevelList() = 0;

    // True while a load runs; no tool starts one then.
    virtual bool IsLoading() const = 0;
    // A load as "Load" makes it: every failure in a box.
    virtual void LoadRows() = 0;
    // A load that leaves the list as it was and shows no box when the file cannot be opened
    // (for following a file that may be half written); false then.
    virtual bool LoadRowsQuietly() = 0;
    // Whether the newest record is the last row ("Start with older date/time").
    virtual bool IsNewestLast() const = 0;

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
