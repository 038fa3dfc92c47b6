// Settings of the window layer that a program chooses for its own windows: how a window's
// text is drawn, what assistive technology calls it, and the picture-taking mode. None of
// them changes what a window holds or what the message map receives.
#pragma once

#include "QarnMfcDefs.h"

class CWnd;

// Draws the text of a window (and of the rows of a list) in a narrower or wider form of the
// dialog font: nPercent of its normal width, 100 being normal and 75 condensed. Where the
// system has no face of that width, the nearest one is scaled to it.
void QarnSetFontStretch(CWnd& wnd, int nPercent);

// A static control that keeps its whole text on one line inside its rectangle: whenever its
// text changes, the font is narrowed (to half its width at most) and then made smaller until
// the text fits the control's width. FALSE gives the template's font and wrapping back.
void QarnSetTextFitsWidth(CWnd& wnd, BOOL bFit);

// The name under which assistive technology (screen readers) presents a window.
void QarnSetAccessibleName(CWnd& wnd, LPCTSTR lpszName);

// The picture-taking mode, for documentation and runs without a user: with a path set, every
// modal dialog, once it is on screen, saves a PNG picture of itself there, prints the texts
// of its static controls on standard output (one a line) and closes through IDCANCEL, as its
// close box would. Message boxes are printed on standard error instead of shown. AfxWinMain
// then ends with 2 when a picture could not be saved. Null or empty: off (the default).
void QarnSetScreenshotPath(LPCTSTR lpszPath);
