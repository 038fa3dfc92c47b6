// CQuorvelSortModel: the message list's rows in another order.
#include "QuorvelSortModel.h"

#include "QuorvelParallel.h"

namespace {

// Translates between view rows and list rows through two arrays that mirror each other: m_stOrder
// gives the list row of a view row, m_stPlace the view row of a list row or -1. Without a map both
// are empty and row numbers pass through unchanged. SetRows, ShowOnly and ShowAll end in
// ChangeMap, which swaps the arrays as a layout change and carries the persistent indexes along.
// Signals of the source come in pairs, a begin and an end handler: a reset drops the map, while
// rows that come or go shift it, and both then mark it stale and call the owner's function.
constexpr int PARALLEL_ROWS = 65536;  // a list of this many rows has its places found by workers

}  // namespace

CQuorvelSortModel::CQuorvelSortModel(QObject* pParent) : QAbstractProxyModel(pParent) {}

void CQuorvelSortModel::setSourceModel(QAbstractItemModel* pSource)
{
    beginResetModel();
    // The old model's signals are cut first, so that it can no longer change the map or the column
    // count kept for the new one.
    for (const QMetaObject::Connection& connection : m_stConnections) {
        QObject::disconnect(connection);
    }
    m_stConnections.clear();
    m_stOrder.clear();
    m_stPlace.clear();
    m_bMapped = false;
    QAbstractProxyModel::setSourceModel(pSource);
    m_pSource = pSource;
    m_nColumns = pSource != nullptr ? pSource->columnCount() : 0;
    m_bRowFlags = false;
    if (pSource != nullptr) {
        using M = QAbstractItemModel;
        // A layout change of the source is handled as a reset, because it may move any list row
        // and the map is held by row number.
        m_stConnections = {
            connect(pSource, &M::modelAboutToBeReset, this, [this]() { BeginReset(); }),
            connect(pSource, &M::modelReset, this, [this]() { EndReset(); }),
            connect(pSource, &M::layoutAboutToBeChanged, this, [this]() { BeginReset(); }),
            connect(pSource, &M::layoutChanged, this, [this]() { EndReset(); }),
            connect(pSource, &M::rowsAboutToBeInserted, this,
                    [this](const QModelIndex&, int nFirst, int nLast) {
                        BeginRowsChange(true, nFirst, nLast);
                    }),
            connect(pSource, &M::rowsInserted, this,
                    [this](const QModelIndex&, int, int) { EndRowsChange(true); }),
            connect(pSource, &M::rowsAboutToBeRemoved, this,
                    [this](const QModelIndex&, int nFirst, int nLast) {
                        BeginRowsChange(false, nFirst, nLast);
                    }),
            connect(pSource, &M::rowsRemoved, this,
                    [this](const QModelIndex&, int, int) { EndRowsChange(false); }),
            connect(pSource, &M::columnsAboutToBeInserted, this,
                    [this](const QModelIndex&, int nFirst, int nLast) {
                        beginInsertColumns(QModelIndex(), nFirst, nLast);
                    }),
            connect(pSource, &M::columnsInserted, this,
                    [this]() {
                        // The count is renewed before endInsertColumns, since views ask
                        // columnCount as soon as that signal arrives.
                        m_nColumns = m_pSource->columnCount();
                        endInsertColumns();
                    }),
            connect(pSource, &M::columnsAboutToBeRemoved, this,
                    [this](const QModelIndex&, int nFirst, int nLast) {
                        beginRemoveColumns(QModelIndex(), nFirst, nLast);
                    }),
            connect(pSource, &M::columnsRemoved, this,
                    [this]() {
                        m_nColumns = m_pSource->columnCount();
                        endRemoveColumns();
                    }),
            connect(pSource, &M::headerDataChanged, this, &M::headerDataChanged),
            connect(pSource, &M::dataChanged, this,
                    [this](const QModelIndex& topLeft, const QModelIndex& bottomRight,
                           const QList<int>& stRoles) {
                        if (!m_bMapped) {
                            Q_EMIT dataChanged(mapFromSource(topLeft), mapFromSource(bottomRight),
                                               stRoles);
                            return;
                        }
                        // The changed rows are anywhere in the view, and the map may no
                        // longer hold.
                        if (rowCount() > 0) {
                            // Neighbouring list rows can be far apart in the view, so the changed
                            // columns are announced for every view row.
                            Q_EMIT dataChanged(index(0, topLeft.column()),
                                               index(rowCount() - 1, bottomRight.column()),
                                               stRoles);
                        }
                        // The map itself is kept: the rows stay where they are until the owner
                        // filters or sorts again.
                        m_bStale = true;
                        if (m_onStale) {
                            m_onStale();
                        }
                    }),
        };
    }
    endResetModel();
}

