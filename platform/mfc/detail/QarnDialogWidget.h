// The window of a running CDialog: a QDialog built from a template, whose events go to the
// dialog's message map through the bridge.
#pragma once

#include <QDialog>
#include <vector>

#include "QarnDialogUnits.h"
#include "QarnMfcDefs.h"

class CDialog;

class QarnDialogWidget final : public QDialog
{
public:
    QarnDialogWidget(CDialog& owner, const QarnDialogResource& res, QWidget* pParent);

    // The control of the template with id nId, or null.
    QWidget* Control(int nId) const;
    // Adds the template's initial strings to its controls.
    void ApplyInitialData();
    // Gives the focus to the first enabled tab stop in tab order.
    void FocusFirstTabStop();
    // EndDialog: closes without delivering IDCANCEL again.
    void End(int nResult);
    const QarnBaseUnits& BaseUnits() const { return m_units; }
    // Delivers WM_SIZE when the size or the kind (restored, minimised, maximised) changed.
    void DeliverSize();
    // Asks the message map for the window's smallest size (WM_GETMINMAXINFO) and keeps the
    // user from sizing a resizable window below it.
    void ApplyMinMaxInfo();
    // The template and the controls made from its items, in the same order.
    const QarnDialogResource& Resource() const { return m_res; }
    const std::vector<QWidget*>& Controls() const { return m_stControls; }

    // True while a paint event is handled: CPaintDC can paint then.
    bool IsPainting() const { return m_pPaintEvent != nullptr; }
    // The default WM_PAINT and WM_ICONERASEBKGND handling.
    void DefaultPaint();

public:
    void accept() override;
    void reject() override;

protected:
    void paintEvent(QPaintEvent* pEvent) override;
    void resizeEvent(QResizeEvent* pEvent) override;
    void changeEvent(QEvent* pEvent) override;
    void closeEvent(QCloseEvent* pEvent) override;
    void keyPressEvent(QKeyEvent* pEvent) override;
    void dragEnterEvent(QDragEnterEvent* pEvent) override;
    void dragMoveEvent(QDragMoveEvent* pEvent) override;
    void dropEvent(QDropEvent* pEvent) override;

private:
    QWidget* CreateControl(const QarnDialogItem& item);

    CDialog& m_owner;
    const QarnDialogResource& m_res;
    QarnBaseUnits m_units;
    QPaintEvent* m_pPaintEvent = nullptr;
    bool m_bEnding = false;
    UINT m_nLastSizeType = 0xFFFFFFFF;
    QSize m_lastSize;
    std::vector<QWidget*> m_stControls;  // children of this widget
};
