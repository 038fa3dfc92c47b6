// CQuorvelSorter: sorting the list by a column, and the Message column's width.
#include "QuorvelSorter.h"

#include <QEvent>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QResizeEvent>
#include <QScrollBar>
#include <QTimer>
#include <algorithm>

#include "QuorvelOrder.h"
#include "QuorvelParallel.h"

namespace {

constexpr int MESSAGE = static_cast<int>(QUORVEL_COLUMN_MESSAGE);

}  // namespace

CQuorvelSorter::CQuorvelSorter(CQuorvelToolContext& rContext) : m_rContext(rContext)
{
    QTableView* pList = m_rContext.List();
    if (!m_rContext.IsReady() || pList->model() == nullptr) {
        return;
    }
    QHeaderView* pHeader = pList->horizontalHeader();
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
        if (m_bStalePending) {
            return;
        }
        // Rows came while sorted or filtered: sorted and filtered again once they are in,
        // unless a load's end has done so meanwhile.
        m_bStalePending = true;
        QTimer::singleShot(0, m_rContext.Receiver(), [this]() {
            m_bStalePending = false;
            if (!m_pModel || m_rContext.Host().IsLoading() || !m_pModel->IsStale()) {
                return;
            }
            if (m_onStale) {
                m_onStale();
            } else {
                Apply();
            }
        });
    });
    m_rContext.SetRowsShower(
        [this](std::vector<std::int32_t> stRows, bool bAll) { ShowRows(std::move(stRows), bAll); });
    // The Message column takes what the others leave of the list's width. A width the user
    // gives it by hand stays: what it then leaves free (or takes beyond the list) is kept
    // through every change after.
    QObject::connect(pHeader, &QHeaderView::sectionResized, pReceiver, [this](int nColumn) {
        if (nColumn != MESSAGE) {
            FitMessageColumn();
        } else if (!m_bFitting && m_bShown) {
            m_nSpare = FreeWidth();
        }
    });
    // A column that comes or goes (the merged views' "File") changes what is left.
    QObject::connect(pHeader, &QHeaderView::sectionCountChanged, pReceiver,
                     [this]() { FitMessageColumn(); });
    pList->viewport()->installEventFilter(
        new CQuorvelEventHook(pReceiver, [this](QObject*, QEvent* pEvent) {
            // Only a new width changes what the columns leave: a scroll bar that comes or goes
            // below the rows changes the height alone.
            if (pEvent->type() == QEvent::Resize &&
                static_cast<QResizeEvent*>(pEvent)->size().width() !=
                    static_cast<QResizeEvent*>(pEvent)->oldSize().width()) {
                FitMessageColumn();
            }
            return false;
        }));
}

