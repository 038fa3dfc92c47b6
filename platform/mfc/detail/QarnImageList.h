// The images of a CImageList, shared with the list controls that show them.
#pragma once

#include <QIcon>
#include <QImage>
#include <vector>

#include "QarnMfcDefs.h"

struct QarnImageListData
{
    int cx = 0;
    int cy = 0;
    UINT nFlags = 0;
    int nGrow = 0;
    bool bCreated = false;
    std::vector<QImage> stImages;
    std::vector<QIcon> stIcons;  // made when a view first asks; QIcon needs the application

    // The image nIndex as an icon; a null icon for an index out of range.
    QIcon IconAt(int nIndex);
};
