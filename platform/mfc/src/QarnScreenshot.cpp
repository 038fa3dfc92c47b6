// Taking a picture of a running dialog for documentation and headless runs.
#include "detail/QarnScreenshot.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPixmap>
#include <QScreen>
#include <QTimer>
#include <QWindow>
#include <cstdio>
#include <memory>
#include <string>

#include "CDialog.h"
#include "QarnSettings.h"
#include "detail/QarnBridge.h"
#include "detail/QarnDialogWidget.h"

namespace {

bool g_bFailed = false;

std::string& ScreenshotPath()
{
    static std::string s_stPath;
    return s_stPath;
}

constexpr int POLL_INTERVAL_MS = 50;
constexpr int MAX_POLLS = 200;   // ten seconds for the window to appear
constexpr int SETTLE_POLLS = 4;  // then a moment for the first paint to reach the screen

// The window as the display shows it; the widget's own rendering where there is no display.
QPixmap Picture(QarnDialogWidget& widget)
{
    if (QGuiApplication::platformName() != QLatin1String("offscreen") &&
        widget.windowHandle() != nullptr && widget.screen() != nullptr) {
        QPixmap picture = widget.screen()->grabWindow(widget.winId());
        if (!picture.isNull()) {
            return picture;
        }
    }
    return widget.grab();
}

void TakePicture(CDialog& dlg, QarnDialogWidget& widget, const QString& stPath)
{
    widget.repaint();
    const QPixmap picture = Picture(widget);
    if (picture.isNull() || !picture.save(stPath, "PNG")) {
        g_bFailed = true;
        if (std::fprintf(stderr, "could not save the picture to %s\n",
                         stPath.toLocal8Bit().constData()) < 0) {
            g_bFailed = true;
        }
    }
    // The texts of the static controls, in template order, one a line.
    const QarnDialogResource& res = widget.Resource();
    for (std::size_t i = 0; i < res.nItems && i < widget.Controls().size(); ++i) {
        if (const auto* pLabel = qobject_cast<const QLabel*>(widget.Controls()[i])) {
            if (std::printf("%s\n", pLabel->text().toLocal8Bit().constData()) < 0) {
                g_bFailed = true;
            }
        }
    }
    if (std::fflush(stdout) != 0) {
        g_bFailed = true;
    }
    QarnDeliverMessage(&dlg, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
}

}  // namespace

void QarnSetScreenshotPath(LPCTSTR lpszPath)
{
    ScreenshotPath() = lpszPath != nullptr ? lpszPath : "";
}

const char* QarnScreenshotPath()
{
    const std::string& stPath = ScreenshotPath();
    return stPath.empty() ? nullptr : stPath.c_str();
}

void QarnScheduleScreenshot(CDialog& dlg, QarnDialogWidget& widget, const char* pcPath)
{
    const QString stPath = QString::fromLocal8Bit(pcPath);
    auto* pTimer = new QTimer(&widget);  // the widget owns it
    auto pPolls = std::make_shared<int>(0);
    auto pExposedPolls = std::make_shared<int>(0);
    QObject::connect(pTimer, &QTimer::timeout, &widget,
                     [&dlg, &widget, pTimer, stPath, pPolls, pExposedPolls]() {
                         const QWindow* pWindow = widget.windowHandle();
                         const bool bExposed = pWindow != nullptr && pWindow->isExposed();
                         if (bExposed) {
                             ++*pExposedPolls;
                         }
                         if (++*pPolls < MAX_POLLS && *pExposedPolls < SETTLE_POLLS) {
                             return;
                         }
                         pTimer->stop();
                         TakePicture(dlg, widget, stPath);
                     });
    pTimer->start(POLL_INTERVAL_MS);
}

bool QarnScreenshotSucceeded() { return !g_bFailed; }
