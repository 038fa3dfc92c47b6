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
    QUORVEL_COLUMNS = 5,
    // The column "File" that only a merged view has, after the five of every view: the row's
    // file, or "both" for a record of both files of a day.
    QUORVEL_COLUMN_FILE = 5
};

// One row of the list as the tools read it: its cells (8-bit texts as the list holds them) and
// what the columns do not show (the display category of its icon, type word and thread id, and
// whether the reader cut its text: a mark of the row that no record's text can give).
struct CQuorvelRow
{
    std::vector<std::string> stCells;
    int nCategory = -1;
    std::int32_t lType = 0;
    std::int32_t lThreadId = 0;
    bool bTextCut = false;

    // Cell nColumn, or an empty text when the row has none.
    const std::string& Cell(std::size_t nColumn) const;
    // Whether the row comes from a merged view: it has the cell "File".
    bool HasFile() const { return stCells.size() > QUORVEL_COLUMN_FILE; }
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
    bool bTextCut = false;

    // Cell nColumn, or an empty text when the row has none.
    std::string_view Cell(std::size_t nColumn) const
    {
        return nColumn < nCells ? pCells[nColumn] : std::string_view();
    }
};

// A view of row; its cells point into row and into stCells, which must outlive the view.
CQuorvelRowView QuorvelViewOf(const CQuorvelRow& row, std::vector<std::string_view>& stCells);
// The most bytes of a record's text that the list gets from the reader (LogElement's text less
// its NUL), and the mark that ends a text the reader cut there (a horizontal ellipsis).
constexpr std::size_t QUORVEL_TEXT_LIMIT = 4095;
constexpr const char* QUORVEL_CUT_MARK = "\xE2\x80\xA6";

// The text of a record for the list: as it is, or with the mark when the reader cut it.
std::string QuorvelListText(const char* pcText, bool bCut);
// Whether the reader cut the row's text (its mark, not its text, says so: a whole text may end
// with an ellipsis at the limit too). The message's characters before the cut mark go into
// *pnChars when the answer is true.
bool QuorvelIsCut(const CQuorvelRow& row, std::size_t* pnChars);

// Whether two rows show the same record: the same cells, type word and thread id.
bool QuorvelSameRecord(const CQuorvelRow& a, const CQuorvelRow& b);

// "customer", "warning", "error", "info level n" for display category nCategory; "unknown" for
// any other number. The text lives as long as the program.
const char* QuorvelKindText(int nCategory);
std::string QuorvelKindWord(int nCategory);

// One line of a copy: the message alone (its text as it is), or the kind and the five cells
// (and the file, for a row of a merged view) separated by tabs, as a spreadsheet reads them: a
// field holding a tab, a line break or a double quote is put in double quotes, each of its
// quotes doubled. Each line ends with a line feed.
//   warning<TAB>05/03/2004 12:00:02.002<TAB>third<TAB>1<TAB>CQarn_Test<TAB>Run<LF>
//   error<TAB>...<TAB>"two<LF>lines"<TAB>...     say "hi"  ->  "say ""hi"""
std::string QuorvelCopyLine(const CQuorvelRow& row, bool bMessageOnly);
// The same fields as comma-separated values: a field holding a comma, a line break or a
// double quote is quoted in the same way.
std::string QuorvelCsvLine(const CQuorvelRow& row);
// The record as the details window shows it, one field a line (the file after the thread id, for
// a row of a merged view), the message last; a cut message says so and at how many characters
// ("Message (cut at 4095 characters):").
std::string QuorvelDetailsText(const CQuorvelRow& row);
// What a screen reader says of the row: "warning, 05/03/2004 12:00:00.000, Disk almost full".
std::string QuorvelRowDescription(const CQuorvelRow& row);
