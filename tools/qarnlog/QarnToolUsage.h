// qarnlog's help text, for --help and for a command line without a command.
#pragma once

#include <cstdio>

// Writes the help text to pFile.
void QarnPrintToolUsage(std::FILE* pFile);
