// CImageList: images kept as QImage, turned into icons when a view first shows them.
#include "CImageList.h"

#include <QPixmap>

#include "QarnMfcTesting.h"
#include "detail/QarnIcon.h"
#include "detail/QarnImageList.h"

// Keeps an image list's pictures as ARGB images of one size and makes a QIcon from each only when
// it is first asked for. The data is a shared object, so views that hold it see later additions
// and the emptying by DeleteImageList. Create has to come first, as Add returns -1 without it. The
// icons run parallel to the images by index and may lag behind them until IconAt lengthens their
// vector.
QIcon QarnImageListData::IconAt(int nIndex)
{
    if (nIndex < 0 || static_cast<std::size_t>(nIndex) >= stImages.size()) {
        return QIcon();
    }
    if (stIcons.size() < stImages.size()) {
        stIcons.resize(stImages.size());
    }
    QIcon& icon = stIcons[static_cast<std::size_t>(nIndex)];
    if (icon.isNull()) {
        icon = QIcon(QPixmap::fromImage(stImages[static_cast<std::size_t>(nIndex)]));
    }
    return icon;
}

QImage QarnIconImage(HICON hIcon) { return hIcon != nullptr ? hIcon->image : QImage(); }

CImageList::CImageList() = default;

CImageList::~CImageList() = default;

BOOL CImageList::Create(int cx, int cy, UINT nFlags, int nInitial, int nGrow)
{
    if ((m_pData && m_pData->bCreated) || cx <= 0 || cy <= 0) {
        return FALSE;
    }
    m_pData = std::make_shared<QarnImageListData>();
    m_pData->cx = cx;
    m_pData->cy = cy;
    m_pData->nFlags = nFlags;
    // At least 1, so that Add's reserve makes room for another image when the vector is full.
    m_pData->nGrow = nGrow > 0 ? nGrow : 1;
    m_pData->stImages.reserve(nInitial > 0 ? static_cast<std::size_t>(nInitial) : 0);
    m_pData->bCreated = true;
    return TRUE;
}

int CImageList::Add(HICON hIcon)
{
    if (!m_pData || !m_pData->bCreated || hIcon == nullptr || hIcon->image.isNull()) {
        return -1;
    }
    std::vector<QImage>& stImages = m_pData->stImages;
    if (stImages.size() == stImages.capacity()) {
        stImages.reserve(stImages.size() + static_cast<std::size_t>(m_pData->nGrow));
    }
    // 32-bit images keep the icon's transparency as their alpha channel.
    QImage image = hIcon->image.convertToFormat(QImage::Format_ARGB32);
    // The aspect ratio is given up to keep one size for all: a 32 x 16 icon is squeezed into a 16
    // x 16 list.
    if (image.width() != m_pData->cx || image.height() != m_pData->cy) {
        image =
            image.scaled(m_pData->cx, m_pData->cy, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    stImages.push_back(std::move(image));
    return static_cast<int>(stImages.size()) - 1;
}

int CImageList::GetImageCount() const
{
    return m_pData ? static_cast<int>(m_pData->stImages.size()) : 0;
}

BOOL CImageList::DeleteImageList()
{
    if (!m_pData || !m_pData->bCreated) {
        return FALSE;
    }
    // Views that share the data see an empty list from now on.
    m_pData->stImages.clear();
    m_pData->stIcons.clear();
    m_pData->bCreated = false;
    // Only this object's reference goes. Views may still hold the emptied data, and a later Create
    // makes a separate object.
    m_pData.reset();
    return TRUE;
}
