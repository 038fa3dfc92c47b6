// What tests and tools of the layer may use beside the program's own headers: taking message
// boxes instead of showing them, running code inside a modal dialog's loop, the widgets behind
// the windows (QarnMfcWidgets.h), icon pictures and the dialog-unit arithmetic. Declarations
// only; Qt types are forward-declared, and the caller includes the Qt headers it uses.
#pragma once

#include <functional>

#include "QarnMfcDefs.h"
#include "QarnMfcWidgets.h"

class CDialog;
class QImage;
class QRect;

// While a hook is set, CWnd::MessageBox calls it instead of showing a box and returns its
// result. An empty function shows real boxes again.
using QarnMessageBoxHook = std::function<int(LPCTSTR pcText, LPCTSTR pcCaption, UINT nType)>;
void QarnSetMessageBoxHook(QarnMessageBoxHook hook);
// The detail text (CWnd::MessageBox's fourth argument) of the last box shown or given to the
// hook; empty for a box without one.
const char* QarnLastMessageBoxDetail();
// The second button's text of the last box shown or given to the hook; empty for a box
// without one.
const char* QarnLastMessageBoxButton();

// While a hook is set, every CDialog::DoModal calls it once its window is shown and its modal
// loop runs; the hook may drive the dialog and should end it.
using QarnModalHook = std::function<void(CDialog& dlg)>;
void QarnSetModalHook(QarnModalHook hook);

// The picture of an icon handle (null for a null handle).
QImage QarnIconImage(HICON hIcon);

// Dialog units: a template's coordinates, in quarters of the dialog font's average character
// width (x) and eighths of its height (y).
struct QarnBaseUnits
{
    int nX;  // average character width in pixels
    int nY;  // character height in pixels
};
// a * b / c rounded half away from zero; -1 when c is 0.
int QarnMulDiv(int a, int b, int c);
// The pixel rectangle of a rectangle in dialog units; each edge is converted on its own.
QRect QarnMapDialogRect(const QarnBaseUnits& units, int x, int y, int cx, int cy);
