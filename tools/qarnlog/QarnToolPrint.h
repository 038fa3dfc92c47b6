// Writing qarnlog's output: texts to a stream, and the width of the terminal behind it.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

// Writes sText to pFile. A reader that went away (a closed pipe) ends the program through
// SIGPIPE; a full disk leaves nothing better to do than go on, so failures are not looked at.
void QarnPrint(std::FILE* pFile, const std::string& sText);

// fprintf whose failure is not looked at, for the same reason.
__attribute__((format(printf, 2, 3))) void QarnPrintF(std::FILE* pFile, const char* pcFormat, ...);

// fflush whose failure is not looked at.
void QarnFlush(std::FILE* pFile);

// The terminal's width for the rows: $COLUMNS when it is a number, else the width of the
// terminal that pFile writes to, else 0 (no limit: a pipe or a file).
std::size_t QarnOutputWidth(std::FILE* pFile);
