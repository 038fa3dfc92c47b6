// CQuorvelTools: what the main window offers beside its template: keys, the list's context
// menu, the find bar, the filter bar, the record details, copying rows, reload and follow. The
// window knows its tools only through this class, and the tools know the window only as
// CQuorvelRows.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

class CQuorvelRows;
class QMenu;

// What a file chooser gives back when a hook stands in for it: the chooser's title and the
// directory it would start in, the paths chosen (none: cancelled).
using QuorvelChooserHook = std::function<std::vector<std::string>(const std::string& stTitle,
                                                                  const std::string& stDirectory)>;
// While a hook is set, the file choosers (Ctrl+O, "Open day...") call it instead of showing a
// chooser and take its paths as the user's choice, as QarnSetMessageBoxHook takes the boxes. An
// empty function shows real choosers again.
void QuorvelSetChooserHook(QuorvelChooserHook hook);

// Made by the window once its controls are bound, destroyed before them. It lives on the
// user-interface thread and works on the window's widgets; its windows are children of the
// host's window. Each tool is a class of its own (QuorvelFindBar.h, QuorvelFilterBar.h,
// QuorvelDetails.h, QuorvelFollower.h, QuorvelCommands.h); this class owns them and passes the
// news on.
//
// Keys (window-wide unless noted):
//   Ctrl+F          find bar (Enter, F3: next match; Shift+Enter, Shift+F3: previous;
//                   Escape closes it)
//   Ctrl+Shift+F    filter bar: hides the rows that do not pass its conditions (Enter or "Add"
//                   keeps the text as a condition; Escape closes it and shows every row)
//   Ctrl+C          copy the selected rows; Ctrl+A selects every row (in the path field both
//                   keep their meaning for the field)
//   Ctrl+C          copy the selected rows (the current one when none is); Ctrl+A selects
//                   every row (in the path field both keep their meaning for the field)
//   Home, End, Page Up, Page Down, Home and End with Ctrl too: the row gone to is the
//                   selection (Ctrl+Page Up and Down go to another day, below)
//   Alt+Enter       details of the current record (also a double click on a row)
//   F5              reload with the current settings, keeping the selected record and the
//                   scroll position
//   Ctrl+T          follow: reload whenever the file changes on disk, showing the newest record
//   Ctrl+O          choose a file for the path field and load it; several chosen are shown
//                   merged
//   Ctrl+Page Up    the day file of the day before the one shown (Ctrl+Page Down: after)
//   Ctrl+G          go to time: the shown row nearest a typed time
//   F1              the keys, in a small window (the host passes ID_HELP on to ShowKeys)
//   Escape          during a load, the host stops it (SetPartial then says so)
// A click on a column heading sorts the rows by that column, a second click the other way
// round; "File order" in the list's menu goes back to the order of the load.
class CQuorvelTools
{
public:
    explicit CQuorvelTools(CQuorvelRows& rHost);
    ~CQuorvelTools();
    CQuorvelTools(const CQuorvelTools&) = delete;
    CQuorvelTools& operator=(const CQuorvelTools&) = delete;

    // Called by the host at the end of every load: the filter applies to the new rows, matches
    // are counted again, the details and the file watch follow the new rows.
    void RowsChanged();

    // The operations behind the keys and the menu, for the host and its tests.
    void Reload();
    void SetFollowing(bool bFollow);
    bool IsFollowing() const;
    void ShowFindBar();
    // Goes to the next (or previous) match of the find bar's text, wrapping around; the row's
    // index, or -1 when nothing matches.
    int FindNext(bool bForward);
    void ShowFilterBar();
    // Filters every row by the filter bar's conditions now, without waiting for the pause after
    // typing; the number of rows shown (every row when the bar is closed).
    int ApplyFilter();
    // Sorts the rows by column nColumn as a click on its heading does (again: the other way
    // round); back to the order of the load with ShowFileOrder. The column sorted by is -1 in
    // file order.
    void ClickHeading(int nColumn);
    bool SortBy(int nColumn, bool bDescending);
    void ShowFileOrder();
    int SortColumn() const;
    bool IsSortDescending() const;
    // Ctrl+G: the go to time bar; GoToTime selects the shown row nearest a typed time and
    // gives its index, or -1 when the text is no time or no shown row has one.
    void ShowGoToTime();
    int GoToTime(const std::string& stTime);
    void CopyRows(bool bMessagesOnly);
    // The selected rows as comma-separated values ("Copy as CSV").
    void CopyRowsAsCsv();
    void ShowDetails();
    void ChooseFile();
    // A chooser for one day file, whose whole day is then shown merged ("Open day...").
    void ChooseDay();
    // The whole day of the one day file shown, when its partner exists; and whether the button
    // "Show the whole day" offers it now.
    void ShowWholeDay();
    bool IsWholeDayOffered() const;
    // The kinds of the last run, when "Remember the kinds shown" is on (QuorvelSettings.h);
    // the host calls it once its controls have their start settings.
    void RestoreKinds();
    // The menu's recent files and days and "Remember the kinds shown" (nothing when settings
    // are off); the directory of the last file opened, or empty.
    void AddSettingsMenu(QMenu& menu);
    std::string LastDirectory() const;
    // The recent entries, newest first ("day:" before the path of a whole day).
    std::vector<std::string> RecentEntries() const;
    // Opens recent entry nEntry.
    void OpenRecent(int nEntry);
    void ShowKeys();
    // Marks the list as holding only part of the file, for the reason given (UTF-8), beside
    // the status line; an empty reason or null takes the mark away.
    void SetPartial(const char* pcReason);

    // The texts that copying and the details are made of, for row nRow of the list (empty
    // when there is no such row).
    std::string CopyLine(int nRow, bool bMessageOnly) const;
    std::string DetailsText(int nRow) const;
    // "customer", "warning", "error", "info level n" for display category nCategory.
    static std::string KindWord(int nCategory);

private:
    struct Impl;
    std::unique_ptr<Impl> m_pImpl;
};
