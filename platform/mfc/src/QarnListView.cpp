// The report list's view: a table drawn as a report list, whose layout after rows inserted
// costs what they changed on screen.
#include <QBitArray>
#include <QHeaderView>
#include <QHelpEvent>
#include <QItemSelectionModel>
#include <QPainter>
#include <QScrollBar>
#include <QStyleOptionFocusRect>
#include <QToolTip>
#include <algorithm>

#include "detail/QarnListModel.h"

QarnListView::QarnListView(QWidget* pParent)
    : QTableView(pParent), m_pModel(new QarnListModel(this))
{
    setModel(m_pModel);
    setSortingEnabled(false);
    setShowGrid(false);
    setWordWrap(false);
    setCornerButtonEnabled(false);
    setTabKeyNavigation(false);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setIconSize(QSize(16, 16));
    setTextElideMode(Qt::ElideRight);
    setAcceptDrops(false);
    viewport()->setAcceptDrops(false);
    // Rows all of one height, so that the row header keeps no size of its own for each row.
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    UpdateRowHeight();
    // A report view's header: columns keep their widths, and a click on a heading does nothing.
    QHeaderView* pHeader = horizontalHeader();
    pHeader->setHighlightSections(false);
    pHeader->setStretchLastSection(false);
    pHeader->setSectionsMovable(false);
    pHeader->setSectionsClickable(false);
    pHeader->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
}

void QarnListView::UpdateRowHeight()
{
    // What the item delegate asks of the style for a cell with a line of text and an icon.
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    option.features |= QStyleOptionViewItem::HasDisplay | QStyleOptionViewItem::HasDecoration;
    option.text = QStringLiteral("Xg");
    option.decorationSize = iconSize();
    const int nHeight =
        style()->sizeFromContents(QStyle::CT_ItemViewItem, &option, QSize(), this).height();
    verticalHeader()->setMinimumSectionSize(1);
    verticalHeader()->setDefaultSectionSize(nHeight > 0 ? nHeight : fontMetrics().height());
}

void QarnListView::changeEvent(QEvent* pEvent)
{
    QTableView::changeEvent(pEvent);
    if (pEvent->type() == QEvent::FontChange || pEvent->type() == QEvent::StyleChange) {
        m_bWholeLayout = true;
        UpdateRowHeight();
    }
}

QModelIndex QarnListView::moveCursor(CursorAction eAction, Qt::KeyboardModifiers eModifiers)
{
    const QModelIndex current = currentIndex();
    const int nRows = m_pModel != nullptr ? model()->rowCount(rootIndex()) : 0;
    const int nColumn = current.isValid() ? current.column() : 0;
    switch (eAction) {
        case MoveHome:
            return nRows > 0 ? model()->index(0, nColumn, rootIndex()) : QModelIndex();
        case MoveEnd:
            return nRows > 0 ? model()->index(nRows - 1, nColumn, rootIndex()) : QModelIndex();
        case MoveLeft:
        case MoveRight: {
            // A report list has no current cell: sideways keys scroll.
            QScrollBar* pBar = horizontalScrollBar();
            const int nStep = eAction == MoveLeft ? -pBar->singleStep() : pBar->singleStep();
            pBar->setValue(pBar->value() + nStep);
            return current;
        }
        case MoveNext:
        case MovePrevious:
            return current;
        default:
            return QTableView::moveCursor(eAction, eModifiers);
    }
}

