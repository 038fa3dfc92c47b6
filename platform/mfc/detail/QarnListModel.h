// The report list: a table model over a double-ended queue of rows, and the view that shows it.
#pragma once

#include <QAbstractTableModel>
#include <QHeaderView>
#include <QString>
#include <QTableView>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "QarnMfcDefs.h"
#include "detail/QarnRowStore.h"

struct QarnImageListData;

#include "QarnControls.h"
#include "QarnMfcWidgets.h"

// Cells show on one line (line feeds as spaces); the tooltip role gives the text as it is.
// Rows keep their cell texts packed ("text0\0text1\0...\0") in a QarnRowStore, so a row costs
// its texts plus 24 bytes. Inserting at the top or at the end is constant time; texts become
// QStrings only when the view asks for a cell.
//
// Rows inserted at the top or at the end reach the view in batches: they are in the list at
// once for the list's own operations (which take the list's row numbers, all rows counted),
// and the view is told of them by one insertion per end when the event loop next runs, when
// QARN_LIST_BATCH_ROWS of them wait, or when anything asks the model through Qt (rowCount,
// index) or changes it otherwise. So a load of a million rows costs two notifications, not a
// million, and whoever reads the model sees every row inserted so far.
class QarnListModel final : public QAbstractTableModel
{
public:
    explicit QarnListModel(QObject* pParent = nullptr);
    ~QarnListModel() override;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int nRole = Qt::DisplayRole) const override;
    QVariant headerData(int nSection, Qt::Orientation eOrientation,
                        int nRole = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    int InsertColumn(int nCol, const QString& stHeading, int nFormat);
    // Removes column nCol (not column 0) while there are no rows; false otherwise.
    bool RemoveColumn(int nCol);
    int InsertRow(int nRow, const char* pcText, int nImage);
    // Every row, those the view has not been told of yet included.
    int ItemCount() const { return static_cast<int>(m_stRows.Size()); }
    // Tells the view of the rows it has not been told of.
    void Publish();
    bool SetCellText(int nRow, int nCol, const char* pcText)
    {
        if (nRow < 0 || nRow >= ItemCount() || nCol < 0 ||
            static_cast<std::size_t>(nCol) >= m_stColumns.size() ||
            !m_stRows.SetCell(static_cast<std::size_t>(nRow), static_cast<std::size_t>(nCol),
                              pcText)) {
            return false;
        }
        // A waiting row reaches the view whole; a shown one is repainted.
        if (IsShown(nRow)) {
            ShownCellChanged(nRow, nCol);
        }
        return true;
    }
    // The bytes of a cell (not NUL-terminated) and their number; false when there is none.
    bool CellBytes(int nRow, int nCol, const char*& pcBytes, std::size_t& nBytes) const;
    // All cells of a row, packed ("text0\0text1\0...\0"), and their bytes with the NULs;
    // false when there is no such row. Valid until the row changes.
    bool RowBytes(int nRow, const char*& pcBytes, std::size_t& nBytes) const;
    bool SetRowData(int nRow, DWORD_PTR dwData);
    DWORD_PTR RowData(int nRow) const;
    int RowImage(int nRow) const;
    // The state image bits of a row (LVIS_STATEIMAGEMASK); false when there is no such row.
    bool SetRowState(int nRow, UINT nState);
    UINT RowState(int nRow) const;
    void RemoveAllRows();
    void SetImages(std::shared_ptr<QarnImageListData> pImages);
    void SetRowDescription(std::function<std::string(int nRow)> describe);

private:
    struct Column
    {
        QString stHeading;
        int nFormat;
    };

    // The rows that the view knows: the stored ones but those waiting at either end.
    int ShownRows() const
    {
        return static_cast<int>(m_stRows.Size() - m_nWaitingTop - m_nWaitingBottom) -
               (m_nHiddenRow >= 0 ? 1 : 0);
    }
    // Publish from a reading of the model through Qt, which must see every row.
    void PublishForReader() const;
    // Whether row nRow (the list's number) is one the view knows.
    bool IsShown(int nRow) const
    {
        return static_cast<std::size_t>(nRow) >= m_nWaitingTop &&
               static_cast<std::size_t>(nRow) < m_stRows.Size() - m_nWaitingBottom;
    }
    // Tells the view that a cell of a row it knows changed.
    void ShownCellChanged(int nRow, int nCol);

    QarnRowStore m_stRows;
    std::size_t m_nWaitingTop = 0;     // rows at the top the view has not been told of
    std::size_t m_nWaitingBottom = 0;  // the same at the end
    bool m_bPublishing = false;        // telling the view, or resetting: no publishing within
    bool m_bPublishPosted = false;     // a Publish waits in the event queue
    int m_nHiddenRow = -1;             // a row between two others that the view is told of now
    std::vector<Column> m_stColumns;
    std::shared_ptr<QarnImageListData> m_pImages;
    std::function<std::string(int nRow)> m_describe;
};

