// CQuorvelSortModel: the message list's rows in another order.
#include "QuorvelSortModel.h"

CQuorvelSortModel::CQuorvelSortModel(QObject* pParent) : QAbstractProxyModel(pParent) {}

void CQuorvelSortModel::setSourceModel(QAbstractItemModel* pSource)
{
    beginResetModel();
    for (const QMetaObject::Connection& connection : m_stConnections) {
        QObject::disconnect(connection);
    }
    m_stConnections.clear();
    m_stOrder.clear();
    m_stPlace.clear();
    QAbstractProxyModel::setSourceModel(pSource);
    if (pSource != nullptr) {
        using M = QAbstractItemModel;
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
            connect(pSource, &M::columnsInserted, this, [this]() { endInsertColumns(); }),
            connect(pSource, &M::columnsAboutToBeRemoved, this,
                    [this](const QModelIndex&, int nFirst, int nLast) {
                        beginRemoveColumns(QModelIndex(), nFirst, nLast);
                    }),
            connect(pSource, &M::columnsRemoved, this, [this]() { endRemoveColumns(); }),
            connect(pSource, &M::headerDataChanged, this, &M::headerDataChanged),
            connect(pSource, &M::dataChanged, this,
                    [this](const QModelIndex& topLeft, const QModelIndex& bottomRight,
                           const QList<int>& stRoles) {
                        if (!IsOrdered()) {
                            Q_EMIT dataChanged(mapFromSource(topLeft), mapFromSource(bottomRight),
                                               stRoles);
                            return;
                        }
                        // The changed rows are anywhere in the view, and the order may no
                        // longer hold.
                        Q_EMIT dataChanged(index(0, topLeft.column()),
                                           index(rowCount() - 1, bottomRight.column()), stRoles);
                        if (m_onStale) {
                            m_onStale();
                        }
                    }),
        };
    }
    endResetModel();
}

bool CQuorvelSortModel::SetOrder(std::vector<std::int32_t> stOrder)
{
    const int nRows = sourceModel() != nullptr ? sourceModel()->rowCount() : 0;
    std::vector<std::int32_t> stPlace;
    if (!stOrder.empty()) {
        if (static_cast<int>(stOrder.size()) != nRows) {
            return false;
        }
        stPlace.assign(stOrder.size(), -1);
        for (std::size_t n = 0; n < stOrder.size(); ++n) {
            const std::int32_t nRow = stOrder[n];
            if (nRow < 0 || nRow >= nRows || stPlace[static_cast<std::size_t>(nRow)] >= 0) {
                return false;
            }
            stPlace[static_cast<std::size_t>(nRow)] = static_cast<std::int32_t>(n);
        }
    }
    // A change of layout, not a reset: every persistent index (the view's current and
    // selected rows, the rows it hides) moves with its row.
    Q_EMIT layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const QModelIndexList stFrom = persistentIndexList();
    QModelIndexList stTo;
    stTo.reserve(stFrom.size());
    for (const QModelIndex& from : stFrom) {
        const QModelIndex source = mapToSource(from);
        const auto nRow = static_cast<std::size_t>(source.row());
        const int nNewRow = !source.isValid() ? -1 : stPlace.empty() ? source.row() : stPlace[nRow];
        stTo.append(nNewRow >= 0 ? createIndex(nNewRow, from.column()) : QModelIndex());
    }
    m_stOrder = std::move(stOrder);
    m_stPlace = std::move(stPlace);
    m_stOrder.shrink_to_fit();
    changePersistentIndexList(stFrom, stTo);
    Q_EMIT layoutChanged({}, QAbstractItemModel::VerticalSortHint);
    return true;
}

void CQuorvelSortModel::BeginReset()
{
    if (!m_bResetting) {
        m_bResetting = true;
        beginResetModel();
    }
}

void CQuorvelSortModel::EndReset()
{
    const bool bDropped = IsOrdered();
    m_stOrder.clear();
    m_stPlace.clear();
    if (m_bResetting) {
        m_bResetting = false;
        endResetModel();
    }
    if (bDropped && m_onStale) {
        m_onStale();
    }
}

void CQuorvelSortModel::BeginRowsChange(bool bInsert, int nFirst, int nLast)
{
    if (IsOrdered()) {
        BeginReset();
    } else if (bInsert) {
        beginInsertRows(QModelIndex(), nFirst, nLast);
    } else {
        beginRemoveRows(QModelIndex(), nFirst, nLast);
    }
}

void CQuorvelSortModel::EndRowsChange(bool bInsert)
{
    if (m_bResetting) {
        EndReset();
    } else if (bInsert) {
        endInsertRows();
    } else {
        endRemoveRows();
    }
}

QModelIndex CQuorvelSortModel::index(int nRow, int nColumn, const QModelIndex& parent) const
{
    if (parent.isValid() || nRow < 0 || nColumn < 0 || nRow >= rowCount() ||
        nColumn >= columnCount()) {
        return QModelIndex();
    }
    return createIndex(nRow, nColumn);
}

QModelIndex CQuorvelSortModel::parent(const QModelIndex&) const { return QModelIndex(); }

int CQuorvelSortModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() || sourceModel() == nullptr ? 0 : sourceModel()->rowCount();
}

int CQuorvelSortModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() || sourceModel() == nullptr ? 0 : sourceModel()->columnCount();
}

bool CQuorvelSortModel::hasChildren(const QModelIndex& parent) const
{
    return !parent.isValid() && rowCount() > 0;
}

QModelIndex CQuorvelSortModel::mapToSource(const QModelIndex& proxyIndex) const
{
    if (!proxyIndex.isValid() || sourceModel() == nullptr) {
        return QModelIndex();
    }
    const int nRow = proxyIndex.row();
    const int nListRow = m_stOrder.empty() ? nRow
                         : static_cast<std::size_t>(nRow) < m_stOrder.size()
                             ? m_stOrder[static_cast<std::size_t>(nRow)]
                             : -1;
    return sourceModel()->index(nListRow, proxyIndex.column());
}

QModelIndex CQuorvelSortModel::mapFromSource(const QModelIndex& sourceIndex) const
{
    if (!sourceIndex.isValid()) {
        return QModelIndex();
    }
    const int nRow = sourceIndex.row();
    const int nViewRow = m_stPlace.empty() ? nRow
                         : static_cast<std::size_t>(nRow) < m_stPlace.size()
                             ? m_stPlace[static_cast<std::size_t>(nRow)]
                             : -1;
    return index(nViewRow, sourceIndex.column());
}
