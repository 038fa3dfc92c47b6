// What an HICON points at: one picture, shared by everybody who loaded it.
#pragma once

#include <QImage>

struct QarnIconData
{
    QImage image;  // QImage rather than QPixmap: icons may outlive the widget application
};
