// CDC and CPaintDC on a QPainter that is open while the window paints.
#include "CDC.h"

#include "CWnd.h"
#include "QarnSystem.h"
#include "detail/QarnDC.h"
#include "detail/QarnDialogWidget.h"
#include "detail/QarnIcon.h"
#include "detail/QarnWndState.h"

// Gives drawing code a device context over a QPainter: CPaintDC opens the painter only while its
// dialog widget is painting and closes it in its destructor, and a null m_hDC makes DrawIcon
// return FALSE at other times.
CDC::CDC() : m_hDC(nullptr), m_pData(std::make_unique<QarnDCData>()) {}

CDC::~CDC() = default;

BOOL CDC::DrawIcon(int x, int y, HICON hIcon)
{
    if (m_hDC == nullptr || !m_pData->pPainter || hIcon == nullptr || hIcon->image.isNull()) {
        return FALSE;
    }
    const QRect rTarget(x, y, GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CYICON));
    m_pData->pPainter->drawImage(rTarget, hIcon->image);
    return TRUE;
}

CPaintDC::CPaintDC(CWnd* pWnd)
{
    auto* pWidget = pWnd != nullptr
                        ? dynamic_cast<QarnDialogWidget*>(QarnStateOf(*pWnd).pWidget.data())
                        : nullptr;
    if (pWidget != nullptr && pWidget->IsPainting()) {
        m_pData->pPainter = std::make_unique<QPainter>(pWidget);
        m_pData->pWidget = pWidget;
        m_hDC = m_pData.get();
    }
}

CPaintDC::~CPaintDC()
{
    // The painter has to end before the widget's paint event returns, so a CPaintDC must not
    // outlive the handler that made it.
    m_pData->pPainter.reset();
    m_hDC = nullptr;
}
