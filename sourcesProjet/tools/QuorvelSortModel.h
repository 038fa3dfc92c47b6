// CQuorvelSortModel: the message list's rows in another order, as the view shows them, over
// the list's own model, whose rows stay as the load put them. Private to the tools.
#pragma once

#include <QAbstractProxyModel>
#include <cstdint>
#include <functional>
#include <vector>

// Without an order it is the list itself, row for row. With one (SetOrder), view row n is
// list row order[n]; it keeps the order and its inverse, 8 bytes a row, nothing else. A new
// order is a change of layout: the persistent indexes of the view (its current, selected and
// hidden rows) stay with their rows. When
// the list's rows come or go while it has an order, it drops the order (a reset of the view)
// and calls the function of SetOnStale, so that the owner can sort again once the rows are
// in; a change of cells while it has an order calls it too, the order kept. Runs on the
// user-interface thread.
class CQuorvelSortModel final : public QAbstractProxyModel
{
public:
    explicit CQuorvelSortModel(QObject* pParent);

    void setSourceModel(QAbstractItemModel* pSource) override;
    // Shows the list rows in this order (a permutation of 0 to rows - 1), or in their own
    // order when it is empty; false, and nothing changed, when it is no permutation of the
    // rows there are.
    bool SetOrder(std::vector<std::int32_t> stOrder);
    bool IsOrdered() const { return !m_stOrder.empty(); }
    void SetOnStale(std::function<void()> onDropped) { m_onStale = std::move(onDropped); }

    QModelIndex index(int nRow, int nColumn,
                      const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    bool hasChildren(const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex mapToSource(const QModelIndex& proxyIndex) const override;
    QModelIndex mapFromSource(const QModelIndex& sourceIndex) const override;

private:
    // A change of the list's rows begins or ends: passed on row for row without an order, as
    // a reset with one.
    void BeginRowsChange(bool bInsert, int nFirst, int nLast);
    void EndRowsChange(bool bInsert);
    void BeginReset();
    void EndReset();

    std::vector<std::int32_t> m_stOrder;  // view row -> list row; empty: the list's own order
    std::vector<std::int32_t> m_stPlace;  // list row -> view row
    std::vector<QMetaObject::Connection> m_stConnections;
    std::function<void()> m_onStale;
    bool m_bResetting = false;  // a change of rows shown as a reset is under way
};
