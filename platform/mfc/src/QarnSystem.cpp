// The common controls switch, system metrics and the names of dropped files.
#include "QarnSystem.h"

#include <QByteArray>
#include <QGuiApplication>
#include <QScreen>

#include "detail/QarnDrop.h"
#include "detail/QarnSystemState.h"
#include "detail/QarnText.h"

namespace {
bool g_bCommonControls = false;
}

void InitCommonControls() { g_bCommonControls = true; }

bool QarnCommonControlsRegistered() { return g_bCommonControls; }

int GetSystemMetrics(int nIndex)
{
    switch (nIndex) {
        case SM_CXICON:
        case SM_CYICON:
            return 32;
        case SM_CXSMICON:
        case SM_CYSMICON:
            return 16;
        case SM_CXSCREEN:
        case SM_CYSCREEN: {
            const QScreen* pScreen =
                QGuiApplication::instance() != nullptr ? QGuiApplication::primaryScreen() : nullptr;
            if (pScreen == nullptr) {
                return 0;
            }
            return nIndex == SM_CXSCREEN ? pScreen->size().width() : pScreen->size().height();
        }
        default:
            return 0;
    }
}

UINT DragQueryFile(HDROP hDrop, UINT iFile, LPTSTR lpszFile, UINT cch)
{
    if (hDrop == nullptr) {
        return 0;
    }
    if (iFile == 0xFFFFFFFF) {
        return static_cast<UINT>(hDrop->stFiles.size());
    }
    if (iFile >= hDrop->stFiles.size()) {
        return 0;
    }
    const std::string& stName = hDrop->stFiles[iFile];
    if (lpszFile == nullptr) {
        return static_cast<UINT>(stName.size());
    }
    const int nMax = cch > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(cch);
    return static_cast<UINT>(
        QarnCopyBytes(QByteArray::fromRawData(stName.data(), static_cast<qsizetype>(stName.size())),
                      lpszFile, nMax));
}