bool CQuorvelSortModel::SetRows(std::vector<std::int32_t> stRows)
{
    const int nRows = SourceRows();
    // More rows than the list has must include a repeat or a foreign row, so they are refused
    // before any work.
    if (stRows.size() > static_cast<std::size_t>(nRows)) {
        return false;
    }
    // The place of each list row, on the workers over a long list.
    QuorvelPlaces stPlace;
    bool bIdentity = false;
    if (!QuorvelPlaceRows(stRows, nRows, nRows >= PARALLEL_ROWS ? QuorvelWorkers() : 1, stPlace,
                          bIdentity)) {
        return false;
    }
    if (bIdentity) {
        ChangeMap(false, {}, {});  // every row in the list's order: no map needed
    } else {
        stRows.shrink_to_fit();
        ChangeMap(true, std::move(stRows), std::move(stPlace));
    }
    return true;
}

// Works in two passes: it marks the rows to keep, then walks the view and collects the marked
// ones. With the view at 7, 2, 5 and stRows holding 2 and 7, the new order is 7, 2, so the sort in
// force survives without reading a cell.
bool CQuorvelSortModel::ShowOnly(const std::vector<std::int32_t>& stRows)
{
    const int nRows = SourceRows();
    std::vector<bool> stKept(static_cast<std::size_t>(nRows), false);
    for (const std::int32_t nRow : stRows) {
        // Each row is tested before it is used as a subscript, and before anything of the model
        // has changed.
        if (!IsShown(nRow)) {
            return false;
        }
        stKept[static_cast<std::size_t>(nRow)] = true;
    }
    std::vector<std::int32_t> stOrder;
    stOrder.reserve(stRows.size());
    const int nShown = rowCount();
    for (int nViewRow = 0; nViewRow < nShown; ++nViewRow) {
        const std::int32_t nRow =
            m_bMapped ? m_stOrder[static_cast<std::size_t>(nViewRow)] : nViewRow;
        if (stKept[static_cast<std::size_t>(nRow)]) {
            stOrder.push_back(nRow);
        }
    }
    return SetRows(std::move(stOrder));
}

void CQuorvelSortModel::ShowAll() { ChangeMap(false, {}, {}); }

