// Writing logged values as XML character data that cannot break a day file.
#pragma once

#include <cstddef>

// Where a value goes: element text or an attribute value in double quotes.
enum class QarnXmlContext
{
    TEXT,
    ATTRIBUTE
};

// Appends the escaped form of pcSource to pcDest, which holds nLength characters already and
// has room for nSize bytes in all (NUL included); returns the new length. The output is plain
// ASCII, so it stays valid under the day file's "iso-8859-1" declaration:
//   & < >            -> &amp; &lt; &gt;
//   "  (attribute)   -> &quot;
//   TAB LF (attr.)   -> &#9; &#10;     CR (anywhere) -> &#13;
//   non-ASCII        -> &#NNN; from the UTF-8 sequence (a byte that is not valid UTF-8 is
//                       taken as a Latin-1 letter: 0xE9 -> &#233;)
//   other controls, U+FFFE, U+FFFF -> &#65533; (the visible replacement character)
// A character whose whole escaped form does not fit is left out with everything after it, so
// no entity or reference is ever cut.
std::size_t QarnXmlAppend(char* pcDest, std::size_t nSize, std::size_t nLength,
                          const char* pcSource, QarnXmlContext eContext);

// Length of pcText[0..nLength) without a UTF-8 sequence cut off at its end.
std::size_t QarnUtf8CompleteLength(const char* pcText, std::size_t nLength);
