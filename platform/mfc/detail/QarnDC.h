// What an HDC points at: the painter of a window that is being painted.
#pragma once

#include <QPainter>
#include <QWidget>
#include <memory>

struct QarnDCData
{
    std::unique_ptr<QPainter> pPainter;  // null when there is nothing to draw on
    QWidget* pWidget = nullptr;
};
