// The viewer's resources as data: dialog template 102 with its level entries, and the icons.
#include "QarnMfc.h"
#include "resource.h"

namespace {

#include "res/customer.xpm"
#include "res/error.xpm"
#include "res/info0.xpm"
#include "res/info1.xpm"
#include "res/info2.xpm"
#include "res/info3.xpm"
#include "res/info4.xpm"
#include "res/info5.xpm"
#include "res/quorvel.xpm"
#include "res/warning.xpm"

// Controls in template order, which is also the tab order; positions in dialog units.
constexpr QarnDialogItem s_mainItems[] = {
    {IDC_LOAD, QarnControlKind::Button, "Load", 485, 7, 50, 16, BS_DEFPUSHBUTTON | WS_TABSTOP, 0},
    {IDCANCEL, QarnControlKind::Button, "Close", 485, 25, 50, 16, BS_PUSHBUTTON | WS_TABSTOP, 0},
    {IDC_EDIT_LOGFILE, QarnControlKind::Edit, "", 7, 7, 407, 14,
     ES_LEFT | ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 0},
    {IDC_LIST_MESSAGES, QarnControlKind::ListView, nullptr, 7, 43, 528, 268,
     LVS_REPORT | LVS_SINGLESEL | LVS_ALIGNLEFT | WS_BORDER | WS_TABSTOP, 0},
    {IDC_CHECK_CUSTOMER, QarnControlKind::Button, "Customer", 7, 25, 46, 10,
     BS_AUTOCHECKBOX | WS_TABSTOP, 0},
    {IDC_CHECK_ERROR, QarnControlKind::Button, "Error", 60, 25, 35, 10,
     BS_AUTOCHECKBOX | WS_TABSTOP, 0},
    {IDC_CHECK_WARNING, QarnControlKind::Button, "Warning", 113, 25, 44, 10,
     BS_AUTOCHECKBOX | WS_TABSTOP, 0},
    {IDC_CHECK_INFO, QarnControlKind::Button, "Info", 166, 25, 26, 10, BS_AUTOCHECKBOX | WS_TABSTOP,
     0},
    {IDC_COMBO_INFOLEVEL, QarnControlKind::ComboBox, nullptr, 195, 25, 28, 57,
     CBS_DROPDOWNLIST | CBS_SORT | WS_VSCROLL | WS_DISABLED | WS_TABSTOP, 0},
    {IDC_STATIC_LINES, QarnControlKind::Static, "", 327, 25, 143, 8, SS_LEFT | WS_GROUP,
     WS_EX_RIGHT},
    {IDC_CHECK_OLDERFIRST, QarnControlKind::Button, "Start with older date/time", 417, 7, 66, 18,
     BS_AUTOCHECKBOX | BS_MULTILINE | WS_TABSTOP, 0},
};

// The level list's entries, added when the dialog starts.
constexpr QarnDialogInit s_mainInit[] = {
    {IDC_COMBO_INFOLEVEL, "0"}, {IDC_COMBO_INFOLEVEL, "1"}, {IDC_COMBO_INFOLEVEL, "2"},
    {IDC_COMBO_INFOLEVEL, "3"}, {IDC_COMBO_INFOLEVEL, "4"}, {IDC_COMBO_INFOLEVEL, "5"},
};

// Both counts are worked out from the arrays, so a control or level entry added above needs no
// edit here. The size of 542 by 318 goes with the positions in s_mainItems: the message list ends
// at 7 + 528 = 535 across and 43 + 268 = 311 down, which leaves a margin of 7 units on both sides.
// A wider or taller list needs new numbers here as well.
constexpr QarnDialogResource s_dialogs[] = {
    {IDD_QUORVEL_DIALOG, "Quorvel", "MS Shell Dlg", 8, 542, 318,
     WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX |
         WS_MAXIMIZEBOX | DS_SETFONT | DS_FIXEDSYS,
     WS_EX_APPWINDOW | WS_EX_ACCEPTFILES, s_mainItems, sizeof(s_mainItems) / sizeof(s_mainItems[0]),
     s_mainInit, sizeof(s_mainInit) / sizeof(s_mainInit[0])},
};

// 128 is the application's icon; 129 to 138 (no 133) picture the display categories.
constexpr QarnIconResource s_icons[] = {
    {IDR_MAINFRAME, quorvel_xpm}, {IDI_WARNING, warning_xpm}, {IDI_CUSTOMER, customer_xpm},
    {IDI_ERROR, error_xpm},       {IDI_INFO_0, info0_xpm},    {IDI_INFO_1, info1_xpm},
    {IDI_INFO_2, info2_xpm},      {IDI_INFO_3, info3_xpm},    {IDI_INFO_4, info4_xpm},
    {IDI_INFO_5, info5_xpm},
};

// The two counts come out as 1 dialog and 10 icons. They must stay tied to the arrays by sizeof,
// since the table holds plain array names that carry no length of their own.
constexpr QarnResourceTable s_resources = {s_dialogs, sizeof(s_dialogs) / sizeof(s_dialogs[0]),
                                           s_icons, sizeof(s_icons) / sizeof(s_icons[0])};

// Nothing refers to this object by name: its constructor does the work during static
// initialisation, before the dialog can be asked for. The table it receives is constexpr, so it is
// complete by then whatever the order of other static objects. If this code is put in a static
// library, the linker may drop it, because no symbol in it is asked for from outside.
const QarnResourceRegistration s_registration(s_resources);

}  // namespace
