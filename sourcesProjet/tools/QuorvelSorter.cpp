// CQuorvelSorter: sorting the list by a column, and the Message column's width.
#include "QuorvelSorter.h"

#include <QEvent>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QScrollBar>
#include <QTimer>
#include <algorithm>

#include "QuorvelOrder.h"

namespace {

constexpr int MESSAGE = static_cast<int>(QUORVEL_COLUMN_MESSAGE);

}  // namespace

CQuorvelSorter::CQuorvelSorter(CQuorvelToolContext& rContext) : m_rContext(rContext)
{
    QTreeView* pList = m_rContext.List();
    if (!m_rContext.IsReady() || pList->model() == nullptr) {
        return;
    }
    QHeaderView* pHeader = pList->header();
    std::vector<int> stWidths;
    for (int n = 0; n < pHeader->count(); ++n) {
        stWidths.push_back(pHeader->sectionSize(n));
    }
    m_pModel = new CQuorvelSortModel(pList);
    m_pModel->setSourceModel(pList->model());
    pList->setModel(m_pModel);
    for (int n = 0; n < static_cast<int>(stWidths.size()); ++n) {
        pHeader->resizeSection(n, stWidths[static_cast<std::size_t>(n)]);
    }
    m_nMessageWidth = pHeader->count() > MESSAGE ? pHeader->sectionSize(MESSAGE) : 0;

    pHeader->setSectionsClickable(true);
    pHeader->setSortIndicatorShown(false);
    QObject* pReceiver = m_rContext.Receiver();
    QObject::connect(pHeader, &QHeaderView::sectionClicked, pReceiver,
                     [this](int nColumn) { ClickHeading(nColumn); });
    m_pModel->SetOnStale([this]() {
        if (m_nColumn < 0 || m_bStalePending) {
            return;
        }
        // Rows came while sorted (a file followed): sorted again once they are in.
        m_bStalePending = true;
        QTimer::singleShot(0, m_rContext.Receiver(), [this]() {
            m_bStalePending = false;
            if (!m_rContext.Host().IsLoading() && m_nColumn >= 0) {
                Apply();
            }
        });
    });
    // The Message column takes what the others leave of the list's width.
    QObject::connect(pHeader, &QHeaderView::sectionResized, pReceiver,
                     [this](int nColumn, int, int nNew) {
                         if (nColumn == MESSAGE) {
                             return;
                         }
                         (void)nNew;
                         FitMessageColumn();
                     });
    pList->viewport()->installEventFilter(
        new CQuorvelEventHook(pReceiver, [this](QObject*, QEvent* pEvent) {
            if (pEvent->type() == QEvent::Resize) {
                FitMessageColumn();
            }
            return false;
        }));
}

CQuorvelSorter::~CQuorvelSorter()
{
    // The list outlives the tools: it goes back to its own model.
    QTreeView* pList = m_rContext.List();
    if (m_pModel && pList != nullptr && m_pModel->sourceModel() != nullptr) {
        QHeaderView* pHeader = pList->header();
        std::vector<int> stWidths;
        for (int n = 0; n < pHeader->count(); ++n) {
            stWidths.push_back(pHeader->sectionSize(n));
        }
        pList->setModel(m_pModel->sourceModel());
        for (int n = 0; n < static_cast<int>(stWidths.size()); ++n) {
            pHeader->resizeSection(n, stWidths[static_cast<std::size_t>(n)]);
        }
    }
    delete m_pModel.data();
}

void CQuorvelSorter::FitMessageColumn()
{
    QTreeView* pList = m_rContext.List();
    if (pList == nullptr || !pList->isVisible() || pList->header()->count() <= MESSAGE) {
        return;
    }
    QHeaderView* pHeader = pList->header();
    int nColumns = 0;
    for (int n = 0; n < pHeader->count(); ++n) {
        if (!pHeader->isSectionHidden(n)) {
            nColumns += pHeader->sectionSize(n);
        }
    }
    const int nFree = pList->viewport()->width() - nColumns;
    if (m_nSpare < 0) {
        // The width left over when the window is first shown stays so: the columns start as
        // the window's template says, and the Message column follows every change after.
        m_nSpare = std::max(0, nFree);
        return;
    }
    const int nWidth = std::max(m_nMessageWidth, pHeader->sectionSize(MESSAGE) + nFree - m_nSpare);
    if (nWidth != pHeader->sectionSize(MESSAGE)) {
        pHeader->resizeSection(MESSAGE, nWidth);
    }
}

void CQuorvelSorter::ClickHeading(int nColumn)
{
    SortBy(nColumn, nColumn == m_nColumn ? !m_bDescending : false);
}

bool CQuorvelSorter::SortBy(int nColumn, bool bDescending)
{
    if (!m_pModel || nColumn < 0 || nColumn >= m_pModel->columnCount() ||
        nColumn >= static_cast<int>(QUORVEL_COLUMNS)) {
        return false;
    }
    m_nColumn = nColumn;
    m_bDescending = bDescending;
    Apply();
    return true;
}

void CQuorvelSorter::ShowFileOrder()
{
    if (!m_pModel) {
        return;
    }
    m_nColumn = -1;
    m_bDescending = false;
    Apply();
}

void CQuorvelSorter::RowsChanged()
{
    // The load's rows are in the list's order until sorted again.
    if (m_pModel && m_nColumn >= 0) {
        Apply();
    }
}

void CQuorvelSorter::Apply()
{
    QTreeView* pList = m_rContext.List();
    if (!m_pModel || pList == nullptr) {
        return;
    }
    const int nHorizontal = pList->horizontalScrollBar()->value();
    std::vector<std::int32_t> stOrder;
    const int nRows = m_rContext.RowCount();
    if (m_nColumn >= 0 && nRows > 0) {
        const auto nColumn = static_cast<std::size_t>(m_nColumn);
        CQuorvelSortKeys keys(QuorvelSortKindOf(nColumn), static_cast<std::size_t>(nRows));
        m_rContext.VisitRows(0, nRows, [&keys, nColumn](int, const CQuorvelRowView& row) {
            keys.Add(row.Cell(nColumn));
            return true;
        });
        if (keys.Rows() == static_cast<std::size_t>(nRows)) {
            // Ties in the order of the file: the list's order, or its reverse when the
            // newest record is at the top.
            stOrder = keys.Order(m_bDescending, !m_rContext.Host().IsNewestLast());
        }
    }
    // The current, selected and hidden rows move with their records.
    if (!m_pModel->SetOrder(std::move(stOrder))) {
        m_pModel->SetOrder({});
    }
    QHeaderView* pHeader = pList->header();
    pHeader->setSortIndicatorShown(m_nColumn >= 0);
    if (m_nColumn >= 0) {
        pHeader->setSortIndicator(m_nColumn,
                                  m_bDescending ? Qt::DescendingOrder : Qt::AscendingOrder);
    }
    if (m_onReordered) {
        m_onReordered();
    }
    const QModelIndex current = pList->currentIndex();
    if (current.isValid()) {
        pList->scrollTo(current, QAbstractItemView::PositionAtCenter);
    } else {
        pList->scrollToTop();
    }
    pList->horizontalScrollBar()->setValue(nHorizontal);
}
