// The test hooks of QarnMfcTesting.h as the layer reads them.
#pragma once

#include "QarnMfcTesting.h"

const QarnMessageBoxHook& QarnGetMessageBoxHook();
const QarnModalHook& QarnGetModalHook();