void QarnListView::scrollTo(const QModelIndex& index, ScrollHint eHint)
{
    // The scroll bars learn of new rows only at the next layout, which is cheap here: without
    // it a scroll to a row just inserted would stop at the old end.
    executeDelayedItemsLayout();
    // A row at the top already, its cell in view sideways: nothing moves, and the table would
    // repaint the cell all the same.
    if (eHint == PositionAtTop && index.isValid() && verticalScrollMode() == ScrollPerItem) {
        const QRect rCell = visualRect(index);
        if (rCell.top() == 0 && rCell.left() >= 0 && rCell.right() < viewport()->width()) {
            return;
        }
    }
    const int nHeight = UniformRowHeight();
    if (nHeight == 0 || (eHint != PositionAtTop && eHint != PositionAtBottom) ||
        horizontalScrollMode() != ScrollPerPixel || !index.isValid() || index.model() != model() ||
        index.parent() != rootIndex() || isColumnHidden(index.column())) {
        QTableView::scrollTo(index, eHint);
        return;
    }
    // Where the table goes, the top row counted rather than asked of the row header. Sideways:
    // to the cell's left edge when it starts before the view or is wider than it, else to
    // its right edge when it ends after the view.
    const QHeaderView* pColumns = horizontalHeader();
    const int nLeft = pColumns->sectionPosition(index.column()) - pColumns->offset();
    const int nWidth = pColumns->sectionSize(index.column());
    const int nViewWidth = viewport()->width();
    if (nLeft < 0 || nWidth > nViewWidth) {
        horizontalScrollBar()->setValue(nLeft + pColumns->offset());
    } else if (nLeft + nWidth > nViewWidth) {
        horizontalScrollBar()->setValue(nLeft + pColumns->offset() - nViewWidth + nWidth);
    }
    // At the bottom: the top row is the first of the rows that fit above and with it.
    int nTop = index.row();
    if (eHint == PositionAtBottom) {
        const int nViewHeight = viewport()->height();
        for (int nY = nHeight; nTop > 0; --nTop) {
            nY += nHeight;
            if (nY > nViewHeight) {
                break;
            }
        }
    }
    verticalScrollBar()->setValue(nTop);
    update(index);
}

int QarnListView::UniformRowHeight() const
{
    const QHeaderView* pRows = verticalHeader();
    const int nHeight = pRows->defaultSectionSize();
    // Every row of the header's fixed height when their heights add up to its length.
    if (verticalScrollMode() != ScrollPerItem || nHeight <= 0 || pRows->sectionsHidden() ||
        pRows->sectionsMoved() ||
        static_cast<long long>(pRows->count()) * nHeight != pRows->length()) {
        return 0;
    }
    return nHeight;
}

int QarnListView::RowTop(int nRow) const
{
    const int nHeight = UniformRowHeight();
    return nHeight > 0 ? nRow * nHeight - verticalHeader()->offset() : rowViewportPosition(nRow);
}

QModelIndex QarnListView::indexAt(const QPoint& point) const
{
    // The table lays out what waits first; the layout is the view's own, not its state.
    const_cast<QarnListView*>(this)->executeDelayedItemsLayout();
    const int nHeight = UniformRowHeight();
    if (nHeight == 0) {
        return QTableView::indexAt(point);
    }
    const QHeaderView* pRows = verticalHeader();
    const int nY = point.y() + pRows->offset();
    const int nRow = nY < 0 || nY >= pRows->length() ? -1 : nY / nHeight;
    const int nColumn = columnAt(point.x());
    if (nRow < 0 || nColumn < 0) {
        return QModelIndex();
    }
    return model()->index(nRow, nColumn, rootIndex());
}

QRect QarnListView::visualRect(const QModelIndex& index) const
{
    if (!index.isValid() || index.parent() != rootIndex() || isIndexHidden(index)) {
        return QTableView::visualRect(index);
    }
    const_cast<QarnListView*>(this)->executeDelayedItemsLayout();
    const int nHeight = UniformRowHeight();
    if (nHeight == 0) {
        return QTableView::visualRect(index);
    }
    const int nGrid = showGrid() ? 1 : 0;
    return QRect(columnViewportPosition(index.column()), RowTop(index.row()),
                 columnWidth(index.column()) - nGrid, nHeight - nGrid);
}

void QarnListView::scrollContentsBy(int nDx, int nDy)
{
    const int nHeight = UniformRowHeight();
    if (nDy == 0 || nHeight == 0) {
        QTableView::scrollContentsBy(nDx, nDy);
        return;
    }
    // The row header's offset as the table sets it from the bar: at the bar's maximum the last
    // row ends at the header's bottom, else the top row starts at its top.
    const QScrollBar* pBar = verticalScrollBar();
    QHeaderView* pRows = verticalHeader();
    const int nOld = pRows->offset();
    const int nNew = pBar->maximum() > 0 && pBar->value() == pBar->maximum()
                         ? pRows->length() - pRows->viewport()->height()
                         : pBar->value() * nHeight;
    pRows->setOffset(nNew);
    QTableView::scrollContentsBy(nDx, 0);
    viewport()->scroll(0, nOld - nNew);
}

