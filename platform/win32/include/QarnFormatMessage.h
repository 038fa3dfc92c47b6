// FormatMessage and LocalFree stand-ins: the text of a system error number.
#pragma once

#include <cstdarg>

#include "QarnWinTypes.h"

constexpr DWORD FORMAT_MESSAGE_ALLOCATE_BUFFER = 0x00000100;
constexpr DWORD FORMAT_MESSAGE_IGNORE_INSERTS = 0x00000200;
constexpr DWORD FORMAT_MESSAGE_FROM_HMODULE = 0x00000800;
constexpr DWORD FORMAT_MESSAGE_FROM_SYSTEM = 0x00001000;

// Neutral language, default sublanguage: the user's default language.
constexpr DWORD QARN_LANG_USER_DEFAULT = 1024;

// Looks up the text of dwMessageId. FORMAT_MESSAGE_FROM_SYSTEM takes the C library's text of
// the error number; FORMAT_MESSAGE_FROM_HMODULE takes the message table of lpSource, which on
// Linux no module carries. With FORMAT_MESSAGE_ALLOCATE_BUFFER, lpBuffer is really an LPSTR*
// that receives a buffer to free with LocalFree. Returns the length of the text, 0 when there
// is none (the last error then says why).
DWORD FormatMessageA(DWORD dwFlags, const void* lpSource, DWORD dwMessageId, DWORD dwLanguageId,
                     LPSTR lpBuffer, DWORD nSize, va_list* Arguments);

// Frees a buffer that FormatMessageA allocated; returns null.
HLOCAL LocalFree(HLOCAL hMem);

// The handle of a module already loaded in the process, or null. On Linux the only module
// known by a Windows name is none, so the internet library is never found.
HMODULE GetModuleHandleA(LPCSTR lpModuleName);
