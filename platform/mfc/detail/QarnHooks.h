// The test hooks of QarnMfcTesting.h as the layer reads them.
#pragma once

#include "QarnMfcTesting.h"

const QarnMessageBoxHook& QarnGetMessageBoxHook();
// Kept for QarnLastMessageBoxDetail.
void QarnRecordMessageBoxDetail(const char* pcDetail);
// Kept for QarnLastMessageBoxButton.
void QarnRecordMessageBoxButton(const char* pcButton);
const QarnModalHook& QarnGetModalHook();