void QarnListView::setModel(QAbstractItemModel* pModel)
{
    for (const QMetaObject::Connection& connection : m_stModelConnections) {
        QObject::disconnect(connection);
    }
    m_stModelConnections.clear();
    m_bWholeLayout = true;
    QTableView::setModel(pModel);
    if (pModel == nullptr) {
        return;
    }
    const auto whole = [this]() { m_bWholeLayout = true; };
    using M = QAbstractItemModel;
    // The rows are all of one height and none is hidden, so the row header has nothing of a
    // row's own to carry through a new layout of the rows: rather than look at each of its
    // sections before and after, it only takes the new count of rows.
    QHeaderView* pRows = verticalHeader();
    QObject::disconnect(pModel, &M::layoutAboutToBeChanged, pRows, nullptr);
    QObject::disconnect(pModel, &M::layoutChanged, pRows, nullptr);
    m_stModelConnections = {
        connect(pModel, &M::modelReset, this, whole),
        connect(pModel, &M::layoutChanged, this,
                [this]() {
                    m_bWholeLayout = true;
                    verticalHeader()->doItemsLayout();
                }),
        connect(pModel, &M::rowsRemoved, this, whole),
        connect(pModel, &M::rowsMoved, this, whole),
        connect(pModel, &M::columnsInserted, this, whole),
        connect(pModel, &M::columnsRemoved, this, whole),
        connect(pModel, &M::columnsMoved, this, whole),
    };
}

void QarnListView::setRootIndex(const QModelIndex& index)
{
    m_bWholeLayout = true;
    QTableView::setRootIndex(index);
}

void QarnListView::reset()
{
    m_bWholeLayout = true;
    QTableView::reset();
}

void QarnListView::rowsInserted(const QModelIndex& parent, int nFirst, int nLast)
{
    QTableView::rowsInserted(parent, nFirst, nLast);
    if (parent != rootIndex()) {
        return;
    }
    // Into an empty list: what was drawn there (the empty list's text) goes.
    if (model()->rowCount(rootIndex()) == nLast - nFirst + 1) {
        m_bWholeLayout = true;
    }
    m_nInsertedFrom = m_nInsertedFrom < 0 ? nFirst : std::min(m_nInsertedFrom, nFirst);
    // With a row per scroll step, the bar's value is the top row shown.
    if (nFirst <= verticalScrollBar()->value()) {
        m_nInsertedAbove += nLast - nFirst + 1;
    } else {
        m_nInsertedBelowFrom =
            m_nInsertedBelowFrom < 0 ? nFirst : std::min(m_nInsertedBelowFrom, nFirst);
    }
}

void QarnListView::doItemsLayout()
{
    const int nFrom = m_nInsertedFrom;
    const int nAbove = m_nInsertedAbove;
    const int nBelowFrom = m_nInsertedBelowFrom;
    const bool bWhole = m_bWholeLayout || nFrom < 0;
    m_nInsertedFrom = -1;
    m_nInsertedAbove = 0;
    m_nInsertedBelowFrom = -1;
    m_bWholeLayout = false;
    QScrollBar* pBar = verticalScrollBar();
    // With a row per scroll step, the bar's value is the top row shown.
    const int nTopRow = pBar->value();
    // Rows both above and below the top one: the table lays them out.
    if (bWhole || verticalScrollMode() != ScrollPerItem || pBar->maximum() == 0 ||
        (nAbove > 0 && nBelowFrom >= 0)) {
        QTableView::doItemsLayout();
        return;
    }
    // Only the bar's range changes, and with rows above the top one maybe its value. The
    // table's own layout would ask the row header where the top row is, and the header adds up
    // every row's height again after an insertion: a million rows for each record.
    const int nRows = model()->rowCount(rootIndex());
    const int nViewHeight = viewport()->height();
    int nFitting = 0;
    int nHeight = 0;
    for (int nRow = nRows - 1; nRow >= 0; --nRow) {
        nHeight += rowHeight(nRow);
        if (nHeight > nViewHeight) {
            break;
        }
        ++nFitting;
    }
    if (nRows - nFitting <= 0) {
        QTableView::doItemsLayout();  // the bar would go, and the rows get its width
        return;
    }
    if (nAbove > 0) {
        if (m_bKeepsRowsShown && nTopRow > 0) {
            // The rows shown moved down by the rows inserted, and the view with them: the row
            // header's offset first, so that the bar's move scrolls no pixel.
            const int nNewTop = std::min(nTopRow + nAbove, nRows - nFitting);
            const int nRowHeight = UniformRowHeight();
            verticalHeader()->setOffset(
                nRowHeight > 0 ? nNewTop * nRowHeight : verticalHeader()->sectionPosition(nNewTop));
            pBar->setRange(0, nRows - nFitting);
            pBar->setPageStep(nFitting);
            pBar->setValue(nNewTop);
            if (nNewTop != nTopRow + nAbove) {
                viewport()->update();  // the view could not go down that far
            }
            return;
        }
        // The top row keeps its number and shows another row. At the top of the list the
        // rows shown move down by the rows inserted: their pixels move with them, and only
        // the new rows are painted.
        pBar->setRange(0, nRows - nFitting);
        pBar->setPageStep(nFitting);
        int nMoved = 0;
        for (int nRow = 0; nRow < nAbove && nMoved < nViewHeight; ++nRow) {
            nMoved += rowHeight(nRow);
        }
        if (nTopRow == 0 && nFrom == 0 && nMoved < nViewHeight) {
            viewport()->scroll(0, nMoved);
        } else {
            viewport()->update();
        }
        return;
    }
    // The rows came below the top row, which keeps its place.
    pBar->setRange(0, nRows - nFitting);
    pBar->setPageStep(nFitting);
    // Repainted: the rows from the first inserted one down, if it is in view.
    int nY = 0;
    for (int nRow = nTopRow; nRow < nFrom && nY < nViewHeight; ++nRow) {
        nY += rowHeight(nRow);
    }
    if (nY < nViewHeight) {
        viewport()->update(QRect(0, nY, viewport()->width(), nViewHeight - nY));
    }
}

