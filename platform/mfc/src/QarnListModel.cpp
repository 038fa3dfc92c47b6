// The report list's model (rows packed in a deque) and its view.
#include "detail/QarnListModel.h"

#include <QFont>
#include <QHeaderView>
#include <QHelpEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyleOptionFocusRect>
#include <QToolTip>
#include <algorithm>
#include <cstring>
#include <limits>

#include "detail/QarnImageList.h"

namespace {

Qt::Alignment ColumnAlignment(int nFormat)
{
    switch (nFormat & 0x3) {
        case LVCFMT_RIGHT:
            return Qt::AlignRight | Qt::AlignVCenter;
        case LVCFMT_CENTER:
            return Qt::AlignHCenter | Qt::AlignVCenter;
        default:
            return Qt::AlignLeft | Qt::AlignVCenter;
    }
}

}  // namespace

QarnListModel::QarnListModel(QObject* pParent) : QAbstractTableModel(pParent) {}

QarnListModel::~QarnListModel() = default;

int QarnListModel::rowCount(const QModelIndex& parent) const
{
    if (parent.isValid()) {
        return 0;
    }
    PublishForReader();
    return ShownRows();
}

void QarnListModel::PublishForReader() const
{
    if ((m_nWaitingTop > 0 || m_nWaitingBottom > 0) && !m_bPublishing) {
        // The model is never const itself; only Qt's reading functions are.
        const_cast<QarnListModel*>(this)->Publish();
    }
}

void QarnListModel::Publish()
{
    if (m_bPublishing || (m_nWaitingTop == 0 && m_nWaitingBottom == 0)) {
        return;
    }
    // Whoever the view's signals reach may read the model meanwhile: it sees the rows it has
    // been told of, and the shown rows start after those waiting at the top.
    m_bPublishing = true;
    if (m_nWaitingTop > 0) {
        beginInsertRows(QModelIndex(), 0, static_cast<int>(m_nWaitingTop) - 1);
        m_nWaitingTop = 0;
        endInsertRows();
    }
    if (m_nWaitingBottom > 0) {
        const int nFirst = ShownRows();
        beginInsertRows(QModelIndex(), nFirst, nFirst + static_cast<int>(m_nWaitingBottom) - 1);
        m_nWaitingBottom = 0;
        endInsertRows();
    }
    m_bPublishing = false;
}

bool QarnListModel::IsShown(int nRow) const
{
    return static_cast<std::size_t>(nRow) >= m_nWaitingTop &&
           static_cast<std::size_t>(nRow) < m_stRows.Size() - m_nWaitingBottom;
}

int QarnListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_stColumns.size());
}

QVariant QarnListModel::data(const QModelIndex& index, int nRole) const
{
    if (!index.isValid() || index.row() >= ShownRows() || index.column() >= columnCount()) {
        return QVariant();
    }
    // The view's row nRow is the list's row nRow once nothing waits at the top; while the view
    // is being told of the rows at the top, those rows lie before its own.
    std::size_t nRow = static_cast<std::size_t>(index.row()) + m_nWaitingTop;
    if (m_nHiddenRow >= 0 && nRow >= static_cast<std::size_t>(m_nHiddenRow)) {
        ++nRow;
    }
    switch (nRole) {
        case Qt::DisplayRole:
        case Qt::ToolTipRole: {
            const char* pcBytes = nullptr;
            std::size_t nBytes = 0;
            m_stRows.Cell(nRow, static_cast<std::size_t>(index.column()), pcBytes, nBytes);
            QString stText = QString::fromLocal8Bit(pcBytes, static_cast<qsizetype>(nBytes));
            if (nRole == Qt::DisplayRole) {
                // A report view shows each cell on one line; the tooltip keeps the lines.
                stText.replace(QLatin1String("\r\n"), QLatin1String(" "));
                stText.replace(QLatin1Char('\n'), QLatin1Char(' '));
                stText.replace(QLatin1Char('\r'), QLatin1Char(' '));
            }
            return stText;
        }
        case Qt::AccessibleTextRole:
            if (index.column() == 0 && m_describe) {
                return QString::fromLocal8Bit(m_describe(static_cast<int>(nRow)));
            }
            return data(index, Qt::DisplayRole);
        case Qt::DecorationRole:
            if (index.column() == 0 && m_pImages) {
                const QIcon icon = m_pImages->IconAt(m_stRows.At(nRow).nImage);
                if (!icon.isNull()) {
                    return icon;
                }
            }
            return QVariant();
        case Qt::TextAlignmentRole:
            return static_cast<int>(ColumnAlignment(m_stColumns[index.column()].nFormat));
        case QARN_IMAGE_ROLE:
            return index.column() == 0 ? QVariant(m_stRows.At(nRow).nImage) : QVariant();
        default:
            return QVariant();
    }
}

