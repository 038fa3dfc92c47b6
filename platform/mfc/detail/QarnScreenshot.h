// The picture-taking mode: QUORVEL_SCREENSHOT=<file.png> makes a modal dialog, once shown,
// save its picture, print the texts of its static controls (one a line) and close through
// IDCANCEL, as the close box would.
#pragma once

class CDialog;
class QarnDialogWidget;

// The PNG path asked for, or null.
const char* QarnScreenshotPath();
// Schedules the picture of a dialog that is about to run its modal loop.
void QarnScheduleScreenshot(CDialog& dlg, QarnDialogWidget& widget, const char* pcPath);
// False when a picture was asked for and could not be saved.
bool QarnScreenshotSucceeded();
