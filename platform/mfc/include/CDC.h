// CDC and CPaintDC: drawing on a window while it paints.
#pragma once

#include <memory>

#include "QarnMfcDefs.h"

class CWnd;

// A device context. m_hDC is null when there is nothing to draw on; drawing then does nothing.
class CDC
{
public:
    CDC();
    virtual ~CDC();
    CDC(const CDC&) = delete;
    CDC& operator=(const CDC&) = delete;

    HDC GetSafeHdc() const { return m_hDC; }
    // Draws the icon at (x, y) in the system's icon size (SM_CXICON x SM_CYICON).
    BOOL DrawIcon(int x, int y, HICON hIcon);

    HDC m_hDC;

protected:
    std::unique_ptr<QarnDCData> m_pData;
};

// Paints a window from within its WM_PAINT handler; outside of one it draws nothing, as a
// window without an invalid region would.
class CPaintDC : public CDC
{
public:
    explicit CPaintDC(CWnd* pWnd);
    ~CPaintDC() override;
};