CQuorvelSorter::~CQuorvelSorter()
{
    // The list outlives the tools: it goes back to its own model.
    QTableView* pList = m_rContext.List();
    if (m_pModel && pList != nullptr && m_pModel->sourceModel() != nullptr) {
        QHeaderView* pHeader = pList->horizontalHeader();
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

int CQuorvelSorter::FreeWidth() const
{
    const QTableView* pList = m_rContext.List();
    const QHeaderView* pHeader = pList->horizontalHeader();
    int nColumns = 0;
    for (int n = 0; n < pHeader->count(); ++n) {
        if (!pHeader->isSectionHidden(n)) {
            nColumns += pHeader->sectionSize(n);
        }
    }
    return pList->viewport()->width() - nColumns;
}

void CQuorvelSorter::FitMessageColumn()
{
    QTableView* pList = m_rContext.List();
    if (pList == nullptr || !pList->isVisible() || pList->horizontalHeader()->count() <= MESSAGE) {
        return;
    }
    QHeaderView* pHeader = pList->horizontalHeader();
    if (!m_bShown) {
        // First shown: the template's widths leave no strip at the right; the user's own from
        // the last run stay as they were.
        m_bShown = true;
        m_nSpare = m_bKeepStart ? FreeWidth() : 0;
    }
    const int nWidth =
        std::max(m_nMessageWidth, pHeader->sectionSize(MESSAGE) + FreeWidth() - m_nSpare);
    if (nWidth != pHeader->sectionSize(MESSAGE)) {
        m_bFitting = true;
        pHeader->resizeSection(MESSAGE, nWidth);
        m_bFitting = false;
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
    if (!m_pModel) {
        return;
    }
    if (m_pModel->HidesRows()) {
        Show(m_pModel->ShownRows(), false, false);
    } else {
        Show({}, true, false);
    }
}

bool CQuorvelSorter::SortRows(std::vector<std::int32_t>& stRows) const
{
    const auto nColumn = static_cast<std::size_t>(m_nColumn);
    const CQuorvelToolContext& context = m_rContext;
    // Each worker reads the cells of a stretch of the rows to sort: the list rows from its
    // first to its last, of which it takes those to sort.
    const QuorvelCellReader read = [&stRows, &context, nColumn](
                                       int nFirst, int nEnd,
                                       const std::function<void(int, std::string_view)>& add) {
        if (nFirst >= nEnd) {
            return;
        }
        std::size_t nNext = static_cast<std::size_t>(nFirst);
        const auto nLast = static_cast<std::size_t>(nEnd);
        context.VisitRows(stRows[nNext], stRows[nLast - 1] + 1,
                          [&](int nRow, const CQuorvelRowView& row) {
                              if (nRow == stRows[nNext]) {
                                  add(nRow, row.Cell(nColumn));
                                  ++nNext;
                              }
                              return nNext < nLast;
                          });
        // Rows the visit did not reach (none while the list holds still) sort as empty.
        for (; nNext < nLast; ++nNext) {
            add(stRows[nNext], std::string_view());
        }
    };
    // Ties in the order of the file: the list's order, or its reverse when the newest record
    // is at the top.
    std::vector<std::int32_t> stOrder;
    m_rContext.PrepareVisits();
    if (!QuorvelSortRows(QuorvelSortKindOf(nColumn), static_cast<int>(stRows.size()), read,
                         m_bDescending, !m_rContext.Host().IsNewestLast(), QuorvelWorkers(),
                         stOrder) ||
        stOrder.size() != stRows.size()) {
        return false;
    }
    stRows.swap(stOrder);
    return true;
}

void CQuorvelSorter::ShowRows(std::vector<std::int32_t> stRows, bool bAll)
{
    Show(std::move(stRows), bAll, true);
}

void CQuorvelSorter::Show(std::vector<std::int32_t> stRows, bool bAll, bool bKeepOrder)
{
    QTableView* pList = m_rContext.List();
    if (!m_pModel || pList == nullptr) {
        return;
    }
    const int nHorizontal = pList->horizontalScrollBar()->value();
    // The map holds its rows in the order of the sort in force.
    const bool bInOrder =
        bKeepOrder && m_nColumn >= 0 && m_pModel->IsMapped() && !m_pModel->IsStale();
    if (bAll && m_nColumn < 0) {
        if (m_pModel->IsMapped() || !bKeepOrder) {
            m_pModel->ShowAll();
            Reordered(nHorizontal, !bKeepOrder);
        }
        return;
    }
    if (bAll && bInOrder && !m_pModel->HidesRows()) {
        return;  // every row, sorted already
    }
    if (bAll) {
        stRows.clear();
        try {
            const int nRows = m_rContext.RowCount();
            stRows.reserve(static_cast<std::size_t>(nRows));
            for (int nRow = 0; nRow < nRows; ++nRow) {
                stRows.push_back(nRow);
            }
        } catch (const std::bad_alloc&) {
            m_pModel->ShowAll();  // no memory for a sort: the list's order
            Reordered(nHorizontal, !bKeepOrder);
            return;
        }
    }
    if (!bAll && bInOrder && m_pModel->ShowOnly(stRows)) {
        // Fewer of the rows in the same order: nothing to sort again.
        Reordered(nHorizontal, !bKeepOrder);
        return;
    }
    if (m_nColumn >= 0 && !stRows.empty() && !SortRows(stRows)) {
        // No memory for the keys: the rows in the list's order rather than none.
        m_nColumn = -1;
    }
    if (!m_pModel->SetRows(std::move(stRows))) {
        m_pModel->ShowAll();
    }
    Reordered(nHorizontal, !bKeepOrder);
}

void CQuorvelSorter::Reordered(int nHorizontal, bool bTell)
{
    QTableView* pList = m_rContext.List();
    QHeaderView* pHeader = pList->horizontalHeader();
    pHeader->setSortIndicatorShown(m_nColumn >= 0);
    if (m_nColumn >= 0) {
        pHeader->setSortIndicator(m_nColumn,
                                  m_bDescending ? Qt::DescendingOrder : Qt::AscendingOrder);
    }
    if (bTell && m_onReordered) {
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
