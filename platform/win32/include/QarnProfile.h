// GetPrivateProfileInt stand-in: one integer value of an INI-style file.
#pragma once

#include "QarnWinTypes.h"

// The integer value of lpKeyName in section lpAppName of lpFileName. Section and key are
// compared without regard to case; the value is converted as atol does (sign, leading digits).
// nDefault comes back when the file, the section or the key is missing. The file is read anew
// at every call.
int GetPrivateProfileIntA(LPCSTR lpAppName, LPCSTR lpKeyName, int nDefault, LPCSTR lpFileName);
