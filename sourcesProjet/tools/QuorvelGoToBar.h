// CQuorvelGoToBar: Ctrl+G, the bar over the list that goes to the row nearest a typed time.
// Private to the tools.
#pragma once

#include <QPointer>
#include <string>

#include "QuorvelToolContext.h"

class QLabel;

// Made at its first Show; its frame is a child of the host's window. The time is typed as the
// filter bar's time range takes it ("hh:mm", "hh:mm:ss", "hh:mm:ss.mmm" or a whole
// timestamp, QuorvelMatch.h); Enter selects the shown row whose timestamp is nearest and
// scrolls it into the middle of the list (the first of two as near), Escape closes the bar.
class CQuorvelGoToBar
{
public:
    explicit CQuorvelGoToBar(CQuorvelToolContext& rContext);
    ~CQuorvelGoToBar();
    CQuorvelGoToBar(const CQuorvelGoToBar&) = delete;
    CQuorvelGoToBar& operator=(const CQuorvelGoToBar&) = delete;

    // Shows the bar with its text selected and the focus in it.
    void Show();
    // Goes to the shown row nearest stTime; its list row, or -1 (and why in the bar) when the
    // text is no time or no shown row has a timestamp.
    int GoTo(const std::string& stTime);

private:
    void Make();
    void Hide();

    CQuorvelToolContext& m_rContext;
    QPointer<QFrame> m_pBar;
    QLineEdit* m_pEdit = nullptr;
    QLabel* m_pResult = nullptr;
};
