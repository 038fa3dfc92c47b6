// CQuorvelKeysHelp: the small window that lists the main window's keys (F1). Private to the
// tools.
#pragma once

#include <QPointer>

#include "QuorvelToolContext.h"

class QDialog;

// Made at its first Show, a dialog of the host's window that does not block it; deleted with
// this object. Escape or "Close" closes it.
class CQuorvelKeysHelp
{
public:
    explicit CQuorvelKeysHelp(CQuorvelToolContext& rContext) : m_rContext(rContext) {}
    ~CQuorvelKeysHelp();
    CQuorvelKeysHelp(const CQuorvelKeysHelp&) = delete;
    CQuorvelKeysHelp& operator=(const CQuorvelKeysHelp&) = delete;

    void Show();

private:
    void Make();

    CQuorvelToolContext& m_rContext;
    QPointer<QDialog> m_pWindow;
};
