// qarnlog's command "list FILE FILE..." and "list --day FILE": several day files merged by
// timestamp, each row saying which file it came from.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "QarnToolOptions.h"

// The files to merge, in order: the files given, or with --day each file's customer file and
// then its debug file; a file named twice is taken once.
//   --day app-05-d.xml b-07.xml -> app-05.xml app-05-d.xml b-07.xml b-07-d.xml
std::vector<std::string> QarnMergedFiles(const CQarn_ToolOptions& rOptions);

// The merged list: a "File" column before the others (the base names of the files that hold
// the record, joined by '+': "app-05.xml+app-05-d.xml" for a record in both files of a day),
// a "file" member in each JSON line. A file that cannot be read is said on pErr, as "list
// FILE" says it, and the others are listed; the exit status is then QARN_EXIT_FAILURE. With
// --day, a partner file that does not exist is only noted.
int QarnRunMergedList(const CQarn_ToolOptions& rOptions, std::FILE* pOut, std::FILE* pErr);
