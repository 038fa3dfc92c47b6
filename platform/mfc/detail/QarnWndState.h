// The state behind a CWnd: its widget, control id, icons and the message being handled.
#pragma once

#include <QPointer>
#include <QWidget>

#include "QarnMfcDefs.h"

// One message being handled, linked to the one it interrupted (handlers can send messages).
struct QarnCurrentMessage
{
    UINT nMessage;
    WPARAM wParam;
    LPARAM lParam;
    const QarnCurrentMessage* pOuter;
};

class QarnListModel;

struct QarnWndState
{
    QPointer<QWidget> pWidget;  // null when no widget is attached or it was destroyed
    // A report list's view and its model, once looked up: the model lives as long as that view,
    // and while the view lives it is the widget (whoever attaches another widget to the state
    // forgets both), so the model needs no look-up (a load asks for it seven times a row).
    QPointer<QWidget> pListView;
    QarnListModel* pListModel = nullptr;
    int nId = 0;  // control id; 0 for a dialog
    HICON hBigIcon = nullptr;
    HICON hSmallIcon = nullptr;
    const QarnCurrentMessage* pCurrentMessage = nullptr;
};

class CWnd;
// The state behind a window (every CWnd has one from its construction on).
QarnWndState& QarnStateOf(const CWnd& wnd);

// Name of the dynamic property that carries a control's style bits (DWORD) on its widget.
inline constexpr const char* QARN_STYLE_PROPERTY = "qarnStyle";
// Name of the dynamic property that carries a control's id on its widget.
inline constexpr const char* QARN_CONTROL_ID_PROPERTY = "qarnControlId";
