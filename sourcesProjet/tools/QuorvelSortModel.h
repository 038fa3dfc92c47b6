// CQuorvelSortModel: the message list's rows in another order, as the view shows them, over
// the list's own model, whose rows stay as the load put them. Private to the tools.
#pragma once

#include <QAbstractProxyModel>
#include <cstdint>
#include <functional>
#include <vector>

#include "QuorvelParallel.h"

// Without a map it is the list itself, row for row. With one (SetRows), it shows only some of
// the list's rows, in an order of its own (a filter, a sort or both): view row n is list row
// rows[n]. It keeps the rows shown and, for each list row, its place in the view: at most 8
// bytes a row, nothing else, so no row is hidden through the view. A new map is a change of
// layout: the persistent indexes of the view (its current and selected rows) stay with their
// rows, and those of rows no longer shown become invalid. When the list's rows come or go
// while it has a map, it drops the map (a reset of the view: every row shown in the list's
// order) and calls the function of SetOnStale, so that the owner can filter and sort again once
// the rows are in; a change of cells while it has a map calls it too, the map kept. Runs on
// the user-interface thread.
class CQuorvelSortModel final : public QAbstractProxyModel
{
public:
    explicit CQuorvelSortModel(QObject* pParent);

    void setSourceModel(QAbstractItemModel* pSource) override;
    // Shows these list rows in this order (each at most once, any of them left out); false,
    // and nothing changed, when a row is not one of the list's or comes twice, or memory ran
    // short.
    bool SetRows(std::vector<std::int32_t> stRows);
    // Keeps of the rows shown only stRows (list rows in the list's order), in the order they
    // are shown; false, and nothing changed, when one of them is not shown now.
    bool ShowOnly(const std::vector<std::int32_t>& stRows);
    // Shows every list row in the list's order (no map).
    void ShowAll();
    bool IsMapped() const { return m_bMapped; }
    // Whether the view leaves out any of the list's rows.
    bool HidesRows() const;
    // Whether list row nRow is in the view.
    bool IsShown(int nRow) const;
    // The list rows in the view, in the list's order.
    std::vector<std::int32_t> ShownRows() const;
    // Whether the list changed under the map since it was last set (SetOnStale).
    bool IsStale() const { return m_bStale; }
    void SetOnStale(std::function<void()> onDropped) { m_onStale = std::move(onDropped); }

    QModelIndex index(int nRow, int nColumn,
                      const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    bool hasChildren(const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex mapToSource(const QModelIndex& proxyIndex) const override;
    QModelIndex mapFromSource(const QModelIndex& sourceIndex) const override;
    // The list's rows all have the flags of its first row: the view asks them of every row it
    // lays out, so they are not looked up through the list each time.
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    // A change of the list's rows begins or ends: passed on row for row without an order, as
    // a reset with one.
    void BeginRowsChange(bool bInsert, int nFirst, int nLast);
    void EndRowsChange(bool bInsert);
    void EndShift();
    void BeginReset();
    void EndReset();

    // Changes the map to stOrder and stPlace as a change of layout.
    void ChangeMap(bool bMapped, std::vector<std::int32_t> stOrder, QuorvelPlaces stPlace);
    int SourceRows() const { return m_pSource != nullptr ? m_pSource->rowCount() : 0; }

    std::vector<std::int32_t> m_stOrder;  // view row -> list row, while mapped
    QuorvelPlaces m_stPlace;              // list row -> view row or -1, while mapped
    bool m_bMapped = false;
    bool m_bStale = false;
    // The list's model and its columns, asked of it once rather than at every index the view
    // makes (the source model is a property of Qt's, dearer to read).
    QAbstractItemModel* m_pSource = nullptr;
    int m_nColumns = 0;
    mutable Qt::ItemFlags m_rowFlags;
    mutable bool m_bRowFlags = false;
    std::vector<QMetaObject::Connection> m_stConnections;
    std::function<void()> m_onStale;
    bool m_bResetting = false;  // a change of rows shown as a reset is under way
    // Rows coming into or leaving the list while mapped: where, and the persistent indexes
    // with their list rows from before the change.
    struct Shift
    {
        bool bActive = false;
        bool bInsert = false;
        int nFirst = 0;
        int nCount = 0;
        QModelIndexList stFrom;
        std::vector<std::int32_t> stRows;
    };
    Shift m_shift;
};
