// The widgets behind the layer's windows, for the parts of a program (and its tests) that are
// written with Qt itself: small windows of their own beside a dialog, or code that drives a
// dialog as a user would. Declarations only; the caller includes the Qt headers it uses.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "QarnMfcDefs.h"

class CWnd;
class QWidget;

// The row's image index in column 0 of a report list's model (Qt::UserRole + 1).
inline constexpr int QARN_IMAGE_ROLE = 0x0100 + 1;

// The widget of a window, or null when none is attached. A dialog's widget is a QDialog, a
// list control's a QTableView, an edit a QLineEdit, a static a QLabel, a button a
// QAbstractButton, a combo box a QComboBox.
QWidget* QarnWidgetOf(const CWnd& wnd);
// The control nId of a running dialog, or null.
QWidget* QarnControlWidget(const CWnd& dlg, int nId);

// One row of a report list as QarnListReadRow copies it out: one text per column (8-bit, as
// SetItemText took it; empty where the row has none), the image index, the item data and the
// state that SetItemState keeps.
struct QarnListRow
{
    std::vector<std::string> stCells;
    int nImage = -1;
    DWORD_PTR dwData = 0;
    UINT nState = 0;
};

// Copies row nRow of a list control into row, which owns its copy. The strings keep their room
// from one call to the next, so reading many rows into one QarnListRow allocates little. False
// when there is no such row (or no list); row is then emptied.
bool QarnListReadRow(const CWnd& list, int nRow, QarnListRow& row);

// One row of a report list as QarnListVisitRows shows it: one text per column (pCells[0] to
// pCells[nCells - 1]; empty where the row has none), read in place in the list, and the row's
// image index, item data and state. The texts are valid only during the call that received
// them.
struct QarnListCells
{
    const std::string_view* pCells = nullptr;
    std::size_t nCells = 0;
    int nImage = -1;
    DWORD_PTR dwData = 0;
    UINT nState = 0;
};

// Calls visit(nRow, cells) for the rows nFirst to nEnd - 1 of a list control in order (the range
// is cut to the rows there are), until visit returns false; the number of rows visited. The
// texts are not copied: a scan over many rows makes no strings. visit must not keep them past
// its call, nor change the list's rows.
int QarnListVisitRows(const CWnd& list, int nFirst, int nEnd,
                      const std::function<bool(int nRow, const QarnListCells& cells)>& visit);

// Where a list's rows are read aloud: the accessible text of a row's first cell is what
// describe(row) gives (8-bit text); the other cells keep their own text. An empty function
// gives the first cell's text again.
void QarnSetRowDescription(const CWnd& list, std::function<std::string(int nRow)> describe);
