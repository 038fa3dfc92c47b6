// The picture-taking mode that QarnSetScreenshotPath (QarnSettings.h) switches on: a modal
// dialog, once shown, saves its picture, prints the texts of its static controls (one a line)
// and closes through IDCANCEL, as the close box would.
#pragma once

class CDialog;
class QarnDialogWidget;

// The PNG path asked for, or null.
const char* QarnScreenshotPath();
// Schedules the picture of a dialog that is about to run its modal loop.
void QarnScheduleScreenshot(CDialog& dlg, QarnDialogWidget& widget, const char* pcPath);
// False when a picture was asked for and could not be saved.
bool QarnScreenshotSucceeded();
