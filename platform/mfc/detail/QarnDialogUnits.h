// Dialog units: a template's coordinates, in quarters of the dialog font's average character
// width (x) and eighths of its height (y).
#pragma once

#include <QFont>
#include <QRect>

#include "QarnMfcTesting.h"
#include "QarnResources.h"

// QarnBaseUnits, QarnMulDiv and QarnMapDialogRect are declared in QarnMfcTesting.h.

// The base units of a font: the average width of the 52 Latin letters, rounded, and the height.
QarnBaseUnits QarnFontBaseUnits(const QFont& font);
// The dialog font of a template: its face when the system has it, else the system's UI font,
// at the template's point size.
QFont QarnDialogFont(const QarnDialogResource& res);