QVariant QarnListModel::headerData(int nSection, Qt::Orientation eOrientation, int nRole) const
{
    if (eOrientation != Qt::Horizontal || nSection < 0 || nSection >= columnCount()) {
        return QVariant();
    }
    if (nRole == Qt::DisplayRole) {
        return m_stColumns[nSection].stHeading;
    }
    if (nRole == Qt::TextAlignmentRole) {
        return static_cast<int>(ColumnAlignment(m_stColumns[nSection].nFormat));
    }
    return QVariant();
}

Qt::ItemFlags QarnListModel::flags(const QModelIndex& index) const
{
    if (!index.isValid()) {
        return Qt::NoItemFlags;
    }
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}

int QarnListModel::InsertColumn(int nCol, const QString& stHeading, int nFormat)
{
    const int nCount = columnCount();
    if (nCol < 0 || nCount >= std::numeric_limits<std::uint16_t>::max()) {
        return -1;
    }
    const int nAt = nCol > nCount ? nCount : nCol;
    Publish();
    beginInsertColumns(QModelIndex(), nAt, nAt);
    m_stColumns.insert(m_stColumns.begin() + nAt, Column{stHeading, nFormat});
    // Texts of later columns move one column on with their headings; a row that cannot be
    // written anew for want of memory keeps its texts where they were.
    static_cast<void>(m_stRows.InsertEmptyCell(static_cast<std::size_t>(nAt)));
    endInsertColumns();
    return nAt;
}

bool QarnListModel::RemoveColumn(int nCol)
{
    // The stored rows pack their cells in column order: only an empty list loses a column.
    if (nCol <= 0 || nCol >= columnCount() || m_stRows.Size() != 0) {
        return false;
    }
    beginRemoveColumns(QModelIndex(), nCol, nCol);
    m_stColumns.erase(m_stColumns.begin() + nCol);
    endRemoveColumns();
    return true;
}

int QarnListModel::InsertRow(int nRow, const char* pcText, int nImage)
{
    const int nCount = ItemCount();
    if (nRow < 0 || nCount == std::numeric_limits<int>::max()) {
        return -1;
    }
    const int nAt = nRow > nCount ? nCount : nRow;
    if (nAt != 0 && nAt != nCount) {
        // Between two rows: the view learns of everything before, then of this row alone. The
        // row is stored first, so that a failure tells the view nothing, and kept from readers
        // until the view is told of it.
        Publish();
        if (!m_stRows.Insert(static_cast<std::size_t>(nAt), pcText, nImage)) {
            return -1;
        }
        m_nHiddenRow = nAt;
        beginInsertRows(QModelIndex(), nAt, nAt);
        m_nHiddenRow = -1;
        endInsertRows();
        return nAt;
    }
    // While the view shows no row, every waiting row counts as at the end: one run of rows
    // however they were inserted, told in one insertion.
    const bool bTop = nAt == 0 && ShownRows() > 0;
    if (!m_stRows.Insert(static_cast<std::size_t>(nAt), pcText, nImage)) {
        return -1;
    }
    if (bTop) {
        ++m_nWaitingTop;
    } else {
        ++m_nWaitingBottom;
    }
    if (m_nWaitingTop + m_nWaitingBottom >= static_cast<std::size_t>(QARN_LIST_BATCH_ROWS)) {
        Publish();
    } else if (!m_bPublishPosted) {
        // After the handler that inserts, before the view paints (its updates are posted with
        // a lower priority).
        m_bPublishPosted = true;
        QMetaObject::invokeMethod(
            this,
            [this]() {
                m_bPublishPosted = false;
                Publish();
            },
            Qt::QueuedConnection);
    }
    return nAt;
}

