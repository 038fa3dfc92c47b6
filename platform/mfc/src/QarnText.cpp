// Conversions between the program's 8-bit texts and QString. On Linux Qt's 8-bit encoding is
// the locale's, and Qt 6 makes that UTF-8: cuts step back to the start of a UTF-8 sequence.
#include "detail/QarnText.h"

#include <algorithm>
#include <cstdio>

QString QarnFromLocal(const char* pcText)
{
    return pcText != nullptr ? QString::fromLocal8Bit(pcText) : QString();
}

int QarnCopyBytes(const QByteArray& stBytes, char* pcBuffer, int nMax)
{
    if (pcBuffer == nullptr || nMax < 1) {
        return 0;
    }
    qsizetype nCopy = std::min<qsizetype>(stBytes.size(), nMax - 1);
    if (nCopy < stBytes.size()) {
        // The first byte left out continues a character: leave out that character's start too.
        while (nCopy > 0 && (static_cast<unsigned char>(stBytes[nCopy]) & 0xC0) == 0x80) {
            --nCopy;
        }
    }
    const int nWritten = std::snprintf(pcBuffer, static_cast<std::size_t>(nMax), "%.*s",
                                       static_cast<int>(nCopy), stBytes.constData());
    if (nWritten < 0) {
        pcBuffer[0] = '\0';
        return 0;
    }
    return static_cast<int>(nCopy);
}

int QarnCopyToCharBuffer(const QString& stText, char* pcBuffer, int nMax)
{
    return QarnCopyBytes(stText.toLocal8Bit(), pcBuffer, nMax);
}
