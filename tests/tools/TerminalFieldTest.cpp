// The one pass that cleans and measures a field for the table, against the separate cleaning
// (QarnTerminalLine) and measuring (QarnDisplayWidth) it stands for, and the table's rows built
// from it against the rows built from those two, in the locales qarnlog meets.
#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "QarnToolOutput.h"

namespace {

// Pieces that the texts of a day file can hold once read: printable ASCII, the controls a
// terminal obeys, tabs and line feeds, UTF-8 of every length, wide letters, and bytes that are
// not UTF-8 at all (a Latin-1 text read in a UTF-8 locale, cut sequences, surrogates).
const char* const PIECES[] = {
    "a",
    "Order 42",
    " ",
    "  ",
    "\t",
    "\n",
    "\r",
    "\x01",
    "\x1B[2J",
    "\x7F",
    "\xC2\x9B",
    "\xC2\x85",
    "\x9B",
    "\x80",
    "\xE9",
    "\xC3\xA9",
    "\xE2\x82\xAC",
    "\xE2\x82",
    "\xE6\x97\xA5\xE6\x9C\xAC",
    "\xEF\xBC\xA1",
    "\xF0\x9F\x98\x80",
    "e\xCC\x81",
    "\xC0\x80",
    "\xED\xA0\x80",
    "\xF4\x90\x80\x80",
    "\xE2\x80\xA8",
    "\xFF",
    "\xE2\x80\x8B",
};

// The pieces are joined without separators, so neighbours can form new sequences: "\xE2\x82"
// followed by "\x80" becomes the valid character U+2080. The engine is passed by reference, so
// each call continues the sequence of the last.
std::string RandomText(std::mt19937& random, std::size_t nPieces)
{
    std::string s;
    for (std::size_t i = 0; i < nPieces; ++i) {
        s += PIECES[random() % (sizeof PIECES / sizeof PIECES[0])];
    }
    return s;
}

// The texts of a test: named cases, then seeded random ones.
std::vector<std::string> Texts()
{
    std::vector<std::string> texts = {"",
                                      "plain ASCII text",
                                      "trailing spaces   ",
                                      "tab\tstops\t\tand\tmore",
                                      "\t",
                                      "first line\nsecond line\n",
                                      "\n\n",
                                      "CR LF\r\nline",
                                      "C1 \xC2\x9B[2J and lone \x9B byte",
                                      "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E wide\tletters",
                                      "cut at the end \xE2\x82"};
    // The fixed seed and the standard's definition of mt19937 give the same texts in every run, so
    // a failure can be repeated.
    std::mt19937 random(20240305);
    for (int i = 0; i < 3000; ++i) {
        // Between 1 and 40 pieces; the empty text is among the named cases.
        texts.push_back(RandomText(random, 1 + random() % 40));
    }
    return texts;
}

class TerminalFieldTest : public ::testing::TestWithParam<const char*>
{
protected:
    // The locale is process-wide and decides how bytes are decoded and measured, so it must be in
    // place before any text is handled; TearDown restores "C".
    void SetUp() override { ASSERT_NE(std::setlocale(LC_CTYPE, GetParam()), nullptr); }
    void TearDown() override { static_cast<void>(std::setlocale(LC_CTYPE, "C")); }
};

// The rows that the table gave when it cleaned and measured each text on its own, in two
// passes: kept here as the oracle of the one pass.
std::string RowsAsMeasuredApart(const CQarn_ToolRecord& r, std::size_t nKind, std::size_t nTime,
                                std::size_t nMessage, bool bWrap, std::size_t nId,
                                std::size_t nClass)
{
    // Pads by display columns, not bytes: in UTF-8 "\xC3\xA9" has two bytes but one column, so a
    // width of 4 adds three spaces. Text wider than the column is kept whole.
    const auto Padded = [](std::string& rsOut, const std::string& s, std::size_t nWidth) {
        rsOut += s;
        const std::size_t nText = QarnDisplayWidth(s);
        if (nText < nWidth) {
            rsOut.append(nWidth - nText, ' ');
        }
    };
    // Width 0 turns off breaking at the column, but the text is still cleaned and split at line
    // feeds. Even an empty text gives one line, so front() below has something to return.
    const std::vector<std::string> lines = QarnWrapText(r.sText, bWrap ? nMessage : 0);
    std::string sLine;
    Padded(sLine, QarnKindName(r.nCategory), nKind);
    sLine += "  ";
    Padded(sLine, QarnTerminalLine(r.sTimeStamp), nTime);
    sLine += "  ";
    Padded(sLine, lines.front(), nMessage);
    sLine += "  ";
    const std::string sId = std::to_string(r.lId);
    // Ids are aligned to the right: 42 in a column of 5 gets three spaces. The comparison keeps
    // the unsigned subtraction from wrapping round.
    sLine.append(nId > sId.size() ? nId - sId.size() : 0, ' ');
    sLine += sId;
    sLine += "  ";
    Padded(sLine, QarnTerminalLine(r.sClass), nClass);
    sLine += "  ";
    sLine += QarnTerminalLine(r.sMethod);
    // The method is the last column and is not padded; when it is empty, the padding before it
    // would otherwise leave blanks at the end of the row.
    QarnTrimRight(sLine);
    std::string sRows = sLine + "\n";
    for (std::size_t i = 1; i < lines.size(); ++i) {
        if (!lines[i].empty()) {
            // Continuation lines start under the message: the kind and time columns plus two gaps
            // of two spaces, so widths of 8 and 23 give 35. An empty line gets no indent and thus
            // no trailing blanks.
            sRows.append(nKind + nTime + 4, ' ');
            sRows += lines[i];
        }
        sRows += '\n';
    }
    return sRows;
}

}  // namespace

