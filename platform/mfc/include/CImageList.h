// CImageList: a list of same-sized images, indexed from 0 in the order of Add.
#pragma once

#include <memory>

#include "QarnMfcDefs.h"

struct QarnImageListData;  // the images; shared with the list controls that show them

class CImageList
{
public:
    CImageList();
    ~CImageList();
    CImageList(const CImageList&) = delete;
    CImageList& operator=(const CImageList&) = delete;

    // Creates an empty list of cx x cy images (ILC_* flags) with room for nInitial images,
    // growing by nGrow; FALSE when the list exists already or a size is not positive.
    BOOL Create(int cx, int cy, UINT nFlags, int nInitial, int nGrow);
    // Appends the icon, scaled to the list's size; its index, or -1.
    int Add(HICON hIcon);
    int GetImageCount() const;
    // Frees the images; list controls showing them show none from then on. FALSE when the
    // list had not been created.
    BOOL DeleteImageList();

    // The images, for the controls of the layer.
    const std::shared_ptr<QarnImageListData>& GetLayerData() const { return m_pData; }

private:
    std::shared_ptr<QarnImageListData> m_pData;
};