bool QarnListView::PaintRows(const QPaintEvent& event)
{
    const int nHeight = UniformRowHeight();
    // Stripes and grid lines are the table's to paint.
    if (nHeight == 0 || itemDelegate() == nullptr || showGrid() || alternatingRowColors() ||
        isRightToLeft()) {
        return false;
    }
    const QHeaderView* pRows = verticalHeader();
    const QHeaderView* pColumns = horizontalHeader();
    QPainter painter(viewport());
    if (pColumns->count() == 0 || pRows->count() == 0) {
        return true;
    }
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    // The rows' and columns' ends in the viewport, and the cells in view, each painted once.
    const int nRight = pColumns->length() - pColumns->offset() - 1;
    const int nBottom = pRows->length() - pRows->offset() - 1;
    const auto rowAt = [&](int nY) {
        const int nAt = nY + pRows->offset();
        return nAt < 0 || nAt >= pRows->length() ? -1 : nAt / nHeight;
    };
    const int nFirstRow = std::max(rowAt(0), 0);
    int nLastRow = rowAt(pRows->height());
    if (nLastRow == -1) {
        nLastRow = model()->rowCount(rootIndex()) - 1;
    }
    int nFirstColumn = pColumns->visualIndexAt(0);
    int nLastColumn = pColumns->visualIndexAt(pColumns->viewport()->width());
    if (nFirstColumn == -1) {
        nFirstColumn = 0;
    }
    if (nLastColumn == -1) {
        nLastColumn = pColumns->count() - 1;
    }
    const int nColumnsShown = nLastColumn - nFirstColumn + 1;
    QBitArray drawn((nLastRow - nFirstRow + 1) * nColumnsShown);
    const QModelIndex current = currentIndex();
    const bool bFocus = (hasFocus() || viewport()->hasFocus()) && current.isValid();
    const QItemSelectionModel* pSelection = selectionModel();
    for (QRect rDirty : event.region()) {
        rDirty.setBottom(std::min(rDirty.bottom(), nBottom));
        rDirty.setRight(std::min(rDirty.right(), nRight));
        if (!rDirty.isValid()) {
            continue;
        }
        int nLeft = pColumns->visualIndexAt(rDirty.left());
        int nRightColumn = pColumns->visualIndexAt(rDirty.right());
        if (nLeft == -1) {
            nLeft = 0;
        }
        if (nRightColumn == -1) {
            nRightColumn = pColumns->count() - 1;
        }
        int nLast = rowAt(rDirty.bottom());
        if (nLast == -1) {
            nLast = pRows->count() - 1;
        }
        const int nFirst = rowAt(rDirty.top());
        if (nFirst == -1 || nFirst > nLast) {
            continue;
        }
        for (int nRow = nFirst; nRow <= nLast; ++nRow) {
            const int nTop = nRow * nHeight - pRows->offset();
            for (int nVisual = nLeft; nVisual <= nRightColumn; ++nVisual) {
                const int nBit = (nRow - nFirstRow) * nColumnsShown + nVisual - nFirstColumn;
                if (nBit < 0 || nBit >= drawn.size() || drawn.testBit(nBit)) {
                    continue;
                }
                drawn.setBit(nBit);
                const int nColumn = pColumns->logicalIndex(nVisual);
                if (pColumns->isSectionHidden(nColumn)) {
                    continue;
                }
                const QModelIndex index = model()->index(nRow, nColumn, rootIndex());
                if (!index.isValid()) {
                    continue;
                }
                // The cell's state as the table gives it: selected, enabled, focused.
                QStyleOptionViewItem cell = option;
                cell.rect =
                    QRect(columnViewportPosition(nColumn), nTop, columnWidth(nColumn), nHeight);
                if (pSelection != nullptr && pSelection->isSelected(index)) {
                    cell.state |= QStyle::State_Selected;
                }
                if (index == m_hover) {
                    cell.state |= QStyle::State_MouseOver;
                }
                if (option.state & QStyle::State_Enabled) {
                    if ((model()->flags(index) & Qt::ItemIsEnabled) == 0) {
                        cell.state &= ~QStyle::State_Enabled;
                        cell.palette.setCurrentColorGroup(QPalette::Disabled);
                    } else {
                        cell.palette.setCurrentColorGroup(QPalette::Normal);
                    }
                }
                if (bFocus && index == current) {
                    cell.state |= QStyle::State_HasFocus;
                }
                style()->drawPrimitive(QStyle::PE_PanelItemViewRow, &cell, &painter, this);
                itemDelegateForIndex(index)->paint(&painter, cell, index);
            }
        }
    }
    return true;
}

