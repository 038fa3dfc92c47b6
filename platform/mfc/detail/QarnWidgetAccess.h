// The widgets behind the layer's windows, for tests and tools that drive them with Qt.
#pragma once

#include <QWidget>

class CWnd;

// The widget of a window, or null when none is attached.
QWidget* QarnWidgetOf(const CWnd& wnd);
// The control nId of a running dialog, or null.
QWidget* QarnControlWidget(const CWnd& dlg, int nId);
