// A check box whose text wraps: the style draws the indicator, the text is laid out in the
// rest of the control, vertically centred.
#include "detail/QarnCheckBox.h"

#include <QStyleOptionButton>
#include <QStyleOptionFocusRect>
#include <QStylePainter>

QarnCheckBox::QarnCheckBox(const QString& stText, bool bMultiLine, QWidget* pParent)
    : QCheckBox(stText, pParent), m_bMultiLine(bMultiLine)
{
}

void QarnCheckBox::paintEvent(QPaintEvent* pEvent)
{
    if (!m_bMultiLine) {
        QCheckBox::paintEvent(pEvent);
        return;
    }
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    const QString stText = option.text;
    option.text.clear();

    QStyleOptionButton indicator = option;
    indicator.rect = style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, this);
    painter.drawPrimitive(QStyle::PE_IndicatorCheckBox, indicator);

    const int nSpacing = style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, &option, this);
    QRect rText = rect();
    rText.setLeft(indicator.rect.right() + 1 + nSpacing);
    const int nFlags = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap | Qt::TextShowMnemonic;
    painter.drawItemText(rText, nFlags, palette(), isEnabled(), stText, QPalette::WindowText);

    if (hasFocus()) {
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        focus.rect = fontMetrics().boundingRect(rText, nFlags, stText).adjusted(-1, 0, 1, 0);
        painter.drawPrimitive(QStyle::PE_FrameFocusRect, focus);
    }
}

bool QarnCheckBox::hitButton(const QPoint& pos) const
{
    // The whole control answers a click, as the wrapped text does not match the style's area.
    return m_bMultiLine ? rect().contains(pos) : QCheckBox::hitButton(pos);
}
