// Sorting the rows of the message list by one column, without Qt: keys made once per row,
// then an index of the rows sorted by them. Timestamps sort as times, the message id as a
// number, the other columns as text (ASCII case folded); ties keep the order of the file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

enum class EQuorvelSortKind
{
    Time,
    Number,
    Text
};

// How column nColumn of the list sorts.
EQuorvelSortKind QuorvelSortKindOf(std::size_t nColumn);

// The keys of one column, added row by row in list order. Not copyable, movable; memory: 16 bytes a
// row, and for a text column each distinct text (folded) once, until it is destroyed.
class CQuorvelSortKeys
{
public:
    CQuorvelSortKeys(EQuorvelSortKind eKind, std::size_t nRows);
    CQuorvelSortKeys(const CQuorvelSortKeys&) = delete;
    CQuorvelSortKeys& operator=(const CQuorvelSortKeys&) = delete;
    CQuorvelSortKeys(CQuorvelSortKeys&&) = default;
    CQuorvelSortKeys& operator=(CQuorvelSortKeys&&) = default;

    // The cell of the next row (list row Rows()), or of list row nRow. A timestamp that does not
    // parse and a number that is not one sort before every other (after them when descending).
    void Add(std::string_view stCell) { Add(stCell, static_cast<std::int32_t>(m_stItems.size())); }
    void Add(std::string_view stCell, std::int32_t nRow);
    std::size_t Rows() const { return m_stItems.size(); }

    // The rows (list indices) in the order of their keys, descending or not. Rows whose keys
    // are equal keep the order of the file: the list's order, or its reverse with
    // bFileReversed (a list that shows the newest record first).
    //   keys 3 1 3 2, ascending  -> 1 3 0 2;  descending -> 0 2 3 1
    std::vector<std::int32_t> Order(bool bDescending, bool bFileReversed) const;

private:
    friend bool QuorvelSortRows(
        EQuorvelSortKind, int,
        const std::function<void(int, int, const std::function<void(int, std::string_view)>&)>&,
        bool, bool, int, std::vector<std::int32_t>&);

    struct Item
    {
        std::int64_t llKey;  // the time, the number, or the distinct text's number
        std::int32_t nRow;
    };

    // The rows of every part (each of rows of its own, the parts in list order) in the order
    // of their keys, sorted on nWorkers threads; the parts are emptied as it goes. False when
    // memory ran short.
    static bool SortParts(std::vector<CQuorvelSortKeys>& stParts, bool bDescending,
                          bool bFileReversed, int nWorkers, std::vector<std::int32_t>& stOrder);

    EQuorvelSortKind m_eKind;
    std::vector<Item> m_stItems;
    // A text column: its distinct texts, numbered in the order they came.
    std::unordered_map<std::string, std::int32_t> m_stTexts;
    std::string m_stFolded;  // the cell being added, folded
};

// Reads the cells to sort: calls add(nRow, cell) for each row from nFirst to nEnd - 1 that is
// to be sorted, in list order; the cell need not outlive the call of add.
using QuorvelCellReader = std::function<void(
    int nFirst, int nEnd, const std::function<void(int nRow, std::string_view stCell)>& add)>;

// What CQuorvelSortKeys::Order gives for the rows that read gives from 0 to nRows - 1, with the
// keys made and the index sorted on nWorkers threads at once (read is then called from each of
// them, for rows of its own). The keys are freed before it returns: stOrder, the rows sorted,
// is all that stays. False, stOrder empty, when memory ran short.
bool QuorvelSortRows(EQuorvelSortKind eKind, int nRows, const QuorvelCellReader& read,
                     bool bDescending, bool bFileReversed, int nWorkers,
                     std::vector<std::int32_t>& stOrder);