void QarnListView::paintEvent(QPaintEvent* pEvent)
{
    if (!PaintRows(*pEvent)) {
        QTableView::paintEvent(pEvent);
    }
    const QModelIndex current = currentIndex();
    if (!current.isValid() || !hasFocus() || model()->columnCount(rootIndex()) == 0) {
        return;
    }
    // The whole row's rectangle, from the first column's left edge to the last one's right.
    const QHeaderView* pHeader = horizontalHeader();
    const int nLeft = pHeader->sectionViewportPosition(pHeader->logicalIndex(0));
    const int nLastLogical = pHeader->logicalIndex(pHeader->count() - 1);
    const int nRight =
        pHeader->sectionViewportPosition(nLastLogical) + pHeader->sectionSize(nLastLogical);
    const int nTop = RowTop(current.row());
    if (nTop < 0 && nTop + rowHeight(current.row()) <= 0) {
        return;
    }
    QStyleOptionViewItem item;
    initViewItemOption(&item);
    QStyleOptionFocusRect option;
    option.initFrom(this);
    option.state = item.state | QStyle::State_HasFocus | QStyle::State_Item;
    option.rect = QRect(nLeft, nTop, nRight - nLeft, rowHeight(current.row()));
    option.backgroundColor = palette().color(
        selectionModel()->isSelected(current) ? QPalette::Highlight : QPalette::Base);
    QPainter painter(viewport());
    style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, this);
}

bool QarnListView::viewportEvent(QEvent* pEvent)
{
    // The cell under the mouse, as the table takes it for its own paint.
    if (pEvent->type() == QEvent::HoverEnter || pEvent->type() == QEvent::HoverMove) {
        m_hover = indexAt(static_cast<QHoverEvent*>(pEvent)->position().toPoint());
    } else if (pEvent->type() == QEvent::HoverLeave) {
        m_hover = QPersistentModelIndex();
    }
    if (pEvent->type() != QEvent::ToolTip) {
        return QTableView::viewportEvent(pEvent);
    }
    // A cell's whole text, only where the cell does not show all of it.
    const auto* pHelp = static_cast<QHelpEvent*>(pEvent);
    const QModelIndex index = indexAt(pHelp->pos());
    const QString stFull = index.data(Qt::ToolTipRole).toString();
    const QRect rCell = visualRect(index);
    bool bCut = stFull.contains(QLatin1Char('\n'));
    if (index.isValid() && !bCut) {
        QStyleOptionViewItem option;
        initViewItemOption(&option);
        option.rect = rCell;
        bCut = itemDelegateForIndex(index)->sizeHint(option, index).width() > rCell.width();
    }
    if (index.isValid() && bCut && !stFull.isEmpty()) {
        QToolTip::showText(pHelp->globalPos(), stFull, viewport(), rCell);
    } else {
        QToolTip::hideText();
    }
    return true;
}
