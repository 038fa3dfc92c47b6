// qarnlog's command "list FILE": the records of a day file, and with --follow those to come;
// with several files or --day, their merge (QarnMergedList.h).
#pragma once

#include <cstdio>

#include "QarnToolOptions.h"

// "list FILE": the records, the status line, and with --follow the records still to come.
// Failures of the parser as the viewer words them, on pErr:
//   Error opening log file (error 1001)      then a line that says why
//   Error getting log element (error 1004)   after the rows read before it
// and a file that cannot be read at all as the system says it:
//   qarnlog: app-05.xml: No such file or directory
int QarnRunList(const CQarn_ToolOptions& rOptions, std::FILE* pOut, std::FILE* pErr);
