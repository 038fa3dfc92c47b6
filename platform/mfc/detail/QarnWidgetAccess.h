// The widgets behind the layer's windows (declared for everybody in QarnMfcWidgets.h).
#pragma once

#include <QWidget>

#include "QarnMfcWidgets.h"
