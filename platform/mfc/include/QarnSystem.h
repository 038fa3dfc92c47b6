// System services of the layer: the common controls, system metrics and file drops.
#pragma once

#include "QarnMfcDefs.h"

// Registers the common control classes (the list view); dialogs with a list view need it.
void InitCommonControls();

// Icon sizes, and the primary screen's size in pixels; 0 for other indices.
int GetSystemMetrics(int nIndex);

// File drops: iFile 0xFFFFFFFF gives the number of files; a null buffer gives the length of
// file iFile's name; otherwise copies at most cch - 1 bytes of the name and the NUL and
// returns the bytes copied (0 for no such file).
UINT DragQueryFile(HDROP hDrop, UINT iFile, LPTSTR lpszFile, UINT cch);
