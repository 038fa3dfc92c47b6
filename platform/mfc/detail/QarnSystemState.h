// What InitCommonControls and AfxEnableControlContainer switched on.
#pragma once

bool QarnCommonControlsRegistered();
