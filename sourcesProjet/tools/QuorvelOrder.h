// Sorting the rows of the message list by one column, without Qt: keys made once per row,
// then an index of the rows sorted by them. Timestamps sort as times, the message id as a
// number, the other columns as text (ASCII case folded); ties keep the order of the file.
#pragma once

#include <cstddef>
#include <cstdint>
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

// The keys of one column, added row by row in list order. Not copyable; memory: 16 bytes a
// row, and for a text column each distinct text (folded) once, until it is destroyed.
class CQuorvelSortKeys
{
public:
    CQuorvelSortKeys(EQuorvelSortKind eKind, std::size_t nRows);
    CQuorvelSortKeys(const CQuorvelSortKeys&) = delete;
    CQuorvelSortKeys& operator=(const CQuorvelSortKeys&) = delete;

    // The cell of the next row. A timestamp that does not parse and a number that is not one
    // sort before every other (after them when descending).
    void Add(std::string_view stCell);
    std::size_t Rows() const { return m_stItems.size(); }

    // The rows (list indices) in the order of their keys, descending or not. Rows whose keys
    // are equal keep the order of the file: the list's order, or its reverse with
    // bFileReversed (a list that shows the newest record first).
    //   keys 3 1 3 2, ascending  -> 1 3 0 2;  descending -> 0 2 3 1
    std::vector<std::int32_t> Order(bool bDescending, bool bFileReversed) const;

private:
    struct Item
    {
        std::int64_t llKey;  // the time, the number, or the distinct text's number
        std::int32_t nRow;
    };

    EQuorvelSortKind m_eKind;
    std::vector<Item> m_stItems;
    // A text column: its distinct texts, numbered in the order they came.
    std::unordered_map<std::string, std::int32_t> m_stTexts;
    std::string m_stFolded;  // the cell being added, folded
};
