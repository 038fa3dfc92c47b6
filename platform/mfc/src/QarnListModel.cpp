// The report list's model: rows packed in a deque (QarnListView.cpp holds its view).
#include "detail/QarnListModel.h"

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
                // The handler that inserted has returned or looks at its input: no thread and
                // no spare block stay behind a list that is not being filled.
                m_stRows.StopTouchingAhead();
                Publish();
            },
            Qt::QueuedConnection);
    }
    return nAt;
}

void QarnListModel::ShownCellChanged(int nRow, int nCol)
{
    Publish();  // so that the view's row numbers are the list's
    const QModelIndex cell = createIndex(nRow, nCol);
    Q_EMIT dataChanged(cell, cell, {Qt::DisplayRole});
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
