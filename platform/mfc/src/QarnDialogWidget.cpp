// The window of a running dialog: controls made from the template, and every Qt event that
// the message map cares about delivered through the bridge.
#include "detail/QarnDialogWidget.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFontMetrics>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QUrl>
#include <algorithm>

#include "CDialog.h"
#include "detail/QarnBridge.h"
#include "detail/QarnCheckBox.h"
#include "detail/QarnComboBox.h"
#include "detail/QarnDrop.h"
#include "detail/QarnListModel.h"
#include "detail/QarnText.h"
#include "detail/QarnWndState.h"

namespace {

Qt::WindowFlags WindowFlagsOf(const QarnDialogResource& res)
{
    // WS_EX_APPWINDOW: a window of its own in the task bar rather than a transient dialog.
    Qt::WindowFlags flags = (res.dwExStyle & WS_EX_APPWINDOW) != 0 ? Qt::Window : Qt::Dialog;
    // With this hint Qt drops its default title bar and buttons, so the window shows just what the
    // style bits below ask for.
    flags |= Qt::CustomizeWindowHint;
    // WS_CAPTION covers two bits, one of them WS_BORDER; comparing with the whole mask keeps a
    // window with only a border from getting a title bar.
    if ((res.dwStyle & WS_CAPTION) == WS_CAPTION) {
        flags |= Qt::WindowTitleHint;
    }
    if ((res.dwStyle & WS_SYSMENU) != 0) {
        flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
        // On a top-level window these two bits are the box buttons, not group and tab stop.
        if ((res.dwStyle & WS_MINIMIZEBOX) != 0) {
            flags |= Qt::WindowMinimizeButtonHint;
        }
        if ((res.dwStyle & WS_MAXIMIZEBOX) != 0) {
            flags |= Qt::WindowMaximizeButtonHint;
        }
    }
    return flags;
}

// The local files of a drag, in the process's code page; empty when it carries none.
std::vector<std::string> LocalFiles(const QMimeData* pData)
{
    std::vector<std::string> stFiles;
    if (pData == nullptr || !pData->hasUrls()) {
        return stFiles;
    }
    // URLs that are not local files are skipped, so a drag of web addresses alone gives an empty
    // list and the drag handlers do not accept it.
    for (const QUrl& url : pData->urls()) {
        if (url.isLocalFile()) {
            stFiles.emplace_back(url.toLocalFile().toLocal8Bit().toStdString());
        }
    }
    return stFiles;
}

// The extended right-align bit wins over the static type: an SS_CENTER label with WS_EX_RIGHT is
// aligned right. Types other than SS_RIGHT and SS_CENTER fall back to left.
Qt::Alignment StaticAlignment(const QarnDialogItem& item)
{
    Qt::Alignment alignment = Qt::AlignTop;
    const DWORD nType = item.dwStyle & SS_TYPEMASK;
    if ((item.dwExStyle & WS_EX_RIGHT) != 0 || nType == SS_RIGHT) {
        alignment |= Qt::AlignRight;
    } else if (nType == SS_CENTER) {
        alignment |= Qt::AlignHCenter;
    } else {
        alignment |= Qt::AlignLeft;
    }
    return alignment;
}

}  // namespace

// The order matters: the font gives the base units, and these give the client size and the place
// of each control. The owner is kept by reference and receives every message, so it must outlive
// this widget.
QarnDialogWidget::QarnDialogWidget(CDialog& owner, const QarnDialogResource& res, QWidget* pParent)
    : QDialog(pParent, WindowFlagsOf(res)), m_owner(owner), m_res(res), m_units{1, 1}
{
    setFont(QarnDialogFont(res));
    m_units = QarnFontBaseUnits(font());
    setWindowTitle(QarnFromLocal(res.pcCaption));
    setSizeGripEnabled(false);
    const QRect rClient = QarnMapDialogRect(m_units, 0, 0, res.cx, res.cy);
    resize(rClient.size());
    // Without a sizing frame the client size is fixed; ApplyMinMaxInfo tests the same bit and
    // leaves such a dialog alone.
    if ((res.dwStyle & WS_THICKFRAME) == 0) {
        setFixedSize(rClient.size());
    }
    setAcceptDrops((res.dwExStyle & WS_EX_ACCEPTFILES) != 0);

    // Template order is tab order.
    QWidget* pPrevious = nullptr;
    for (std::size_t i = 0; i < res.nItems; ++i) {
        QWidget* pControl = CreateControl(res.pItems[i]);
        // Controls are stored at the index of their template item; FocusFirstTabStop pairs the two
        // lists by that index.
        m_stControls.push_back(pControl);
        // CreateControl has already set the focus policy from WS_TABSTOP, so controls without a
        // tab stop are left out and the chain links the next one to the last that had it.
        if ((pControl->focusPolicy() & Qt::TabFocus) != 0) {
            if (pPrevious != nullptr) {
                setTabOrder(pPrevious, pControl);
            }
            pPrevious = pControl;
        }
    }
}