// The report view: a header, no grid, no row header, rows of one height (so a table keeps
// nothing per row and an insertion lays out nothing), no sorting; whole rows selected, single
// or extended as its style says. Keys move the current row as in a report list: Home and End
// go to the first and the last row, Left and Right scroll sideways.
class QarnListView final : public QTableView
{
public:
    explicit QarnListView(QWidget* pParent);
    QarnListModel* ListModel() const { return m_pModel; }
    // The column headings, as a report list calls them.
    QHeaderView* header() const { return horizontalHeader(); }
    // Scrolls with the rows inserted so far counted, as a report list does at once.
    void scrollTo(const QModelIndex& index, ScrollHint eHint = EnsureVisible) override;
    // After rows were only inserted below the top row shown, the layout sets the scroll bar's
    // range and repaints the rows from the first inserted one down (the rows above it did not
    // move), not the whole view: a row added below the rows shown repaints nothing, and
    // scrolling to it then paints only the row that comes into view. Any other change since
    // the last layout lays out and repaints everything, as the table does.
    //
    // Rows only inserted at or above the top row shown set the bar's range without that
    // layout too. When the view keeps its rows shown (SetKeepsRowsShown), the top row moves
    // down by the rows inserted, so the same rows stay in view and nothing is repainted; at
    // the top of the list, or when it does not, the top row keeps its number and the view
    // shows the rows now there, repainted whole.
    void doItemsLayout() override;
    void SetKeepsRowsShown(bool bKeeps) { m_bKeepsRowsShown = bKeeps; }
    void setModel(QAbstractItemModel* pModel) override;
    void setRootIndex(const QModelIndex& index) override;
    void reset() override;

protected:
    void rowsInserted(const QModelIndex& parent, int nFirst, int nLast) override;
    // Tooltips show a cell's whole text where the cell shows only part of it.
    bool viewportEvent(QEvent* pEvent) override;
    QModelIndex moveCursor(CursorAction eAction, Qt::KeyboardModifiers eModifiers) override;
    // The focus is drawn around the current row, not around one cell.
    void paintEvent(QPaintEvent* pEvent) override;
    // A new font or style gives rows a new height.
    void changeEvent(QEvent* pEvent) override;

private:
    // The height of a row of one line of text beside a small icon.
    void UpdateRowHeight();

    QarnListModel* m_pModel;  // a child of the view
    // Since the last layout: the first row inserted (-1: none), and whether anything else
    // changed that moves rows (a reset, a new layout or root, rows removed or moved, columns).
    int m_nInsertedFrom = -1;
    bool m_bWholeLayout = true;
    // Since the last layout: the rows inserted at or above the top row shown, and the first
    // row inserted below it (-1: none).
    int m_nInsertedAbove = 0;
    int m_nInsertedBelowFrom = -1;
    bool m_bKeepsRowsShown = false;
    std::vector<QMetaObject::Connection> m_stModelConnections;
};
