// CListCtrl::SetEmptyText: a text in the list's empty area, such as why a load gave no rows.
#include <QAbstractItemModel>
#include <QEvent>
#include <QLabel>
#include <QPointer>

#include "QarnControls.h"
#include "detail/QarnListModel.h"
#include "detail/QarnText.h"
#include "detail/QarnWndState.h"

namespace {

// A label over the view's viewport, shown while the text is set and the list has no rows; it
// follows the viewport's size and lets the mouse through (a drop still reaches the window).
class QarnEmptyText final : public QLabel
{
public:
    QarnEmptyText(QarnListView& view) : QLabel(view.viewport()), m_pView(&view)
    {
        setObjectName(QStringLiteral("qarn_empty_text"));
        setAlignment(Qt::AlignCenter);
        setWordWrap(true);
        setTextFormat(Qt::PlainText);
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setMargin(24);
        setForegroundRole(QPalette::PlaceholderText);
        view.viewport()->installEventFilter(this);
        QAbstractItemModel* pModel = view.ListModel();
        const auto update = [this] { Update(); };
        connect(pModel, &QAbstractItemModel::rowsInserted, this, update);
        connect(pModel, &QAbstractItemModel::rowsRemoved, this, update);
        connect(pModel, &QAbstractItemModel::modelReset, this, update);
        connect(pModel, &QAbstractItemModel::layoutChanged, this, update);
    }

    void Update()
    {
        if (m_pView == nullptr) {
            return;
        }
        setGeometry(m_pView->viewport()->rect());
        setVisible(!text().isEmpty() && m_pView->ListModel()->rowCount() == 0);
    }

protected:
    bool eventFilter(QObject* pWatched, QEvent* pEvent) override
    {
        if (pEvent->type() == QEvent::Resize) {
            Update();
        }
        return QLabel::eventFilter(pWatched, pEvent);
    }

private:
    QPointer<QarnListView> m_pView;
};

}  // namespace

void CListCtrl::SetEmptyText(LPCTSTR lpszText)
{
    auto* pView = dynamic_cast<QarnListView*>(QarnStateOf(*this).pWidget.data());
    if (pView == nullptr) {
        return;
    }
    auto* pLabel = pView->viewport()->findChild<QarnEmptyText*>(QStringLiteral("qarn_empty_text"),
                                                                Qt::FindDirectChildrenOnly);
    if (pLabel == nullptr) {
        pLabel = new QarnEmptyText(*pView);  // a child of the viewport
    }
    pLabel->setText(QarnFromLocal(lpszText != nullptr ? lpszText : ""));
    pLabel->setAccessibleName(pLabel->text());
    pLabel->Update();
}
