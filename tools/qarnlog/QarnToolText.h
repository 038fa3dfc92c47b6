// Texts for a terminal in the character set of the locale: their width, control characters
// made harmless, and wrapping into a column.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// The locale whose code set is UTF-8: JSON texts, and the character handling where the
// user's locale is plain ASCII (the parser writes UTF-8 there).
constexpr const char* QARN_UTF8_LOCALE = "C.UTF-8";

// Columns a text takes on the terminal, by the character set of the current locale. Bytes that
// the locale cannot read count as the UTF-8 the reader writes in a plain ASCII locale: one
// column per character.
std::size_t QarnDisplayWidth(std::string_view sText);

// One line for the terminal: tabs expanded to the next multiple of 8, every other control
// character (C0, line feeds included, DEL, and the C1 controls U+0080 to U+009F in whatever
// form the locale's code set gives them) as one space, so that no text of a file can move the
// cursor or change the terminal's state.   "a\tb\x9B" -> "a       b "
std::string QarnTerminalLine(std::string_view sLine);

// The lines of a message for a column of nWidth terminal columns (0: no limit): split at its
// line feeds, tabs expanded to the next multiple of 8, other control characters shown as
// spaces (C0, DEL, and the C1 controls U+0080 to U+009F in whatever form the locale's code set
// gives them), each line broken after the last space that fits (or, in a long word, after the
// last character that fits). An empty text gives one empty line.
//   ("Disk full on /var\n\tretrying", 10) -> "Disk full", "on /var", "        re", "trying"
std::vector<std::string> QarnWrapText(std::string_view sText, std::size_t nWidth);

// QarnTerminalLine and the columns of its result in one pass: rsLine becomes its terminal line
// and the result is QarnDisplayWidth of that line. A line of printable ASCII, most of every
// record, is measured without a character decoded and left as it is, without a copy.
std::size_t QarnMakeTerminalLine(std::string& rsLine);

// The same for each line of a message (the parts between its line feeds, which stay): the
// columns of its widest line, and those of its first in rnFirst.
//   "a\tb\nxy" -> "a       b\nxy", 9 (rnFirst 9)
std::size_t QarnMakeTerminalLines(std::string& rsText, std::size_t& rnFirst);

// Drops the spaces at the end of rs.
void QarnTrimRight(std::string& rs);
