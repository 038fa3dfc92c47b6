// The texts made of one row of the message list.
#include "QuorvelRowText.h"

#include <array>
#include <cstdio>
#include <string>

#include "QarnMessageType.h"

namespace {

// Builds the copied, exported, spoken and detailed texts of a row from its cells and its type,
// thread id and category. Cells are read through CQuorvelRow::Cell, which hands out this one empty
// string for a missing cell, so short rows need no checks elsewhere. Copy and CSV lines share
// FieldLine and differ only in the separator. QuorvelListText appends the cut mark that
// QuorvelIsCut later leaves out of its count for the details.
const std::string s_stEmpty;

// A number through snprintf; empty when it did not fit (it always does in 32 bytes).
std::string Format(const char* pcFormat, unsigned long nHex, long lValue)
{
    std::array<char, 48> pcBuffer{};
    const int n = std::snprintf(pcBuffer.data(), pcBuffer.size(), pcFormat, nHex, lValue);
    // snprintf returns the length the whole text needs, so a result as large as the buffer means
    // it was truncated.
    return n > 0 && static_cast<std::size_t>(n) < pcBuffer.size() ? std::string(pcBuffer.data())
                                                                  : std::string();
}

// A field as a spreadsheet reads it between separators cSeparator: quoted when it holds the
// separator, a line break or a double quote, each quote then doubled.
void AppendField(std::string& stLine, const std::string& stField, char cSeparator)
{
    // With a comma as separator, a,"b becomes "a,""b", while a field with a tab alone stays bare;
    // with a tab as separator it is the reverse.
    if (stField.find_first_of(std::string{cSeparator, '\r', '\n', '"'}) == std::string::npos) {
        stLine += stField;
        return;
    }
    stLine += '"';
    for (const char c : stField) {
        if (c == '"') {
            stLine += '"';
        }
        stLine += c;
    }
    stLine += '"';
}

// The kind and the five cells (and the file of a merged view's row) between separators, ending
// with a line feed.
std::string FieldLine(const CQuorvelRow& row, char cSeparator)
{
    std::string stLine;
    AppendField(stLine, QuorvelKindText(row.nCategory), cSeparator);
    // The count comes from the kind of view, not from the cells present, so a row with too few
    // cells still gets its empty fields and the columns stay aligned.
    const std::size_t nColumns = row.HasFile() ? QUORVEL_COLUMN_FILE + 1 : QUORVEL_COLUMNS;
    for (std::size_t nColumn = 0; nColumn < nColumns; ++nColumn) {
        stLine += cSeparator;
        AppendField(stLine, row.Cell(nColumn), cSeparator);
    }
    return stLine + "\n";
}

}  // namespace

// The reference points into the row or to the shared empty string, so it must not be kept past a
// change of the row.
const std::string& CQuorvelRow::Cell(std::size_t nColumn) const
{
    return nColumn < stCells.size() ? stCells[nColumn] : s_stEmpty;
}

CQuorvelRowView QuorvelViewOf(const CQuorvelRow& row, std::vector<std::string_view>& stCells)
{
    // Refilling stCells overwrites the cells of any view made with it before; its data() is taken
    // afterwards because assign may move the storage.
    stCells.assign(row.stCells.begin(), row.stCells.end());
    CQuorvelRowView view;
    view.pCells = stCells.data();
    view.nCells = stCells.size();
    view.nCategory = row.nCategory;
    view.lType = row.lType;
    view.lThreadId = row.lThreadId;
    view.bTextCut = row.bTextCut;
    return view;
}

std::string QuorvelListText(const char* pcText, bool bCut)
{
    std::string stText(pcText != nullptr ? pcText : "");
    if (bCut) {
        stText += QUORVEL_CUT_MARK;
    }
    return stText;
}

