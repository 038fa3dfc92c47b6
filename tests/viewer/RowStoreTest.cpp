// The report list's row store without Qt, where its blocks are touched ahead on a thread of
// their own: the page toucher alone, and large lists filled at either end read back whole.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "detail/QarnPageToucher.h"
#include "detail/QarnRowStore.h"

namespace {

// Pages zeroed, every other byte as it was.
TEST(PageToucherTest, TouchesOnlyOneByteOfEachPageAndTheBlockComesBackWhole)
{
    constexpr std::size_t BYTES = (std::size_t{1} << 20) + 123;
    std::vector<char> stBlock(BYTES, 'x');
    QarnPageToucher toucher;
    for (int nRound = 0; nRound < 3; ++nRound) {
        std::fill(stBlock.begin(), stBlock.end(), 'x');
        ASSERT_TRUE(toucher.Start(stBlock.data(), stBlock.size()));
        toucher.Wait();
        std::size_t nZero = 0;
        for (const char c : stBlock) {
            nZero += c == '\0' ? 1 : 0;
        }
        EXPECT_EQ(stBlock[0], '\0');
        // At least one byte a page of the block, and none but those.
        EXPECT_GE(nZero, BYTES / 65536);
        EXPECT_LE(nZero, BYTES / 4096 + 1);
        // The block is the caller's again.
        stBlock[1] = 'y';
        EXPECT_EQ(stBlock[1], 'y');
    }
}

TEST(PageToucherTest, RefusesASecondBlockBeforeTheWaitAndJoinsWhileBusy)
{
    std::vector<char> stFirst(std::size_t{8} << 20, 'x');
    std::vector<char> stSecond(4096, 'x');
    {
        QarnPageToucher toucher;
        ASSERT_TRUE(toucher.Start(stFirst.data(), stFirst.size()));
        // Refused at once, or the first was already done; either way nothing of the second
        // is touched before it is handed over.
        if (!toucher.Start(stSecond.data(), stSecond.size())) {
            EXPECT_EQ(stSecond[0], 'x');
        }
        // Destroyed without a Wait: the job ends, then the thread.
    }
    EXPECT_EQ(stFirst[0], '\0');
    EXPECT_EQ(stFirst.back(), 'x');
    QarnPageToucher unused;
    unused.Wait();  // nothing handed over: returns at once
}

// Rows enough for the store to touch its blocks ahead, at the top or at the end.
struct FillCase
{
    const char* name;
    bool bAtTop;
    std::size_t nRows;
};

class RowStoreFillTest : public ::testing::TestWithParam<FillCase>
{
};

std::string CellText(std::size_t nRow, std::size_t nCol)
{
    char pcText[96];
    const int n = std::snprintf(pcText, sizeof pcText, "row %zu cell %zu %s", nRow, nCol,
                                nCol == 1 ? "with a longer message text of the record" : "");
    return n > 0 && static_cast<std::size_t>(n) < sizeof pcText ? std::string(pcText) : "";
}

TEST_P(RowStoreFillTest, EveryCellReadsBackAsWrittenOverTwoFills)
{
    const FillCase& c = GetParam();
    auto pStore = std::make_unique<QarnRowStore>();
    for (int nFill = 0; nFill < 2; ++nFill) {
        pStore->Clear();
        for (std::size_t nRow = 0; nRow < c.nRows; ++nRow) {
            const std::size_t nAt = c.bAtTop ? 0 : nRow;
            ASSERT_TRUE(pStore->Insert(nAt, CellText(nRow, 0).c_str(), static_cast<int>(nRow % 9)));
            for (std::size_t nCol = 1; nCol < 5; ++nCol) {
                ASSERT_TRUE(pStore->SetCell(nAt, nCol, CellText(nRow, nCol).c_str()));
            }
            // The second fill pauses now and then, as a load that looks at its input does.
            if (nFill == 1 && nRow % 25000 == 0) {
                pStore->StopTouchingAhead();
            }
        }
        ASSERT_EQ(pStore->Size(), c.nRows);
        for (std::size_t nAt = 0; nAt < c.nRows; ++nAt) {
            const std::size_t nRow = c.bAtTop ? c.nRows - 1 - nAt : nAt;
            for (std::size_t nCol = 0; nCol < 5; ++nCol) {
                const char* pcBytes = nullptr;
                std::size_t nBytes = 0;
                pStore->Cell(nAt, nCol, pcBytes, nBytes);
                ASSERT_EQ(std::string(pcBytes, nBytes), CellText(nRow, nCol))
                    << "fill " << nFill << ", row " << nAt << ", cell " << nCol;
            }
            ASSERT_EQ(pStore->At(nAt).nImage, static_cast<int>(nRow % 9));
        }
    }
    // Destroyed full: the block touched ahead goes with it.
    pStore.reset();
}

// About 150 bytes a row: 20,000 rows fill 3 blocks (no touching ahead), 120,000 fill 17.
INSTANTIATE_TEST_SUITE_P(Fills, RowStoreFillTest,
                         ::testing::Values(FillCase{"small_at_the_end", false, 20000},
                                           FillCase{"large_at_the_end", false, 120000},
                                           FillCase{"large_at_the_top", true, 120000}),
                         [](const auto& row) { return std::string(row.param.name); });

}  // namespace