// Builds one child widget from its template item. The kind decides the widget and its own
// settings; id, style, geometry, enabled state and focus policy are then applied in the same way
// to all kinds. The dialog, as Qt parent, owns the result.
QWidget* QarnDialogWidget::CreateControl(const QarnDialogItem& item)
{
    const QString stText = QarnFromLocal(item.pcText);
    CDialog* pOwner = &m_owner;
    const int nId = item.nId;
    QWidget* pControl = nullptr;
    switch (item.eKind) {
        case QarnControlKind::Button: {
            const DWORD nType = item.dwStyle & BS_TYPEMASK;
            if (nType == BS_CHECKBOX || nType == BS_AUTOCHECKBOX) {
                auto* pCheck = new QarnCheckBox(stText, (item.dwStyle & BS_MULTILINE) != 0, this);
                const bool bAutomatic = nType == BS_AUTOCHECKBOX;
                // Qt has toggled the box before clicked is emitted, so a plain check box is set
                // back before the command goes out. A handler then sees the old state with
                // BS_CHECKBOX and the new one with BS_AUTOCHECKBOX.
                QObject::connect(pCheck, &QAbstractButton::clicked, this,
                                 [pOwner, pCheck, nId, bAutomatic](bool bChecked) {
                                     // A plain check box leaves its state to the program.
                                     if (!bAutomatic) {
                                         pCheck->setChecked(!bChecked);
                                     }
                                     QarnDeliverMessage(pOwner, WM_COMMAND,
                                                        MAKEWPARAM(nId, BN_CLICKED), 0);
                                 });
                pControl = pCheck;
            } else {
                auto* pButton = new QPushButton(stText, this);
                pButton->setAutoDefault(true);
                if (nType == BS_DEFPUSHBUTTON) {
                    pButton->setDefault(true);
                }
                QObject::connect(pButton, &QAbstractButton::clicked, this, [pOwner, nId]() {
                    QarnDeliverMessage(pOwner, WM_COMMAND, MAKEWPARAM(nId, BN_CLICKED), 0);
                });
                pControl = pButton;
            }
            break;
        }
        case QarnControlKind::Edit: {
            auto* pEdit = new QLineEdit(stText, this);
            pEdit->setFrame((item.dwStyle & WS_BORDER) != 0);
            pEdit->setAcceptDrops(false);  // dropped files go to the dialog
            pControl = pEdit;
            break;
        }
        case QarnControlKind::ListView: {
            auto* pList = new QarnListView(this);
            pList->setSelectionMode((item.dwStyle & LVS_SINGLESEL) != 0
                                        ? QAbstractItemView::SingleSelection
                                        : QAbstractItemView::ExtendedSelection);
            pList->setFrameShape((item.dwStyle & WS_BORDER) != 0 ? QFrame::StyledPanel
                                                                 : QFrame::NoFrame);
            pControl = pList;
            break;
        }
        case QarnControlKind::ComboBox: {
            auto* pCombo = new QComboBox(this);
            const DWORD nComboType = item.dwStyle & CBS_TYPEMASK;
            pCombo->setEditable(nComboType == CBS_DROPDOWN || nComboType == CBS_SIMPLE);
            pCombo->setProperty(QARN_SORTED_PROPERTY, (item.dwStyle & CBS_SORT) != 0);
            pControl = pCombo;
            break;
        }
        case QarnControlKind::Static: {
            auto* pLabel = new QLabel(stText, this);
            pLabel->setTextFormat(Qt::PlainText);
            pLabel->setAlignment(StaticAlignment(item));
            // SS_LEFT is zero, so a label whose type bits are all clear wraps its text; the other
            // types stay on one line unless the text has breaks.
            pLabel->setWordWrap((item.dwStyle & SS_TYPEMASK) == SS_LEFT);
            pControl = pLabel;
            break;
        }
    }

    pControl->setProperty(QARN_CONTROL_ID_PROPERTY, nId);
    pControl->setProperty(QARN_STYLE_PROPERTY, static_cast<uint>(item.dwStyle));
    QRect rControl = QarnMapDialogRect(m_units, item.x, item.y, item.cx, item.cy);
    if (auto* pCombo = qobject_cast<QComboBox*>(pControl)) {
        // The template's height is that of the open list; the closed box takes the font's.
        const int nBoxHeight = std::min(rControl.height(), pCombo->sizeHint().height());
        const int nItemHeight = std::max(1, QFontMetrics(font()).height());
        // The part of the template height below the closed box is divided into rows: with 120
        // pixels in all, a box of 24 and a font height of 16, (120 - 24) / 16 gives 6 visible
        // entries. At least one is kept.
        pCombo->setMaxVisibleItems(std::max(1, (rControl.height() - nBoxHeight) / nItemHeight));
        rControl.setHeight(nBoxHeight);
    }
    pControl->setGeometry(rControl);
    pControl->setEnabled((item.dwStyle & WS_DISABLED) == 0);
    // This replaces the default policy of the Qt widget. Without WS_TABSTOP a control can still
    // take the focus by a click, except a static, which takes none.
    if ((item.dwStyle & WS_TABSTOP) != 0) {
        pControl->setFocusPolicy(Qt::StrongFocus);
    } else {
        pControl->setFocusPolicy(item.eKind == QarnControlKind::Static ? Qt::NoFocus
                                                                       : Qt::ClickFocus);
    }
    return pControl;
}

