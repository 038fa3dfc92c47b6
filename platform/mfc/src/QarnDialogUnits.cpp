// Dialog units to pixels, from the dialog font's metrics.
#include "detail/QarnDialogUnits.h"

#include <QFontDatabase>
#include <QFontMetrics>

QarnBaseUnits QarnFontBaseUnits(const QFont& font)
{
    const QFontMetrics metrics(font);
    const int nLetters = metrics.horizontalAdvance(
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    // Average of the 52 letters, rounded: (width / 26 + 1) / 2.
    return QarnBaseUnits{(nLetters / 26 + 1) / 2, metrics.height()};
}

int QarnMulDiv(int a, int b, int c)
{
    if (c == 0) {
        return -1;
    }
    long long lProduct = static_cast<long long>(a) * b;
    long long lDivisor = c;
    if (lDivisor < 0) {
        lProduct = -lProduct;
        lDivisor = -lDivisor;
    }
    const long long lHalf = lDivisor / 2;
    const long long lQuotient =
        lProduct >= 0 ? (lProduct + lHalf) / lDivisor : (lProduct - lHalf) / lDivisor;
    return static_cast<int>(lQuotient);
}

QRect QarnMapDialogRect(const QarnBaseUnits& units, int x, int y, int cx, int cy)
{
    // Each edge is converted on its own, so adjacent controls stay adjacent.
    const int nLeft = QarnMulDiv(x, units.nX, 4);
    const int nTop = QarnMulDiv(y, units.nY, 8);
    const int nRight = QarnMulDiv(x + cx, units.nX, 4);
    const int nBottom = QarnMulDiv(y + cy, units.nY, 8);
    return QRect(nLeft, nTop, nRight - nLeft, nBottom - nTop);
}

QFont QarnDialogFont(const QarnDialogResource& res)
{
    // Template faces such as "MS Shell Dlg" are Windows aliases that Linux lacks: the system's
    // UI font stands in for them, at the template's size.
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    if (res.pcFontFace != nullptr && (res.dwStyle & DS_SETFONT) != 0) {
        const QString stFace = QString::fromLocal8Bit(res.pcFontFace);
        if (QFontDatabase::hasFamily(stFace)) {
            font.setFamily(stFace);
        }
    }
    if ((res.dwStyle & DS_SETFONT) != 0 && res.nPointSize > 0) {
        font.setPointSize(res.nPointSize);
    }
    return font;
}
