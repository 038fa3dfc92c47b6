// qarnlog's command "find DIR NAME DAY": the day file of a day of the current month.
#pragma once

#include <cstdio>

#include "QarnToolOptions.h"

// "find DIR NAME DAY": the path of the day file on pOut, or
//   Error finding log file (error -1000)     then the path that was looked for
int QarnRunFind(const CQarn_ToolOptions& rOptions, std::FILE* pOut, std::FILE* pErr);
