// The test hooks of QarnMfcTesting.h as the layer reads them.
#pragma once

#include "QarnMfcTesting.h"

const QarnMessageBoxHook& QarnGetMessageBoxHook();
// Kept for QarnLastMessageBoxDetail.
void QarnRecordMessageBoxDetail(const char* pcDetail);
const QarnModalHook& QarnGetModalHook();
