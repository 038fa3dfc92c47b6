// The viewer's work on several threads, without Qt: every share of QuorvelRunWorkers runs once,
// a sort on several workers gives the order of a sort on one, and copies of a regular
// expression on the workers answer as one on a single thread.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "QuorvelOrder.h"
#include "QuorvelParallel.h"
#include "QuorvelRegex.h"

namespace {

TEST(ViewerWorkersTest, RunEveryShareExactlyOnce)
{
    for (const int nWorkers : {0, 1, 3, QUORVEL_MAX_WORKERS}) {
        std::vector<std::atomic<int>> stRuns(QUORVEL_MAX_WORKERS);
        QuorvelRunWorkers(nWorkers, [&stRuns](int nWorker) { ++stRuns[nWorker]; });
        for (int n = 0; n < QUORVEL_MAX_WORKERS; ++n) {
            EXPECT_EQ(stRuns[n].load(), n < nWorkers ? 1 : 0)
                << nWorkers << " workers, share " << n;
        }
    }
    EXPECT_GE(QuorvelWorkers(), 1);
    EXPECT_LE(QuorvelWorkers(), QUORVEL_MAX_WORKERS);
}

struct ParallelSortCase
{
    const char* name;
    std::size_t nColumn;
    bool bDescending;
    bool bFileReversed;
};

class ParallelSortTest : public ::testing::TestWithParam<ParallelSortCase>
{
};

// 50,000 cells of the column's kind, with many ties and some that do not parse.
std::vector<std::string> Cells(std::size_t nColumn)
{
    std::vector<std::string> stCells;
    for (int i = 0; i < 50000; ++i) {
        const int n = (i * 7919) % 1009;
        switch (QuorvelSortKindOf(nColumn)) {
            case EQuorvelSortKind::Time: {
                char pcTime[32];
                const int nLength =
                    std::snprintf(pcTime, sizeof pcTime, "%02d/03/2004 %02d:%02d:%02d.%03d",
                                  1 + n % 28, n % 24, n % 60, (n * 7) % 60, n % 7);
                EXPECT_TRUE(nLength > 0 && nLength < static_cast<int>(sizeof pcTime));
                stCells.emplace_back(i % 97 == 0 ? "not a time" : pcTime);
                break;
            }
            case EQuorvelSortKind::Number:
                stCells.push_back(i % 89 == 0 ? "x" : std::to_string(n - 500));
                break;
            case EQuorvelSortKind::Text:
                stCells.push_back((n % 2 == 0 ? "Disk " : "disk ") + std::to_string(n % 300));
                break;
        }
    }
    return stCells;
}

TEST_P(ParallelSortTest, GivesTheOrderOfOneWorker)
{
    const ParallelSortCase& c = GetParam();
    const std::vector<std::string> stCells = Cells(c.nColumn);
    const EQuorvelSortKind eKind = QuorvelSortKindOf(c.nColumn);
    // Every row, and every third row (a filter's rows, by their list numbers).
    for (const int nStep : {1, 3}) {
        std::vector<std::int32_t> stRows;
        CQuorvelSortKeys keys(eKind, stCells.size());
        for (std::size_t n = 0; n < stCells.size(); n += static_cast<std::size_t>(nStep)) {
            stRows.push_back(static_cast<std::int32_t>(n));
            keys.Add(stCells[n], static_cast<std::int32_t>(n));
        }
        const std::vector<std::int32_t> stExpected = keys.Order(c.bDescending, c.bFileReversed);
        ASSERT_EQ(stExpected.size(), stRows.size());
        const QuorvelCellReader read = [&](int nFirst, int nEnd,
                                           const std::function<void(int, std::string_view)>& add) {
            for (int n = nFirst; n < nEnd; ++n) {
                const std::int32_t nRow = stRows[static_cast<std::size_t>(n)];
                add(nRow, stCells[static_cast<std::size_t>(nRow)]);
            }
        };
        for (const int nWorkers : {1, 2, 3, QUORVEL_MAX_WORKERS}) {
            std::vector<std::int32_t> stOrder;
            ASSERT_TRUE(QuorvelSortRows(eKind, static_cast<int>(stRows.size()), read, c.bDescending,
                                        c.bFileReversed, nWorkers, stOrder));
            EXPECT_EQ(stOrder, stExpected) << nWorkers << " workers, every " << nStep << " rows";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Columns, ParallelSortTest,
                         ::testing::Values(ParallelSortCase{"times", 0, false, false},
                                           ParallelSortCase{"times_descending", 0, true, false},
                                           ParallelSortCase{"texts", 1, false, false},
                                           ParallelSortCase{"texts_descending_reversed", 1, true,
                                                            true},
                                           ParallelSortCase{"numbers_reversed", 2, false, true},
                                           ParallelSortCase{"numbers_descending", 2, true, false}),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(ViewerWorkersTest, SortOfNoRowsGivesNone)
{
    std::vector<std::int32_t> stOrder{1, 2};
    EXPECT_TRUE(QuorvelSortRows(
        EQuorvelSortKind::Text, 0,
        [](int, int, const std::function<void(int, std::string_view)>&) {}, false, false, 4,
        stOrder));
    EXPECT_TRUE(stOrder.empty());
}

struct PlaceCase
{
    const char* name;
    int nStep;        // every nStep-th list row is shown
    bool bReversed;   // shown from the last to the first
    int nDuplicate;   // -1, or a shown row given a second time at the end
    int nOutOfRange;  // 0, or a row given at the end that the list does not hold
    bool bValid;
    bool bIdentity;
};

class PlaceRowsTest : public ::testing::TestWithParam<PlaceCase>
{
};

// The places found on several workers are those found on one, and a row given twice (here the
// first, whose place a share other than the last one's writes) or not in the list is refused
// whatever the workers.
TEST_P(PlaceRowsTest, FindsThePlacesOfOneWorker)
{
    const PlaceCase& c = GetParam();
    constexpr int nRows = 100003;
    std::vector<std::int32_t> stRows;
    for (int n = 0; n < nRows; n += c.nStep) {
        stRows.push_back(n);
    }
    if (c.bReversed) {
        std::reverse(stRows.begin(), stRows.end());
    }
    if (c.nDuplicate >= 0) {
        stRows.push_back(c.nDuplicate);
    }
    if (c.nOutOfRange != 0) {
        stRows.push_back(c.nOutOfRange);
    }
    for (const int nWorkers : {1, 2, 3, QUORVEL_MAX_WORKERS}) {
        QuorvelPlaces stPlace{7};
        bool bIdentity = !c.bIdentity;
        ASSERT_EQ(QuorvelPlaceRows(stRows, nRows, nWorkers, stPlace, bIdentity), c.bValid)
            << nWorkers << " workers";
        if (!c.bValid) {
            EXPECT_TRUE(stPlace.empty()) << nWorkers << " workers";
            EXPECT_FALSE(bIdentity) << nWorkers << " workers";
            continue;
        }
        EXPECT_EQ(bIdentity, c.bIdentity) << nWorkers << " workers";
        ASSERT_EQ(stPlace.size(), static_cast<std::size_t>(nRows));
        std::vector<std::int32_t> stExpected(static_cast<std::size_t>(nRows), -1);
        for (std::size_t n = 0; n < stRows.size(); ++n) {
            stExpected[static_cast<std::size_t>(stRows[n])] = static_cast<std::int32_t>(n);
        }
        EXPECT_TRUE(std::equal(stPlace.begin(), stPlace.end(), stExpected.begin()))
            << nWorkers << " workers";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Rows, PlaceRowsTest,
    ::testing::Values(PlaceCase{"every_row", 1, false, -1, 0, true, true},
                      PlaceCase{"every_row_reversed", 1, true, -1, 0, true, false},
                      PlaceCase{"every_third", 3, false, -1, 0, true, false},
                      PlaceCase{"every_seventh_reversed", 7, true, -1, 0, true, false},
                      PlaceCase{"twice", 2, false, 0, 0, false, false},
                      PlaceCase{"past_the_end", 2, false, -1, 100003, false, false},
                      PlaceCase{"negative", 2, true, -1, -5, false, false}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(ViewerWorkersTest, PlacesOfNoRows)
{
    QuorvelPlaces stPlace;
    bool bIdentity = false;
    EXPECT_TRUE(QuorvelPlaceRows({}, 0, 4, stPlace, bIdentity));
    EXPECT_TRUE(stPlace.empty());
    EXPECT_TRUE(bIdentity);
    EXPECT_TRUE(QuorvelPlaceRows({}, 5, 4, stPlace, bIdentity));
    EXPECT_EQ(stPlace, QuorvelPlaces(5, -1));
    EXPECT_FALSE(bIdentity);
    EXPECT_FALSE(QuorvelPlaceRows({0, 1}, 1, 4, stPlace, bIdentity));
}

// Each worker with a copy of its own, as the filter's workers have them, over cells of every
// kind (a byte order mark and bytes that are no UTF-8 among them, which the copies hand back).
TEST(ViewerWorkersTest, RegexCopiesOnWorkersAnswerAsOne)
{
    const std::string stPattern = "(?<=\u00E9)t|\\bdisk\\b|^\\p{Lu}|(a+)+$";
    const std::vector<std::string> stCells = {"Disk full",
                                              "disk checked",
                                              "\u00E9t\u00E9",
                                              "caf\u00E9",
                                              "\xEF\xBB\xBF"
                                              "Disk",
                                              "caf\xE9",
                                              "",
                                              "aaaaaaaaaaaaaaaaaaaaaaaaaaaaab",
                                              "\u03A3\u03AF"};
    const CQuorvelRegex regex(stPattern, false);
    ASSERT_TRUE(regex.IsUsable());
    std::vector<EQuorvelFound> stExpected;
    for (const std::string& stCell : stCells) {
        stExpected.push_back(regex.Find(stCell.data(), stCell.size()));
    }
    EXPECT_EQ(stExpected[0], EQuorvelFound::Yes);
    EXPECT_EQ(stExpected[3], EQuorvelFound::No);
    EXPECT_EQ(stExpected[4], EQuorvelFound::Unsure);
    EXPECT_EQ(stExpected[5], EQuorvelFound::Unsure);
    std::vector<std::atomic<int>> stWrong(QUORVEL_MAX_WORKERS);
    QuorvelRunWorkers(QUORVEL_MAX_WORKERS, [&](int nWorker) {
        const CQuorvelRegex copy(regex.Pattern(), regex.MatchCase());
        for (int nRound = 0; nRound < 50; ++nRound) {
            for (std::size_t i = 0; i < stCells.size(); ++i) {
                if (copy.Find(stCells[i].data(), stCells[i].size()) != stExpected[i]) {
                    ++stWrong[static_cast<std::size_t>(nWorker)];
                }
            }
        }
    });
    for (int n = 0; n < QUORVEL_MAX_WORKERS; ++n) {
        EXPECT_EQ(stWrong[static_cast<std::size_t>(n)].load(), 0) << "worker " << n;
    }
}

}  // namespace
