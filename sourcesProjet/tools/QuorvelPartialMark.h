// CQuorvelPartialMark: the label beside the status line that says when the list holds only
// part of the file, and why. Private to the tools.
#pragma once

#include <QPointer>

#include "QuorvelToolContext.h"

class QLabel;

// A label of the host's window between the level list and the status line, hidden while the
// list is whole; the status line keeps counting the rows that are there.
class CQuorvelPartialMark
{
public:
    explicit CQuorvelPartialMark(CQuorvelToolContext& rContext);
    CQuorvelPartialMark(const CQuorvelPartialMark&) = delete;
    CQuorvelPartialMark& operator=(const CQuorvelPartialMark&) = delete;

    // Shows the reason (UTF-8), or hides the mark for an empty one.
    void Set(const char* pcReason);
    // The reason shown, empty while the list is whole.
    QString Text() const;

private:
    void Place();

    CQuorvelToolContext& m_rContext;
    QPointer<QLabel> m_pLabel;
};