void CQuorvelSortModel::ChangeMap(bool bMapped, std::vector<std::int32_t> stOrder,
                                  QuorvelPlaces stPlace)
{
    // The mark is cleared even when there is no map to change, because the view then follows the
    // list directly.
    m_bStale = false;
    if (!bMapped && !m_bMapped) {
        return;  // the list as it is already
    }
    // A change of layout, not a reset: every persistent index (the view's current and
    // selected rows) moves with its row, or goes when its row is no longer shown.
    Q_EMIT layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // Asked for only after the signal above: views and selection models make persistent indexes in
    // answer to it, and those must be in the list as well.
    const QModelIndexList stFrom = persistentIndexList();
    QModelIndexList stTo;
    stTo.reserve(stFrom.size());
    const int nRows = SourceRows();
    for (const QModelIndex& from : stFrom) {
        // This still reads the old map, so the loop has to run before m_stOrder and m_stPlace are
        // replaced.
        const QModelIndex source = mapToSource(from);
        const int nRow = source.row();
        int nNewRow = -1;
        if (source.isValid() && nRow < nRows) {
            // Say view row 0 was list row 7: without a new map the index moves to row 7, and with
            // one it moves to stPlace[7], or becomes invalid when that is -1.
            nNewRow = !bMapped ? nRow : stPlace[static_cast<std::size_t>(nRow)];
        }
        stTo.append(nNewRow >= 0 ? createIndex(nNewRow, from.column()) : QModelIndex());
    }
    m_bMapped = bMapped;
    m_stOrder = std::move(stOrder);
    m_stPlace = std::move(stPlace);
    // The indexes are exchanged once the new map is in place and before layoutChanged, when the
    // view starts to use them again.
    changePersistentIndexList(stFrom, stTo);
    Q_EMIT layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

bool CQuorvelSortModel::HidesRows() const
{
    // A map holds a list row at most once, so fewer entries than list rows means that some are
    // left out; a pure sort has as many.
    return m_bMapped && m_stOrder.size() < static_cast<std::size_t>(SourceRows());
}

bool CQuorvelSortModel::IsShown(int nRow) const
{
    if (nRow < 0 || nRow >= SourceRows()) {
        return false;
    }
    return !m_bMapped || (static_cast<std::size_t>(nRow) < m_stPlace.size() &&
                          m_stPlace[static_cast<std::size_t>(nRow)] >= 0);
}

std::vector<std::int32_t> CQuorvelSortModel::ShownRows() const
{
    std::vector<std::int32_t> stRows;
    const int nRows = SourceRows();
    stRows.reserve(m_bMapped ? m_stOrder.size() : static_cast<std::size_t>(nRows));
    // Walking the list rather than m_stOrder gives ascending rows: a view of 7, 2, 5 yields 2, 5,
    // 7.
    for (int nRow = 0; nRow < nRows; ++nRow) {
        if (IsShown(nRow)) {
            stRows.push_back(nRow);
        }
    }
    return stRows;
}

void CQuorvelSortModel::BeginReset()
{
    // A second begin before the end must not open another reset, as EndReset closes just one.
    if (!m_bResetting) {
        m_bResetting = true;
        beginResetModel();
    }
}

void CQuorvelSortModel::EndReset()
{
    m_nColumns = m_pSource != nullptr ? m_pSource->columnCount() : 0;
    m_bRowFlags = false;
    // Remembered before the map goes, because the owner is called only if there was a map to lose.
    const bool bDropped = m_bMapped;
    m_bMapped = false;
    // Swapping with an empty vector gives the memory back, which clear() would keep.
    std::vector<std::int32_t>().swap(m_stOrder);
    QuorvelPlaces().swap(m_stPlace);
    m_bStale = m_bStale || bDropped;
    if (m_bResetting) {
        m_bResetting = false;
        endResetModel();
    }
    // Called after endResetModel, so the owner finds a finished model in the list's order and may
    // set a new map at once.
    if (bDropped && m_onStale) {
        m_onStale();
    }
}

// Without a map the change is passed on with the same row numbers. With one, this takes down where
// each persistent index points while the source still has its old rows, and EndShift does the rest
// afterwards.
void CQuorvelSortModel::BeginRowsChange(bool bInsert, int nFirst, int nLast)
{
    if (!m_bMapped) {
        if (bInsert) {
            beginInsertRows(QModelIndex(), nFirst, nLast);
        } else {
            beginRemoveRows(QModelIndex(), nFirst, nLast);
        }
        return;
    }
    // While mapped, rows that come or go change the map, not the rows shown: a change of
    // layout keeps the view's current and selected rows on their records, the new rows wait
    // for the owner to filter and sort again, and rows that go leave the map.
    Q_EMIT layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // Both ends are included, so rows 3 to 4 make a count of 2.
    m_shift = Shift{true, bInsert, nFirst, nLast - nFirst + 1, persistentIndexList(), {}};
    m_shift.stRows.reserve(static_cast<std::size_t>(m_shift.stFrom.size()));
    for (const QModelIndex& from : m_shift.stFrom) {
        const QModelIndex source = mapToSource(from);
        m_shift.stRows.push_back(source.isValid() ? source.row() : -1);
    }
}

void CQuorvelSortModel::EndRowsChange(bool bInsert)
{
    // The flag set at the begin decides, so that the end matches the begin that was announced.
    if (m_shift.bActive) {
        EndShift();
    } else if (bInsert) {
        endInsertRows();
    } else {
        endRemoveRows();
    }
}

void CQuorvelSortModel::EndShift()
{
    // Moved out and cleared first, so no change counts as under way when the signals and the
    // owner's function run below.
    Shift shift = std::move(m_shift);
    m_shift = Shift{};
    // A list row's row after the change, or -1 when it went.
    auto after = [&shift](std::int32_t nRow) -> std::int32_t {
        // With two rows inserted at 3, row 2 stays and row 5 becomes 7. With rows 3 and 4 removed,
        // both give -1 and row 5 becomes 3. A -1 from an invalid index passes through as it is.
        if (nRow < 0 || nRow < shift.nFirst) {
            return nRow;
        }
        if (shift.bInsert) {
            return nRow + shift.nCount;
        }
        return nRow < shift.nFirst + shift.nCount ? -1 : nRow - shift.nCount;
    };
    std::vector<std::int32_t> stOrder;
    stOrder.reserve(m_stOrder.size());
    for (const std::int32_t nRow : m_stOrder) {
        const std::int32_t nAfter = after(nRow);
        if (nAfter >= 0) {
            stOrder.push_back(nAfter);
        }
    }
    // The source has its new row count by now. Rows just inserted keep the -1, which leaves them
    // out of the view until the owner sets a new map.
    QuorvelPlaces stPlace(static_cast<std::size_t>(SourceRows()), -1);
    for (std::size_t n = 0; n < stOrder.size(); ++n) {
        stPlace[static_cast<std::size_t>(stOrder[n])] = static_cast<std::int32_t>(n);
    }
    QModelIndexList stTo;
    stTo.reserve(shift.stFrom.size());
    for (qsizetype n = 0; n < shift.stFrom.size(); ++n) {
        // Two steps: the old list row to its new number, then that number to its place in the new
        // map.
        const std::int32_t nAfter = after(shift.stRows[static_cast<std::size_t>(n)]);
        const std::int32_t nViewRow =
            nAfter >= 0 && static_cast<std::size_t>(nAfter) < stPlace.size()
                ? stPlace[static_cast<std::size_t>(nAfter)]
                : -1;
        stTo.append(nViewRow >= 0 ? createIndex(nViewRow, shift.stFrom[n].column())
                                  : QModelIndex());
    }
    m_stOrder = std::move(stOrder);
    m_stPlace = std::move(stPlace);
    changePersistentIndexList(shift.stFrom, stTo);
    Q_EMIT layoutChanged({}, QAbstractItemModel::VerticalSortHint);
    // Set before the call, so the owner sees IsStale() true.
    m_bStale = true;
    if (m_onStale) {
        m_onStale();
    }
}

QModelIndex CQuorvelSortModel::index(int nRow, int nColumn, const QModelIndex& parent) const
{
    if (parent.isValid() || nRow < 0 || nColumn < 0 || nRow >= rowCount() ||
        nColumn >= m_nColumns) {
        return QModelIndex();
    }
    return createIndex(nRow, nColumn);
}

QModelIndex CQuorvelSortModel::parent(const QModelIndex&) const { return QModelIndex(); }

int CQuorvelSortModel::rowCount(const QModelIndex& parent) const
{
    if (parent.isValid() || m_pSource == nullptr) {
        return 0;
    }
    // While mapped the count comes from m_stOrder, so it does not move with the source between the
    // begin and the end of a row change.
    return m_bMapped ? static_cast<int>(m_stOrder.size()) : m_pSource->rowCount();
}

int CQuorvelSortModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() || m_pSource == nullptr ? 0 : m_nColumns;
}

