// CQuorvelApp: the viewer's application object, which runs the main dialog.
#pragma once

#include "QarnMfc.h"

// A dialog program: InitInstance runs the main dialog modally and returns FALSE, so the
// program ends when the dialog closes. There is exactly one object, theApp.
class CQuorvelApp : public CWinApp
{
public:
    CQuorvelApp();
    ~CQuorvelApp() override;

    DECLARE_MESSAGE_MAP()

public:
    // Before any window can exist: "--help" and "--version" as the only argument (and no file
    // of that name) print their answer and end the program with 0; otherwise the picture-taking
    // mode is read from QUORVEL_SCREENSHOT.
    BOOL InitApplication() override;
    // Prepares the controls and the framework, runs the dialog on the first argument's file.
    BOOL InitInstance() override;
};

extern CQuorvelApp theApp;
