// System services of the layer: the common controls, system metrics and file drops.
#pragma once

#include "QarnMfcDefs.h"

// Registers the common control classes (the list view); dialogs with a list view need it.
void InitCommonControls();

// Icon sizes, and the primary screen's size in pixels; 0 for other indices.
int GetSystemMetrics(int nIndex);

// File drops: iFile 0xFFFFFFFF gives the number of files; a null buffer gives the length of
// file iFile's name; otherwise copies at most cch - 1 bytes of the name and the NUL and
// returns the bytes copied (0 for no such file).
UINT DragQueryFile(HDROP hDrop, UINT iFile, LPTSTR lpszFile, UINT cch);

// Drops the keyboard and mouse input that reached the program while a handler kept it busy,
// as a loop of PeekMessage(PM_REMOVE) over the input messages would. Paints and posted events
// are handled on the way; timers and file notifications wait for the message loop. Call it at the
// end of a long handler so that clicks made meanwhile are not replayed afterwards.
void QarnDiscardPendingInput();

// The same in the middle of a long handler, and TRUE when a press of the Escape key was among
// the input dropped: how a loop that keeps the message loop waiting lets the user stop it.
BOOL QarnPollEscape();

// Gives the memory that the heap holds free back to the system, as after a large list was
// emptied (the heap keeps what millions of small blocks freed). TRUE when some went back.
BOOL QarnReturnFreeMemory();

// The busy cursor over all windows of the program from construction to destruction (or to
// Restore); instances nest.
class CWaitCursor
{
public:
    CWaitCursor();
    ~CWaitCursor();
    CWaitCursor(const CWaitCursor&) = delete;
    CWaitCursor& operator=(const CWaitCursor&) = delete;

    // Ends this busy cursor early (before a message box, say); the destructor then does nothing.
    void Restore();

private:
    bool m_bActive;
};