// Returns the first control with the id in template order, so later items that share an id cannot
// be reached this way; null when no control has it.
QWidget* QarnDialogWidget::Control(int nId) const
{
    for (QWidget* pControl : m_stControls) {
        if (pControl->property(QARN_CONTROL_ID_PROPERTY).toInt() == nId) {
            return pControl;
        }
    }
    return nullptr;
}

// Fills the combo boxes with the template's strings. Entries whose id is not that of a combo box
// are skipped. The controls must exist already, and their sort property decides where each string
// goes.
void QarnDialogWidget::ApplyInitialData()
{
    for (std::size_t i = 0; i < m_res.nInit; ++i) {
        if (auto* pCombo = qobject_cast<QComboBox*>(Control(m_res.pInit[i].nControlId))) {
            QarnComboAddString(*pCombo, QarnFromLocal(m_res.pInit[i].pcText));
        }
    }
}

// Disabled controls are passed over. When no enabled tab stop exists, the focus stays where it is.
void QarnDialogWidget::FocusFirstTabStop()
{
    for (std::size_t i = 0; i < m_res.nItems && i < m_stControls.size(); ++i) {
        QWidget* pControl = m_stControls[i];
        if ((m_res.pItems[i].dwStyle & WS_TABSTOP) != 0 && pControl->isEnabled()) {
            pControl->setFocus(Qt::TabFocusReason);
            return;
        }
    }
}

void QarnDialogWidget::End(int nResult)
{
    // Set before done(), so that a close event raised while the dialog ends is accepted by
    // closeEvent instead of becoming another IDCANCEL.
    m_bEnding = true;
    done(nResult);
}

// Reached from QarnDefaultWindowProc when WM_PAINT gets its default treatment. It needs the Qt
// event that paintEvent holds during delivery; outside of that it does nothing.
void QarnDialogWidget::DefaultPaint()
{
    if (m_pPaintEvent != nullptr) {
        QDialog::paintEvent(m_pPaintEvent);
    }
}

// Both resizeEvent and changeEvent come here, and maximizing can raise both; the comparison with
// the last type and size keeps the owner from getting the same WM_SIZE twice.
void QarnDialogWidget::DeliverSize()
{
    const UINT nType = isMinimized()   ? SIZE_MINIMIZED
                       : isMaximized() ? SIZE_MAXIMIZED
                                       : SIZE_RESTORED;
    const QSize size = this->size();
    if (nType == m_nLastSizeType && size == m_lastSize) {
        return;
    }
    // Stored before delivery: if the handler resizes the dialog, the nested call compares with the
    // current values. The message carries the width in the low word and the height in the high
    // word.
    m_nLastSizeType = nType;
    m_lastSize = size;
    QarnDeliverMessage(
        &m_owner, WM_SIZE, nType,
        MAKELPARAM(static_cast<unsigned>(size.width()), static_cast<unsigned>(size.height())));
}

