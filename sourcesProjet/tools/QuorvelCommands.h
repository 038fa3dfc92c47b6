// CQuorvelCommands: the main window's keys, the list's context menu and the file chooser, each
// running an operation of the tools. Private to the tools.
#pragma once

#include "QuorvelToolContext.h"

class CQuorvelTools;

// A chooser of existing files (one, or several with bSeveral) over pParent, starting in stDir:
// the paths chosen, none when cancelled. The hook of QuorvelSetChooserHook answers instead
// while it is set.
QStringList QuorvelChooseFiles(QWidget* pParent, const QString& stTitle, const QString& stDir,
                               const QString& stFilter, const QString& stObjectName, bool bSeveral);

// Adds its keys to the host's window when made; they go with the context's receiver.
class CQuorvelCommands
{
public:
    CQuorvelCommands(CQuorvelToolContext& rContext, CQuorvelTools& rTools);
    CQuorvelCommands(const CQuorvelCommands&) = delete;
    CQuorvelCommands& operator=(const CQuorvelCommands&) = delete;

    // A file chooser starting in the current file's directory; one chosen path goes into the
    // path field and is loaded as "Load" loads it; several are shown merged at once.
    void ChooseFile();

private:
    void ContextMenu(const QPoint& pos);

    CQuorvelToolContext& m_rContext;
    CQuorvelTools& m_rTools;
};