TEST_P(TerminalFieldTest, OneLineIsTheCleanedLineAndItsWidth)
{
    for (const std::string& sText : Texts()) {
        // Worked on as a copy, because QarnMakeTerminalLine changes its argument in place and the
        // original is still needed for the expected value.
        std::string sMade = sText;
        const std::size_t nColumns = QarnMakeTerminalLine(sMade);
        const std::string sExpected = QarnTerminalLine(sText);
        // PrintToString escapes the control bytes, so a failing text can be read and does not act
        // on the terminal.
        ASSERT_EQ(sMade, sExpected) << testing::PrintToString(sText);
        ASSERT_EQ(nColumns, QarnDisplayWidth(sExpected)) << testing::PrintToString(sText);
    }
}

TEST_P(TerminalFieldTest, LinesAreEachLineCleanedWithTheWidestAndTheFirst)
{
    for (const std::string& sText : Texts()) {
        std::string sExpected;
        std::size_t nLongest = 0;
        std::size_t nFirst = 0;
        std::string_view sRest(sText);
        // Builds the expected value line by line. The part after the last line feed is a line as
        // well, even when empty, so "\n\n" counts as three lines.
        for (bool bFirst = true;; bFirst = false) {
            const std::size_t nEnd = sRest.find('\n');
            const std::string sLine = QarnTerminalLine(sRest.substr(0, nEnd));
            nLongest = std::max(nLongest, QarnDisplayWidth(sLine));
            nFirst = bFirst ? QarnDisplayWidth(sLine) : nFirst;
            sExpected += sLine;
            if (nEnd == std::string_view::npos) {
                break;
            }
            sExpected += '\n';
            sRest.remove_prefix(nEnd + 1);
        }
        std::string sMade = sText;
        // Far wider than any text made here, so the check fails if the function leaves the output
        // argument untouched.
        std::size_t nMadeFirst = 12345;
        // This call fills both sMade and nMadeFirst, so it has to come before the two checks
        // below.
        ASSERT_EQ(QarnMakeTerminalLines(sMade, nMadeFirst), nLongest)
            << testing::PrintToString(sText);
        ASSERT_EQ(sMade, sExpected) << testing::PrintToString(sText);
        ASSERT_EQ(nMadeFirst, nFirst) << testing::PrintToString(sText);
    }
}

