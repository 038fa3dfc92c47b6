// GetPrivateProfileInt and GetPrivateProfileString stand-ins: one value of an INI-style file.
#pragma once

#include <cstddef>

#include "QarnWinTypes.h"

// The largest file read for values; a bigger one counts as missing.
constexpr std::size_t QARN_PROFILE_MAX_SIZE = std::size_t{64} * 1024;

// The integer value of lpKeyName in section lpAppName of lpFileName. Section and key are
// compared without regard to case; the value is converted as atol does (sign, leading digits)
// and saturated to the range of int. nDefault comes back when the file, the section or the key
// is missing; anything but a regular file of at most QARN_PROFILE_MAX_SIZE bytes (a FIFO, a
// device, a directory, a bigger file) counts as a missing file, and is never waited on. The
// file is read anew at every call.
int GetPrivateProfileIntA(LPCSTR lpAppName, LPCSTR lpKeyName, int nDefault, LPCSTR lpFileName);
// The text of lpKeyName in section lpAppName of lpFileName, as inih gives it (white space
// around it removed), into lpReturnedString (nSize bytes, always NUL-terminated, cut to fit);
// lpDefault (null: "") when the file, the section or the key is missing, by the same rules as
// GetPrivateProfileIntA. Returns the number of characters stored, without the NUL.
DWORD GetPrivateProfileStringA(LPCSTR lpAppName, LPCSTR lpKeyName, LPCSTR lpDefault,
                               LPSTR lpReturnedString, DWORD nSize, LPCSTR lpFileName);