bool QarnListModel::SetCellText(int nRow, int nCol, const char* pcText)
{
    if (nRow < 0 || nRow >= ItemCount() || nCol < 0 || nCol >= columnCount()) {
        return false;
    }
    if (!m_stRows.SetCell(static_cast<std::size_t>(nRow), static_cast<std::size_t>(nCol), pcText)) {
        return false;
    }
    // A waiting row reaches the view whole; a shown one is repainted.
    if (IsShown(nRow)) {
        Publish();  // so that the view's row numbers are the list's
        const QModelIndex cell = createIndex(nRow, nCol);
        Q_EMIT dataChanged(cell, cell, {Qt::DisplayRole});
    }
    return true;
}

bool QarnListModel::CellBytes(int nRow, int nCol, const char*& pcBytes, std::size_t& nBytes) const
{
    if (nRow < 0 || nRow >= ItemCount() || nCol < 0 || nCol >= columnCount()) {
        return false;
    }
    PublishForReader();
    m_stRows.Cell(static_cast<std::size_t>(nRow), static_cast<std::size_t>(nCol), pcBytes, nBytes);
    return true;
}

bool QarnListModel::RowBytes(int nRow, const char*& pcBytes, std::size_t& nBytes) const
{
    if (nRow < 0 || nRow >= ItemCount()) {
        return false;
    }
    // A reader of the list's rows may go on to the view's current row: the same numbers.
    PublishForReader();
    const QarnRowStore::Row& row = m_stRows.At(static_cast<std::size_t>(nRow));
    pcBytes = row.pcCells;
    nBytes = row.nBytes;
    return true;
}

bool QarnListModel::SetRowData(int nRow, DWORD_PTR dwData)
{
    if (nRow < 0 || nRow >= ItemCount()) {
        return false;
    }
    m_stRows.SetData(static_cast<std::size_t>(nRow), dwData);
    return true;
}

DWORD_PTR QarnListModel::RowData(int nRow) const
{
    if (nRow < 0 || nRow >= ItemCount()) {
        return 0;
    }
    PublishForReader();
    return m_stRows.At(static_cast<std::size_t>(nRow)).dwData;
}

bool QarnListModel::SetRowState(int nRow, UINT nState)
{
    if (nRow < 0 || nRow >= ItemCount()) {
        return false;
    }
    m_stRows.SetState(static_cast<std::size_t>(nRow),
                      static_cast<std::uint16_t>(nState & LVIS_STATEIMAGEMASK));
    return true;
}

UINT QarnListModel::RowState(int nRow) const
{
    if (nRow < 0 || nRow >= ItemCount()) {
        return 0;
    }
    PublishForReader();
    return m_stRows.At(static_cast<std::size_t>(nRow)).nState;
}

int QarnListModel::RowImage(int nRow) const
{
    if (nRow < 0 || nRow >= ItemCount()) {
        return -1;
    }
    PublishForReader();
    return m_stRows.At(static_cast<std::size_t>(nRow)).nImage;
}

void QarnListModel::SetRowDescription(std::function<std::string(int nRow)> describe)
{
    m_describe = std::move(describe);
}

void QarnListModel::RemoveAllRows()
{
    // Rows still waiting go with the others, and the view is never told of them: whoever reads
    // the model during the reset sees the rows it knows.
    m_bPublishing = true;
    beginResetModel();
    m_stRows.Clear();
    m_nWaitingTop = 0;
    m_nWaitingBottom = 0;
    endResetModel();
    m_bPublishing = false;
}

void QarnListModel::SetImages(std::shared_ptr<QarnImageListData> pImages)
{
    m_pImages = std::move(pImages);
    Publish();
    if (m_stRows.Size() > 0) {
        Q_EMIT dataChanged(createIndex(0, 0), createIndex(ItemCount() - 1, 0),
                           {Qt::DecorationRole});
    }
}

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
    QTableView::scrollTo(index, eHint);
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
            verticalHeader()->setOffset(verticalHeader()->sectionPosition(nNewTop));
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

void QarnListView::paintEvent(QPaintEvent* pEvent)
{
    QTableView::paintEvent(pEvent);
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
    const int nTop = rowViewportPosition(current.row());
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