void QarnDialogWidget::ApplyMinMaxInfo()
{
    if ((m_res.dwStyle & WS_THICKFRAME) == 0) {
        return;  // a fixed size already
    }
    MINMAXINFO info{};
    // The structure starts with the current minimum, so a handler that does not touch it leaves
    // the limit as it was.
    info.ptMinTrackSize = POINT{minimumWidth(), minimumHeight()};
    info.ptMaxTrackSize = POINT{QWIDGETSIZE_MAX, QWIDGETSIZE_MAX};
    QarnDeliverMessage(&m_owner, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
    // The handler's numbers are brought into Qt's range: -5 becomes 0, and values above
    // QWIDGETSIZE_MAX become that maximum. LONG is named because clamp needs one type for all
    // three arguments.
    setMinimumSize(std::clamp<LONG>(info.ptMinTrackSize.x, 0, QWIDGETSIZE_MAX),
                   std::clamp<LONG>(info.ptMinTrackSize.y, 0, QWIDGETSIZE_MAX));
}

// Replaces QDialog's own accept, which would close the dialog at once. Here IDOK goes to the
// message map, and the dialog stays open until End is called.
void QarnDialogWidget::accept()
{
    QarnDeliverMessage(&m_owner, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
}

void QarnDialogWidget::reject()
{
    // Escape: the command IDCANCEL, handled by the message map.
    QarnDeliverMessage(&m_owner, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
}

void QarnDialogWidget::paintEvent(QPaintEvent* pEvent)
{
    // The event is valid only during this call, so the pointer is cleared right after delivery.
    // The bridge catches a handler's exceptions, so the clearing line is reached even when
    // painting fails.
    m_pPaintEvent = pEvent;
    QarnDeliverMessage(&m_owner, WM_PAINT, 0, 0);
    m_pPaintEvent = nullptr;
}

void QarnDialogWidget::resizeEvent(QResizeEvent* pEvent)
{
    QDialog::resizeEvent(pEvent);
    DeliverSize();
}

void QarnDialogWidget::changeEvent(QEvent* pEvent)
{
    QDialog::changeEvent(pEvent);
    if (pEvent->type() == QEvent::WindowStateChange) {
        DeliverSize();
    }
}

void QarnDialogWidget::closeEvent(QCloseEvent* pEvent)
{
    // Once End has run, the close is let through without asking the owner again.
    if (m_bEnding) {
        pEvent->accept();
        return;
    }
    // The close box: the command IDCANCEL; the handler decides whether the dialog ends.
    pEvent->ignore();
    QarnDeliverMessage(&m_owner, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
}

void QarnDialogWidget::keyPressEvent(QKeyEvent* pEvent)
{
    // Only F1 without modifiers asks for help. Other keys go to QDialog, which presses the default
    // button on Enter and calls reject on Escape.
    if (pEvent->key() == Qt::Key_F1 && pEvent->modifiers() == Qt::NoModifier) {
        QarnDeliverMessage(&m_owner, WM_COMMAND, MAKEWPARAM(ID_HELP, 0), 0);
        return;
    }
    QDialog::keyPressEvent(pEvent);
}

// Without acceptance here Qt delivers no drop, so a drag with no local files is turned away before
// it reaches dropEvent.
void QarnDialogWidget::dragEnterEvent(QDragEnterEvent* pEvent)
{
    if (acceptDrops() && !LocalFiles(pEvent->mimeData()).empty()) {
        pEvent->acceptProposedAction();
    }
}

void QarnDialogWidget::dragMoveEvent(QDragMoveEvent* pEvent)
{
    if (acceptDrops() && !LocalFiles(pEvent->mimeData()).empty()) {
        pEvent->acceptProposedAction();
    }
}

void QarnDialogWidget::dropEvent(QDropEvent* pEvent)
{
    // The file list lives on this stack frame and the message carries its address. Delivery is
    // synchronous, so the handler may use it during WM_DROPFILES but must not keep the pointer.
    QarnDropData drop{LocalFiles(pEvent->mimeData())};
    if (!acceptDrops() || drop.stFiles.empty()) {
        return;
    }
    pEvent->acceptProposedAction();
    QarnDeliverMessage(&m_owner, WM_DROPFILES, reinterpret_cast<WPARAM>(&drop), 0);
}