// *pnChars is left untouched when the answer is false, and a null pnChars asks only for the
// answer.
bool QuorvelIsCut(const CQuorvelRow& row, std::size_t* pnChars)
{
    if (!row.bTextCut) {
        return false;
    }
    if (pnChars != nullptr) {
        const std::string& stMessage = row.Cell(QUORVEL_COLUMN_MESSAGE);
        const std::string_view stMark(QUORVEL_CUT_MARK);
        // The size test comes first because a message shorter than the mark would make the
        // subtraction wrap and compare throw. A message without the mark at its end is counted
        // whole.
        const std::size_t nText =
            stMessage.size() >= stMark.size() &&
                    stMessage.compare(stMessage.size() - stMark.size(), stMark.size(), stMark) == 0
                ? stMessage.size() - stMark.size()
                : stMessage.size();
        // Characters, not bytes: every byte but the continuation bytes of UTF-8 starts one.
        std::size_t nChars = 0;
        for (std::size_t i = 0; i < nText; ++i) {
            // An é is the bytes C3 A9: C3 masks to C0 and counts, A9 masks to 80 and does not, so
            // two bytes give one character.
            if ((static_cast<unsigned char>(stMessage[i]) & 0xC0) != 0x80) {
                ++nChars;
            }
        }
        *pnChars = nChars;
    }
    return true;
}

// The category takes no part. The cells must also match in number, so a row with a file cell never
// equals one without.
bool QuorvelSameRecord(const CQuorvelRow& a, const CQuorvelRow& b)
{
    return a.lType == b.lType && a.lThreadId == b.lThreadId && a.bTextCut == b.bTextCut &&
           a.stCells == b.stCells;
}

const char* QuorvelKindText(int nCategory)
{
    // The category is the index, so the order of the words matters; the assertion below pins the
    // first four positions.
    static constexpr std::array<const char*, QARN_CATEGORY_COUNT> s_apcWords = {
        "customer",     "warning",      "error",        "info level 0", "info level 1",
        "info level 2", "info level 3", "info level 4", "info level 5"};
    static_assert(QARN_CATEGORY_CUSTOMER == 0 && QARN_CATEGORY_WARNING == 1 &&
                      QARN_CATEGORY_ERROR == 2 && QARN_CATEGORY_INFO_0 == 3,
                  "the words follow the categories");
    return nCategory >= 0 && nCategory < QARN_CATEGORY_COUNT
               ? s_apcWords[static_cast<std::size_t>(nCategory)]
               : "unknown";
}

std::string QuorvelKindWord(int nCategory) { return QuorvelKindText(nCategory); }

std::string QuorvelCopyLine(const CQuorvelRow& row, bool bMessageOnly)
{
    if (bMessageOnly) {
        // The message goes out unquoted, so line breaks within it stay line breaks in the copy.
        return row.Cell(QUORVEL_COLUMN_MESSAGE) + "\n";
    }
    return FieldLine(row, '\t');
}

std::string QuorvelCsvLine(const CQuorvelRow& row) { return FieldLine(row, ','); }

std::string QuorvelDetailsText(const CQuorvelRow& row)
{
    std::size_t nChars = 0;
    // The condition runs before either branch, so nChars is already filled when the heading uses
    // it.
    const std::string stMessageHead =
        QuorvelIsCut(row, &nChars)
            ? "\nMessage (cut at " + std::to_string(nChars) + " characters):\n"
            : std::string("\nMessage:\n");
    // Going through 32 unsigned bits keeps a negative type from widening where long has 64: -1
    // gives 0xFFFFFFFF (-1), and 26 gives 0x001A (26).
    const std::string stType =
        Format("0x%04lX (%ld)", static_cast<unsigned long>(static_cast<std::uint32_t>(row.lType)),
               static_cast<long>(row.lType));
    return "Timestamp: " + row.Cell(QUORVEL_COLUMN_TIMESTAMP) +
           "\nKind: " + QuorvelKindText(row.nCategory) + "\nType: " + stType +
           "\nId: " + row.Cell(QUORVEL_COLUMN_ID) + "\nClass: " + row.Cell(QUORVEL_COLUMN_CLASS) +
           "\nMethod: " + row.Cell(QUORVEL_COLUMN_METHOD) +
           "\nThread id: " + std::to_string(static_cast<long>(row.lThreadId)) +
           (row.HasFile() ? "\nFile: " + row.Cell(QUORVEL_COLUMN_FILE) : std::string()) +
           stMessageHead + row.Cell(QUORVEL_COLUMN_MESSAGE) + "\n";
}

std::string QuorvelRowDescription(const CQuorvelRow& row)
{
    return std::string(QuorvelKindText(row.nCategory)) + ", " + row.Cell(QUORVEL_COLUMN_TIMESTAMP) +
           ", " + row.Cell(QUORVEL_COLUMN_MESSAGE);
}
