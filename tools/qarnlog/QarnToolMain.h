// The whole of qarnlog behind its main: the locale, the command line, the command.
#pragma once

#include <cstdio>

// Takes the user's locale from the environment. In a plain ASCII locale (C, POSIX) the parser
// writes UTF-8, so the character handling becomes C.UTF-8 there, for the widths of the rows.
void QarnSetToolLocale();

// The whole program after the locale is set: parses the arguments after the program's name,
// runs the command, writes records and the status line to pOut, failures to pErr. Returns the
// exit status.
int QarnToolMain(int argc, const char* const* argv, std::FILE* pOut, std::FILE* pErr);
