// The layer's per-window settings: font width, text fitted to a static's width, accessible
// names.
#include "QarnSettings.h"

#include <QFontMetrics>
#include <QLabel>
#include <algorithm>

#include "detail/QarnSettingsState.h"
#include "detail/QarnText.h"
#include "detail/QarnWndState.h"

namespace {

// Font stretch, fitted text and accessible names are applied to the Qt widget behind a window. The
// state of a fitted label lives in properties on the label itself: turning fitting on saves its
// font and word wrap, turning it off restores them. Each fit starts again from the saved font, so
// repeated fits do not shrink the text further and a shorter text can grow back.
constexpr const char* FIT_PROPERTY = "qarnFitsWidth";
constexpr const char* FIT_FONT_PROPERTY = "qarnFitFont";  // the font to fit from
constexpr int NARROWEST_STRETCH = 50;
constexpr int STRETCH_STEP = 5;
constexpr int SMALLEST_PIXEL_SIZE = 6;

bool Fits(const QFont& font, const QString& stText, int nWidth)
{
    return QFontMetrics(font).horizontalAdvance(stText) <= nWidth;
}

}  // namespace

void QarnFitLabelText(QLabel& label)
{
    if (!label.property(FIT_PROPERTY).toBool()) {
        return;
    }
    const QFont base = label.property(FIT_FONT_PROPERTY).value<QFont>();
    const QString stText = label.text();
    const int nWidth = label.contentsRect().width();
    QFont font = base;
    // A stretch of 0 means none was set and counts as 100, so the widths tried are 100, 95 and so
    // on down to 50.
    const int nBaseStretch = base.stretch() > 0 ? base.stretch() : QFont::Unstretched;
    // Narrower first, as the eye reads a condensed face more easily than a small one.
    for (int nStretch = nBaseStretch; nStretch >= NARROWEST_STRETCH; nStretch -= STRETCH_STEP) {
        font.setStretch(nStretch);
        if (Fits(font, stText, nWidth)) {
            label.setFont(font);
            return;
        }
    }
    // The font keeps the last stretch tried. QFontInfo gives a pixel size even when the font was
    // set in points. From 9 pixels the loop can go down to 6, which is used even if the text is
    // still too wide.
    int nPixels = QFontInfo(font).pixelSize();
    while (nPixels > SMALLEST_PIXEL_SIZE && !Fits(font, stText, nWidth)) {
        font.setPixelSize(--nPixels);
    }
    label.setFont(font);
}

void QarnSetFontStretch(CWnd& wnd, int nPercent)
{
    QWidget* pWidget = QarnStateOf(wnd).pWidget;
    if (pWidget == nullptr || nPercent < 1 || nPercent > 4000) {
        return;
    }
    QFont font = pWidget->font();
    font.setStretch(nPercent);
    pWidget->setFont(font);
}

void QarnSetTextFitsWidth(CWnd& wnd, BOOL bFit)
{
    auto* pLabel = qobject_cast<QLabel*>(QarnStateOf(wnd).pWidget.data());
    if (pLabel == nullptr) {
        return;
    }
    // Acting on a change alone matters: a second TRUE would save the already narrowed font as the
    // one to fit from.
    const bool bWasFitting = pLabel->property(FIT_PROPERTY).toBool();
    if (bFit != FALSE && !bWasFitting) {
        pLabel->setProperty(FIT_FONT_PROPERTY, pLabel->font());
        pLabel->setProperty(FIT_PROPERTY, true);
        pLabel->setProperty("qarnFitWrap", pLabel->wordWrap());
        pLabel->setWordWrap(false);
        // Comes last, as it reads the font and the flag stored above.
        QarnFitLabelText(*pLabel);
    } else if (bFit == FALSE && bWasFitting) {
        pLabel->setProperty(FIT_PROPERTY, false);
        pLabel->setFont(pLabel->property(FIT_FONT_PROPERTY).value<QFont>());
        pLabel->setWordWrap(pLabel->property("qarnFitWrap").toBool());
    }
}

void QarnSetAccessibleName(CWnd& wnd, LPCTSTR lpszName)
{
    if (QWidget* pWidget = QarnStateOf(wnd).pWidget) {
        pWidget->setAccessibleName(QarnFromLocal(lpszName));
    }
}
