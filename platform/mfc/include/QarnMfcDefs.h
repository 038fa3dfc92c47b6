// Windows-style handles, messages, styles, result codes and rectangles of the window layer.
#pragma once

#include <cstdint>

#include "QarnWinTypes.h"

using UINT = unsigned int;
using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;
using INT_PTR = std::intptr_t;
using LPCTSTR = const char*;
using LPTSTR = char*;
using DWORD_PTR = std::uintptr_t;  // a value that can hold a pointer (64 bits here)

// Handles are opaque pointers; the layer owns what they point at.
struct QarnIconData;
using HICON = QarnIconData*;  // shared icons from the resources; never freed by their users
using HCURSOR = HICON;
struct QarnDCData;
using HDC = QarnDCData*;  // valid while its CDC lives
struct QarnDropData;
using HDROP = QarnDropData*;  // valid while its WM_DROPFILES message is handled

// The 16-bit halves of a message parameter:  MAKELPARAM(800, 600) -> LOWORD 800, HIWORD 600
constexpr WORD LOWORD(std::uintptr_t nValue) { return static_cast<WORD>(nValue & 0xFFFF); }
constexpr WORD HIWORD(std::uintptr_t nValue) { return static_cast<WORD>((nValue >> 16) & 0xFFFF); }
constexpr WPARAM MAKEWPARAM(unsigned nLow, unsigned nHigh)
{
    return static_cast<WPARAM>((nLow & 0xFFFF) | ((nHigh & 0xFFFF) << 16));
}
constexpr LPARAM MAKELPARAM(unsigned nLow, unsigned nHigh)
{
    return static_cast<LPARAM>((nLow & 0xFFFF) | ((nHigh & 0xFFFF) << 16));
}

// Window messages that the layer delivers to message maps.
constexpr UINT WM_SIZE = 0x0005;           // wParam: SIZE_*; lParam: client width, height
constexpr UINT WM_GETMINMAXINFO = 0x0024;  // lParam: the MINMAXINFO to fill
constexpr UINT WM_PAINT = 0x000F;
constexpr UINT WM_ICONERASEBKGND = 0x0027;  // wParam: the HDC to erase with
constexpr UINT WM_QUERYDRAGICON = 0x0037;   // result: the HCURSOR
constexpr UINT WM_INITDIALOG = 0x0110;
constexpr UINT WM_COMMAND = 0x0111;    // wParam: MAKEWPARAM(control id, notification)
constexpr UINT WM_DROPFILES = 0x0233;  // wParam: the HDROP

// Notifications and command ids.
constexpr UINT BN_CLICKED = 0;
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDYES = 6;
constexpr int IDNO = 7;
constexpr int IDCONTINUE = 11;  // the second button of a box that has one
constexpr UINT ID_HELP = 0xE146;

// WM_SIZE kinds.
constexpr UINT SIZE_RESTORED = 0;
constexpr UINT SIZE_MINIMIZED = 1;
constexpr UINT SIZE_MAXIMIZED = 2;

// Message box styles: one button set ORed with at most one icon.
constexpr UINT MB_OK = 0x0000;
constexpr UINT MB_OKCANCEL = 0x0001;
constexpr UINT MB_YESNO = 0x0004;
constexpr UINT MB_TYPEMASK = 0x000F;
constexpr UINT MB_ICONERROR = 0x0010;
constexpr UINT MB_ICONQUESTION = 0x0020;
constexpr UINT MB_ICONWARNING = 0x0030;
constexpr UINT MB_ICONINFORMATION = 0x0040;
constexpr UINT MB_ICONMASK = 0x00F0;

// System metrics.
constexpr int SM_CXSCREEN = 0;
constexpr int SM_CYSCREEN = 1;
constexpr int SM_CXICON = 11;
constexpr int SM_CYICON = 12;
constexpr int SM_CXSMICON = 49;
constexpr int SM_CYSMICON = 50;

// Check box states, combo box errors.
constexpr int BST_UNCHECKED = 0;
constexpr int BST_CHECKED = 1;
constexpr int CB_ERR = -1;

