// Hooks for tests and tools: taking message boxes instead of showing them, and running code
// inside a modal dialog's loop.
#pragma once

#include <functional>

#include "QarnMfcDefs.h"

class CDialog;

// While a hook is set, CWnd::MessageBox calls it instead of showing a box and returns its
// result. An empty function shows real boxes again.
using QarnMessageBoxHook = std::function<int(LPCTSTR pcText, LPCTSTR pcCaption, UINT nType)>;
void QarnSetMessageBoxHook(QarnMessageBoxHook hook);

// While a hook is set, every CDialog::DoModal calls it once its window is shown and its modal
// loop runs; the hook may drive the dialog and should end it.
using QarnModalHook = std::function<void(CDialog& dlg)>;
void QarnSetModalHook(QarnModalHook hook);
