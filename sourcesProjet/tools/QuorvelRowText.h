// The texts made of one row of the message list: its kind in words, a copied line, the
// details and what a screen reader says of it. Plain functions, without Qt.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The cells of the list, left to right.
enum EQuorvelColumn : std::size_t
{
    QUORVEL_COLUMN_TIMESTAMP = 0,
    QUORVEL_COLUMN_MESSAGE = 1,
    QUORVEL_COLUMN_ID = 2,  // the column "Nb"
    QUORVEL_COLUMN_CLASS = 3,
    QUORVEL_COLUMN_METHOD = 4,
    QUORVEL_COLUMNS = 5
};

// One row of the list as the tools read it: its cells (8-bit texts as the list holds them) and
// what the columns do not show (the display category of its icon, type word and thread id).
struct CQuorvelRow
{
    std::vector<std::string> stCells;
    int nCategory = -1;
    std::int32_t lType = 0;
    std::int32_t lThreadId = 0;

    // Cell nColumn, or an empty text when the row has none.
    const std::string& Cell(std::size_t nColumn) const;
};

// One row of the list as a scan over many rows sees it: its cells read in place (valid only
// while the scan is at this row), and what the columns do not show.
struct CQuorvelRowView
{
    const std::string_view* pCells = nullptr;
    std::size_t nCells = 0;
    int nCategory = -1;
    std::int32_t lType = 0;
    std::int32_t lThreadId = 0;

    // Cell nColumn, or an empty text when the row has none.
    std::string_view Cell(std::size_t nColumn) const
    {
        return nColumn < nCells ? pCells[nColumn] : std::string_view();
    }
};

// A view of row; its cells point into row and into stCells, which must outlive the view.
CQuorvelRowView QuorvelViewOf(const CQuorvelRow& row, std::vector<std::string_view>& stCells);

// Whether two rows show the same record: the same cells, type word and thread id.
bool QuorvelSameRecord(const CQuorvelRow& a, const CQuorvelRow& b);

// "customer", "warning", "error", "info level n" for display category nCategory; "unknown" for
// any other number. The text lives as long as the program.
const char* QuorvelKindText(int nCategory);
std::string QuorvelKindWord(int nCategory);

// One line of a copy: the message alone, or the kind and the five cells separated by tabs;
// each ends with a line feed. Line feeds inside the message are kept.
//   warning<TAB>05/03/2004 12:00:02.002<TAB>third<TAB>1<TAB>CQarn_Test<TAB>Run<LF>
std::string QuorvelCopyLine(const CQuorvelRow& row, bool bMessageOnly);
// The record as the details window shows it, one field a line, the message last.
std::string QuorvelDetailsText(const CQuorvelRow& row);
// What a screen reader says of the row: "warning, 05/03/2004 12:00:00.000, Disk almost full".
std::string QuorvelRowDescription(const CQuorvelRow& row);
