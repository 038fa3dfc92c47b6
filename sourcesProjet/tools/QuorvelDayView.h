// CQuorvelDayView: the tools of the merged views: the button "Show the whole day" beside a day
// file whose partner exists, choosing a day to open, and the keys for the day before and after.
// Private to the tools.
#pragma once

#include <QPointer>
#include <QPushButton>

#include "QuorvelToolContext.h"

// Adds its keys to the host's window when made (Ctrl+Page Up: the day before, Ctrl+Page Down:
// the day after); they go with the context's receiver. Its bar is made at the first load that
// can use it and destroyed with the tool.
class CQuorvelDayView
{
public:
    explicit CQuorvelDayView(CQuorvelToolContext& rContext);
    ~CQuorvelDayView();
    CQuorvelDayView(const CQuorvelDayView&) = delete;
    CQuorvelDayView& operator=(const CQuorvelDayView&) = delete;

    // After every load: the bar shows while one day file is shown and its partner exists.
    void RowsChanged();
    // The merged view of the path field's day.
    void ShowWholeDay();
    // A file chooser for one day file; the day of the chosen one is shown merged.
    void ChooseDay();
    // Whether the bar is shown (for the tests).
    bool IsWholeDayOffered() const;

private:
    void Make();

    CQuorvelToolContext& m_rContext;
    QPointer<QFrame> m_pBar;
};