bool CQuorvelSortModel::hasChildren(const QModelIndex& parent) const
{
    return !parent.isValid() && rowCount() > 0;
}

Qt::ItemFlags CQuorvelSortModel::flags(const QModelIndex& index) const
{
    if (!index.isValid() || m_pSource == nullptr) {
        return Qt::NoItemFlags;
    }
    if (!m_bRowFlags) {
        const QModelIndex first = m_pSource->index(0, 0);
        // An empty list has no first row to ask, so nothing is kept and the next call tries again.
        if (!first.isValid()) {
            return QAbstractProxyModel::flags(index);
        }
        // Kept until a reset or another source model, so a source whose rows differ in their flags
        // would be shown wrongly.
        m_rowFlags = m_pSource->flags(first);
        m_bRowFlags = true;
    }
    return m_rowFlags;
}

QModelIndex CQuorvelSortModel::mapToSource(const QModelIndex& proxyIndex) const
{
    if (!proxyIndex.isValid() || m_pSource == nullptr) {
        return QModelIndex();
    }
    const int nRow = proxyIndex.row();
    // A row beyond the map becomes -1 instead of being read past the end of m_stOrder.
    const int nListRow = !m_bMapped ? nRow
                         : static_cast<std::size_t>(nRow) < m_stOrder.size()
                             ? m_stOrder[static_cast<std::size_t>(nRow)]
                             : -1;
    return m_pSource->index(nListRow, proxyIndex.column());
}

QModelIndex CQuorvelSortModel::mapFromSource(const QModelIndex& sourceIndex) const
{
    if (!sourceIndex.isValid()) {
        return QModelIndex();
    }
    const int nRow = sourceIndex.row();
    // A list row left out of the view has place -1, which index() turns into an invalid index.
    const int nViewRow = !m_bMapped ? nRow
                         : static_cast<std::size_t>(nRow) < m_stPlace.size()
                             ? m_stPlace[static_cast<std::size_t>(nRow)]
                             : -1;
    return index(nViewRow, sourceIndex.column());
}
