// CQuorvelDetails: the window beside the list that shows the whole current record and follows
// the selection. Private to the tools.
#pragma once

#include <QPointer>

#include "QuorvelToolContext.h"

class QPlainTextEdit;

// Made at its first Show, a tool window of the host's window; deleted with this object.
class CQuorvelDetails
{
public:
    explicit CQuorvelDetails(CQuorvelToolContext& rContext);
    ~CQuorvelDetails();
    CQuorvelDetails(const CQuorvelDetails&) = delete;
    CQuorvelDetails& operator=(const CQuorvelDetails&) = delete;

    void Show();
    // The current row changed, or the rows did: the text follows (once the window exists).
    void Update();

private:
    void Make();

    CQuorvelToolContext& m_rContext;
    QPointer<QWidget> m_pWindow;
    QPlainTextEdit* m_pText = nullptr;
};
