// The whole of qarnlog behind its main: the locale, the command line, the command.
#pragma once

#include <cstdio>

// Takes the user's locale from the environment. In a plain ASCII locale (C, POSIX) the parser
// writes UTF-8, so the character handling becomes C.UTF-8 there, for the widths of the rows.
void QarnSetToolLocale() noexcept;

// The whole program after the locale is set: parses the arguments after the program's name,
// runs the command, writes records and the status line to pOut, failures to pErr. Returns the
// exit status. Never throws: an exception that no command handled (out of memory among them)
// gives a one-line "qarnlog: <what>" on pErr ("qarnlog: out of memory") and status 1.
int QarnToolMain(int argc, const char* const* argv, std::FILE* pOut, std::FILE* pErr);
