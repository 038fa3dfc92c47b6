// What the settings of QarnSettings.h leave for the rest of the layer to do.
#pragma once

class QLabel;

// Fits a static's font to its text when QarnSetTextFitsWidth asked for it; nothing otherwise.
void QarnFitLabelText(QLabel& label);
