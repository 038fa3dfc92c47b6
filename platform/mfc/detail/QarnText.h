// Texts between the program's 8-bit strings (the process's code page) and Qt's strings.
#pragma once

#include <QByteArray>
#include <QString>

// A NUL-terminated 8-bit text as a QString; null reads as empty.
QString QarnFromLocal(const char* pcText);

// Copies at most nMax - 1 bytes of the 8-bit form of stText and the NUL into pcBuffer, cutting
// before a character that would not fit whole; returns the bytes copied (0 when nMax < 1).
int QarnCopyToCharBuffer(const QString& stText, char* pcBuffer, int nMax);
// The same for 8-bit bytes that are already in the process's code page.
int QarnCopyBytes(const QByteArray& stBytes, char* pcBuffer, int nMax);
