// A check box whose text can wrap onto several lines (BS_MULTILINE).
#pragma once

#include <QCheckBox>

class QarnCheckBox final : public QCheckBox
{
public:
    QarnCheckBox(const QString& stText, bool bMultiLine, QWidget* pParent);

protected:
    void paintEvent(QPaintEvent* pEvent) override;
    bool hitButton(const QPoint& pos) const override;

private:
    bool m_bMultiLine;
};