// Image lists and list views.
constexpr UINT ILC_MASK = 0x0001;
constexpr UINT ILC_COLOR32 = 0x0020;
constexpr int LVSIL_NORMAL = 0;
constexpr int LVSIL_SMALL = 1;
constexpr int LVCFMT_LEFT = 0;
constexpr int LVCFMT_RIGHT = 1;
constexpr int LVCFMT_CENTER = 2;
// A row's state image index (bits 12 to 15 of its state); a list without state images shows
// none, so a program may keep a mark of its own there.
constexpr UINT LVIS_STATEIMAGEMASK = 0xF000;
constexpr UINT INDEXTOSTATEIMAGEMASK(UINT nIndex) { return (nIndex << 12) & LVIS_STATEIMAGEMASK; }

// Window styles. WS_GROUP/WS_TABSTOP share bits with the box buttons: the first pair is for
// controls, the second for top-level windows.
constexpr DWORD WS_POPUP = 0x80000000;
constexpr DWORD WS_CHILD = 0x40000000;
constexpr DWORD WS_VISIBLE = 0x10000000;
constexpr DWORD WS_DISABLED = 0x08000000;
constexpr DWORD WS_CAPTION = 0x00C00000;
constexpr DWORD WS_BORDER = 0x00800000;
constexpr DWORD WS_VSCROLL = 0x00200000;
constexpr DWORD WS_HSCROLL = 0x00100000;
constexpr DWORD WS_SYSMENU = 0x00080000;
constexpr DWORD WS_THICKFRAME = 0x00040000;
constexpr DWORD WS_GROUP = 0x00020000;
constexpr DWORD WS_TABSTOP = 0x00010000;
constexpr DWORD WS_MINIMIZEBOX = 0x00020000;
constexpr DWORD WS_MAXIMIZEBOX = 0x00010000;
constexpr DWORD WS_EX_ACCEPTFILES = 0x00000010;
constexpr DWORD WS_EX_RIGHT = 0x00001000;
constexpr DWORD WS_EX_APPWINDOW = 0x00040000;

// Dialog styles.
constexpr DWORD DS_FIXEDSYS = 0x0008;
constexpr DWORD DS_SETFONT = 0x0040;
constexpr DWORD DS_MODALFRAME = 0x0080;

// Control styles.
constexpr DWORD BS_PUSHBUTTON = 0x0000;
constexpr DWORD BS_DEFPUSHBUTTON = 0x0001;
constexpr DWORD BS_CHECKBOX = 0x0002;
constexpr DWORD BS_AUTOCHECKBOX = 0x0003;
constexpr DWORD BS_TYPEMASK = 0x000F;
constexpr DWORD BS_MULTILINE = 0x2000;
constexpr DWORD ES_LEFT = 0x0000;
constexpr DWORD ES_AUTOHSCROLL = 0x0080;
constexpr DWORD SS_LEFT = 0x0000;
constexpr DWORD SS_CENTER = 0x0001;
constexpr DWORD SS_RIGHT = 0x0002;
constexpr DWORD SS_TYPEMASK = 0x001F;
constexpr DWORD CBS_SIMPLE = 0x0001;
constexpr DWORD CBS_DROPDOWN = 0x0002;
constexpr DWORD CBS_DROPDOWNLIST = 0x0003;
constexpr DWORD CBS_TYPEMASK = 0x0003;
constexpr DWORD CBS_SORT = 0x0100;
constexpr DWORD LVS_REPORT = 0x0001;
constexpr DWORD LVS_SINGLESEL = 0x0004;
constexpr DWORD LVS_ALIGNLEFT = 0x0800;

// A rectangle in pixels; right and bottom lie just outside it.
struct RECT
{
    LONG left;
    LONG top;
    LONG right;
    LONG bottom;
};
using LPRECT = RECT*;

struct POINT
{
    LONG x;
    LONG y;
};

// The sizes a resizable window may take, asked for before it is first shown. The layer reads
// ptMinTrackSize, the smallest size the user can give its client area, in pixels.
struct MINMAXINFO
{
    POINT ptReserved;
    POINT ptMaxSize;
    POINT ptMaxPosition;
    POINT ptMinTrackSize;
    POINT ptMaxTrackSize;
};

class CRect : public RECT
{
public:
    CRect() : RECT{0, 0, 0, 0} {}
    CRect(LONG l, LONG t, LONG r, LONG b) : RECT{l, t, r, b} {}
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    operator LPRECT() { return this; }
};
