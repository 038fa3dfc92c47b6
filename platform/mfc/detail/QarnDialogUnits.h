// Dialog units: a template's coordinates, in quarters of the dialog font's average character
// width (x) and eighths of its height (y).
#pragma once

#include <QFont>
#include <QRect>

#include "QarnResources.h"

struct QarnBaseUnits
{
    int nX;  // average character width in pixels
    int nY;  // character height in pixels
};

// The base units of a font: the average width of the 52 Latin letters, rounded, and the height.
QarnBaseUnits QarnFontBaseUnits(const QFont& font);
// a * b / c rounded half away from zero; -1 when c is 0.
int QarnMulDiv(int a, int b, int c);
// The pixel rectangle of a rectangle in dialog units.
QRect QarnMapDialogRect(const QarnBaseUnits& units, int x, int y, int cx, int cy);
// The dialog font of a template: its face when the system has it, else the system's UI font,
// at the template's point size.
QFont QarnDialogFont(const QarnDialogResource& res);
