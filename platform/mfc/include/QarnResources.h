// Resources as data: dialog templates and icons, registered by the program that owns them.
#pragma once

#include <cstddef>

#include "QarnMfcDefs.h"

// The kinds of control a dialog template can hold; styles refine them (BS_AUTOCHECKBOX...).
enum class QarnControlKind
{
    Button,    // push button or check box, by BS_* style
    Edit,      // single-line edit field
    ListView,  // report list (needs InitCommonControls)
    ComboBox,  // drop-down list
    Static     // static text
};

// One control, in tab order. Position and size are in dialog units; for a combo box the
// height is that of the open list. Controls are child windows and visible.
struct QarnDialogItem
{
    int nId;
    QarnControlKind eKind;
    LPCTSTR pcText;  // null: no text
    short x;
    short y;
    short cx;
    short cy;
    DWORD dwStyle;
    DWORD dwExStyle;
};

// A string that a control receives when the dialog starts (CB_ADDSTRING for a combo box).
struct QarnDialogInit
{
    int nControlId;
    LPCTSTR pcText;
};

// A dialog template. The size is the client area in dialog units, which the dialog font's
// average character width (x / 4) and height (y / 8) turn into pixels.
struct QarnDialogResource
{
    UINT nId;
    LPCTSTR pcCaption;
    LPCTSTR pcFontFace;  // used when the system has it; the system's UI font otherwise
    int nPointSize;
    short cx;
    short cy;
    DWORD dwStyle;
    DWORD dwExStyle;
    const QarnDialogItem* pItems;
    std::size_t nItems;
    const QarnDialogInit* pInit;
    std::size_t nInit;
};

// An icon as an XPM picture (the array that an .xpm file defines).
struct QarnIconResource
{
    UINT nId;
    const char* const* ppXpm;
};

struct QarnResourceTable
{
    const QarnDialogResource* pDialogs;
    std::size_t nDialogs;
    const QarnIconResource* pIcons;
    std::size_t nIcons;
};

// Registers a table for the life of this object; later tables are searched first. Meant to be
// a static object in the program's resource file. The table must outlive the registration.
class QarnResourceRegistration
{
public:
    explicit QarnResourceRegistration(const QarnResourceTable& table);
    ~QarnResourceRegistration();
    QarnResourceRegistration(const QarnResourceRegistration&) = delete;
    QarnResourceRegistration& operator=(const QarnResourceRegistration&) = delete;

private:
    const QarnResourceTable* m_pTable;
};

// The dialog template nId, or null.
const QarnDialogResource* QarnFindDialogResource(UINT nId);
// The icon nId as a shared handle (made at the first request), or null.
HICON QarnLoadIconResource(UINT nId);
// The size of an icon's picture in pixels; 0 for a null handle.
int QarnGetIconWidth(HICON hIcon);
int QarnGetIconHeight(HICON hIcon);
