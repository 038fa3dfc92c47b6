// CQuorvelDetails: the window beside the list that shows the whole current record and follows
// the selection. Private to the tools.
#pragma once

#include <QPointer>

#include "QuorvelToolContext.h"

class QDialog;
class QPlainTextEdit;

// Made at its first Show, a dialog of the host's window that does not block it; deleted with
// this object.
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
    QPointer<QDialog> m_pWindow;
    QPlainTextEdit* m_pText = nullptr;
};