TEST_P(TerminalFieldTest, RowsAreThoseOfTheTextsMeasuredApart)
{
    std::mt19937 random(7);
    // 0 turns wrapping off; 60 and 20 leave a moderate and a very narrow line for the table.
    for (const std::size_t nLineWidth : {std::size_t{0}, std::size_t{60}, std::size_t{20}}) {
        std::vector<CQarn_ToolRecord> records;
        for (int i = 0; i < 400; ++i) {
            CQarn_ToolRecord r;
            // Every fiftieth record gets a random time stamp, which makes the time column clean
            // and measure unusual text as well.
            r.sTimeStamp = i % 50 == 0 ? RandomText(random, 3) : "05/03/2024 14:07:09.250";
            r.sClass = RandomText(random, random() % 4);
            r.sMethod = RandomText(random, random() % 4);
            r.sText = RandomText(random, random() % 30);
            // The shift by 0 to 30 bits spreads the ids from one digit to ten, negative ones
            // included, so the alignment of the id column is really used.
            r.lId = static_cast<std::int32_t>(random()) >> (random() % 31);
            // 0 to 9 goes one beyond the known categories, so the "?" name appears in rows too.
            r.nCategory = static_cast<std::int16_t>(random() % 10);
            records.push_back(r);
        }
        CQarn_RecordTable table(nLineWidth);
        // Measure prepares a record in place, so the table works on this copy while records keeps
        // the raw texts for the oracle.
        std::vector<CQarn_ToolRecord> ready = records;
        std::vector<CQarn_TableWidths> widths;
        // The least width of each column. These must equal the table's own starting widths, or
        // every padded row would differ.
        std::size_t nKind = 4;
        std::size_t nTime = 9;
        std::size_t nId = 2;
        std::size_t nClass = 5;
        // All records are measured before any row is built, because the last one may still widen a
        // column.
        for (std::size_t i = 0; i < ready.size(); ++i) {
            widths.push_back(table.Measure(ready[i]));
            nKind = std::max(nKind, std::string(QarnKindName(records[i].nCategory)).size());
            nTime = std::max(nTime, QarnDisplayWidth(QarnTerminalLine(records[i].sTimeStamp)));
            nId = std::max(nId, std::to_string(records[i].lId).size());
            nClass = std::max(nClass, QarnDisplayWidth(QarnTerminalLine(records[i].sClass)));
        }
        for (std::size_t i = 0; i < ready.size(); ++i) {
            std::string sRows;
            table.AppendRows(ready[i], widths[i], sRows);
            // The message width is taken from the table itself, so this comparison does not check
            // how the table arrives at it.
            const std::string sExpected = RowsAsMeasuredApart(
                records[i], nKind, nTime, table.MessageWidth(), nLineWidth != 0, nId, nClass);
            ASSERT_EQ(sRows, sExpected) << "width " << nLineWidth << ", record " << i << ": "
                                        << testing::PrintToString(records[i].sText);
            // A record not made ready first (a record that --follow prints) gives the same.
            ASSERT_EQ(table.Rows(records[i]), sExpected);
        }
    }
}

// "C" makes the same bytes undecodable for the locale, so both ways of reading a text are
// compared.
INSTANTIATE_TEST_SUITE_P(Locales, TerminalFieldTest, ::testing::Values("C.UTF-8", "C"),
                         [](const auto& row) {
                             // A test name may not contain the dot and hyphen of "C.UTF-8". Any
                             // value other than "C" maps to c_utf8, so a third locale would need a
                             // name of its own.
                             return std::string(row.param) == "C" ? std::string("c")
                                                                  : std::string("c_utf8");
                         });
