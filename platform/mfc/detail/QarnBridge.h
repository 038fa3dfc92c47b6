// The one bridge from Qt events and signals to the message maps, and the default handling.
#pragma once

#include "QarnMfcDefs.h"

class CWnd;

// Delivers a window message to pWnd's message map (then its default handling), as the event
// or signal that the layer received asks; 0 when pWnd is null.
LRESULT QarnDeliverMessage(CWnd* pWnd, UINT nMessage, WPARAM wParam, LPARAM lParam);

// The default handling of a message that no map entry took (CWnd::DefWindowProc).
LRESULT QarnDefaultWindowProc(CWnd& wnd, UINT nMessage, WPARAM wParam, LPARAM lParam);
