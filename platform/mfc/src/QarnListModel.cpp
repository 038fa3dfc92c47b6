// The report list's model (rows packed in a deque) and its view.
#include "detail/QarnListModel.h"

#include <QFont>
#include <QHeaderView>
#include <QHelpEvent>
#include <QPainter>
#include <QToolTip>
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
    return parent.isValid() ? 0 : static_cast<int>(m_stRows.Size());
}

int QarnListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_stColumns.size());
}

QVariant QarnListModel::data(const QModelIndex& index, int nRole) const
{
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount()) {
        return QVariant();
    }
    switch (nRole) {
        case Qt::DisplayRole:
        case Qt::ToolTipRole: {
            const char* pcBytes = nullptr;
            std::size_t nBytes = 0;
            if (!CellBytes(index.row(), index.column(), pcBytes, nBytes)) {
                return QVariant();
            }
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
                return QString::fromLocal8Bit(m_describe(index.row()));
            }
            return data(index, Qt::DisplayRole);
        case Qt::DecorationRole:
            if (index.column() == 0 && m_pImages) {
                const QIcon icon = m_pImages->IconAt(m_stRows.At(index.row()).nImage);
                if (!icon.isNull()) {
                    return icon;
                }
            }
            return QVariant();
        case Qt::TextAlignmentRole:
            return static_cast<int>(ColumnAlignment(m_stColumns[index.column()].nFormat));
        case QARN_IMAGE_ROLE:
            return index.column() == 0 ? QVariant(m_stRows.At(index.row()).nImage) : QVariant();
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
    beginInsertColumns(QModelIndex(), nAt, nAt);
    m_stColumns.insert(m_stColumns.begin() + nAt, Column{stHeading, nFormat});
    // Texts of later columns move one column on with their headings; a row that cannot be
    // written anew for want of memory keeps its texts where they were.
    static_cast<void>(m_stRows.InsertEmptyCell(static_cast<std::size_t>(nAt)));
    endInsertColumns();
    return nAt;
}

int QarnListModel::InsertRow(int nRow, const char* pcText, int nImage)
{
    const int nCount = rowCount();
    if (nRow < 0 || nCount == std::numeric_limits<int>::max()) {
        return -1;
    }
    const int nAt = nRow > nCount ? nCount : nRow;
    beginInsertRows(QModelIndex(), nAt, nAt);
    const bool bInserted = m_stRows.Insert(static_cast<std::size_t>(nAt), pcText, nImage);
    endInsertRows();
    return bInserted ? nAt : -1;
}

bool QarnListModel::SetCellText(int nRow, int nCol, const char* pcText)
{
    if (nRow < 0 || nRow >= rowCount() || nCol < 0 || nCol >= columnCount()) {
        return false;
    }
    if (!m_stRows.SetCell(static_cast<std::size_t>(nRow), static_cast<std::size_t>(nCol), pcText)) {
        return false;
    }
    const QModelIndex cell = index(nRow, nCol);
    Q_EMIT dataChanged(cell, cell, {Qt::DisplayRole});
    return true;
}

bool QarnListModel::CellBytes(int nRow, int nCol, const char*& pcBytes, std::size_t& nBytes) const
{
    if (nRow < 0 || nRow >= rowCount() || nCol < 0 || nCol >= columnCount()) {
        return false;
    }
    m_stRows.Cell(static_cast<std::size_t>(nRow), static_cast<std::size_t>(nCol), pcBytes, nBytes);
    return true;
}

bool QarnListModel::RowBytes(int nRow, const char*& pcBytes, std::size_t& nBytes) const
{
    if (nRow < 0 || nRow >= rowCount()) {
        return false;
    }
    const QarnRowStore::Row& row = m_stRows.At(static_cast<std::size_t>(nRow));
    pcBytes = row.pcCells;
    nBytes = row.nBytes;
    return true;
}

bool QarnListModel::SetRowData(int nRow, DWORD_PTR dwData)
{
    if (nRow < 0 || nRow >= rowCount()) {
        return false;
    }
    m_stRows.SetData(static_cast<std::size_t>(nRow), dwData);
    return true;
}

DWORD_PTR QarnListModel::RowData(int nRow) const
{
    return nRow >= 0 && nRow < rowCount() ? m_stRows.At(static_cast<std::size_t>(nRow)).dwData : 0;
}

int QarnListModel::RowImage(int nRow) const
{
    return nRow >= 0 && nRow < rowCount() ? m_stRows.At(static_cast<std::size_t>(nRow)).nImage : -1;
}

void QarnListModel::SetRowDescription(std::function<std::string(int nRow)> describe)
{
    m_describe = std::move(describe);
}

void QarnListModel::RemoveAllRows()
{
    beginResetModel();
    m_stRows.Clear();
    endResetModel();
}

void QarnListModel::SetImages(std::shared_ptr<QarnImageListData> pImages)
{
    m_pImages = std::move(pImages);
    if (m_stRows.Size() > 0) {
        Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, 0), {Qt::DecorationRole});
    }
}

QarnListView::QarnListView(QWidget* pParent) : QTreeView(pParent), m_pModel(new QarnListModel(this))
{
    setModel(m_pModel);
    setRootIsDecorated(false);
    setUniformRowHeights(true);
    setItemsExpandable(false);
    setExpandsOnDoubleClick(false);
    setSortingEnabled(false);
    setAllColumnsShowFocus(true);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setIconSize(QSize(16, 16));
    setTextElideMode(Qt::ElideRight);
    setAcceptDrops(false);
    viewport()->setAcceptDrops(false);
    // A report view's header: columns keep their widths, and a click on a heading does nothing.
    header()->setStretchLastSection(false);
    header()->setSectionsMovable(false);
    header()->setSectionsClickable(false);
    header()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
}

bool QarnListView::viewportEvent(QEvent* pEvent)
{
    if (pEvent->type() != QEvent::ToolTip) {
        return QTreeView::viewportEvent(pEvent);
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
