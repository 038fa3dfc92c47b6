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
    // Prepares the controls and the framework, runs the dialog on the first argument's file.
    BOOL InitInstance() override;
};

extern CQuorvelApp theApp;
