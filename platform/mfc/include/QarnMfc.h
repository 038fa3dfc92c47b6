// The window layer in one include: application, dialogs, controls, drawing and resources.
#pragma once

#include "CDC.h"
#include "CDialog.h"
#include "CImageList.h"
#include "CWinApp.h"
#include "CWnd.h"
#include "QarnControls.h"
#include "QarnMessageMap.h"
#include "QarnMfcDefs.h"
#include "QarnResources.h"
#include "QarnSettings.h"
#include "QarnSystem.h"
