// Path and file operations of the Windows shell and runtime, adapted to Linux paths.
#pragma once

#include <cstddef>

#include "QarnWinTypes.h"

// The separator between directory and file name on this platform.
constexpr char QARN_PATH_SEPARATOR = '/';

// Full path of the running executable (hModule must be null). Returns the length copied, or 0
// when the path is unknown or does not fit nSize (then the buffer holds an empty string).
DWORD GetModuleFileNameA(HMODULE hModule, LPSTR lpFilename, DWORD nSize);

// The user's configuration directory: $XDG_CONFIG_HOME when it is an absolute path, else
// "<home>/.config" with the home directory from $HOME (when absolute) or the user database.
// Returns the length copied, or 0 when there is none or it does not fit nSize (then the
// buffer holds an empty string).
DWORD QarnGetUserConfigDirectory(LPSTR lpPath, DWORD nSize);

// Cuts the last path element off in place: "/opt/app/bin/tool" -> "/opt/app/bin",
// "/tool" -> "/". Returns TRUE when something was removed.
BOOL PathRemoveFileSpecA(LPSTR pszPath);

// TRUE when the path names an existing directory.
BOOL PathIsDirectoryA(LPCSTR pszPath);

// TRUE for the root "/" (also written "//" and so on).
BOOL PathIsRootA(LPCSTR pszPath);

// Creates one directory level; 0 on success, -1 with errno set otherwise.
// NOLINTNEXTLINE(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp): the runtime's name
int _mkdir(const char* pcDirName);

// Deletes a file; 0 on success, -1 with errno set otherwise.
// NOLINTNEXTLINE(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp): the runtime's name
int _unlink(const char* pcFileName);
