// CQuorvelPartialMark: the mark of a list that holds only part of its file.
#include "QuorvelPartialMark.h"

#include <QFontMetrics>
#include <QLabel>
#include <algorithm>

#include "QarnMfcWidgets.h"

namespace {

// Room left between the mark and its neighbours, in pixels.
constexpr int MARK_GAP = 8;

}  // namespace

// Places a label in the host's window and leaves it hidden until Set gets a reason. Without a
// window no label is made, and Set and Text check for that before using it.
CQuorvelPartialMark::CQuorvelPartialMark(CQuorvelToolContext& rContext) : m_rContext(rContext)
{
    QWidget* pWindow = m_rContext.Window();
    if (pWindow == nullptr) {
        return;
    }
    // The window owns the label as its parent; the QPointer turns null once the label is
    // destroyed, so nothing is deleted here.
    m_pLabel = new QLabel(pWindow);
    m_pLabel->setObjectName(QStringLiteral("QuorvelPartial"));
    m_pLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_pLabel->setStyleSheet(QStringLiteral("QLabel { color: #b00000; font-weight: bold; }"));
    m_pLabel->hide();
}

void CQuorvelPartialMark::Set(const char* pcReason)
{
    if (!m_pLabel) {
        return;
    }
    const QString stReason = QString::fromUtf8(pcReason != nullptr ? pcReason : "");
    m_pLabel->setText(stReason);
    // The tooltip keeps the full reason: Place cuts the visible text from it and Text returns it,
    // so it must be set before Place runs.
    m_pLabel->setToolTip(stReason);
    m_pLabel->setAccessibleName(stReason);
    m_pLabel->setAccessibleDescription(stReason);
    if (stReason.isEmpty()) {
        m_pLabel->hide();
        return;
    }
    Place();
    m_pLabel->show();
    m_pLabel->raise();
}

QString CQuorvelPartialMark::Text() const
{
    // isHidden tells of the label's own state, so a mark in a window not yet on screen still
    // counts as shown.
    return m_pLabel && !m_pLabel->isHidden() ? m_pLabel->toolTip() : QString();
}

void CQuorvelPartialMark::Place()
{
    QWidget* pStatus = QarnWidgetOf(m_rContext.Host().StatusLine());
    QWidget* pLevel = QarnWidgetOf(m_rContext.Host().LevelList());
    if (pStatus == nullptr) {
        return;
    }
    const QRect rStatus = pStatus->geometry();
    // right() is the last pixel inside, hence the + 1: a level list ending at 249 gives nLeft 258,
    // and a status line starting at 500 leaves a width of 234.
    const int nLeft = pLevel != nullptr ? pLevel->geometry().right() + 1 + MARK_GAP
                                        : std::max(0, rStatus.left() - 200);
    const int nWidth = std::max(0, rStatus.left() - MARK_GAP - nLeft);
    const int nHeight = std::max(rStatus.height(), QFontMetrics(m_pLabel->font()).height());
    m_pLabel->setGeometry(nLeft, rStatus.top() + (rStatus.height() - nHeight) / 2, nWidth, nHeight);
    // What does not fit ends in an ellipsis; the whole reason stays in the tooltip.
    m_pLabel->setText(
        QFontMetrics(m_pLabel->font()).elidedText(m_pLabel->toolTip(), Qt::ElideRight, nWidth));
}
