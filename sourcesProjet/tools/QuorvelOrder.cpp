// Sorting the rows of the message list by one column, without Qt.
#include "QuorvelOrder.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <limits>
#include <new>

#include "QuorvelMatch.h"
#include "QuorvelParallel.h"
#include "QuorvelRowText.h"

namespace {

// The smallest 64-bit value marks a cell that gave no time or number. Plain comparison of keys
// then places such rows with no test of its own, and among themselves they tie and fall back on
// the row number.
constexpr std::int64_t NO_KEY = std::numeric_limits<std::int64_t>::min();

// Only A to Z change, so the bytes of a multi-byte UTF-8 character pass through untouched and the
// folded text keeps its length.
char Folded(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

// Any column other than the timestamp and the id sorts as text, a number past the last column
// included.
EQuorvelSortKind QuorvelSortKindOf(std::size_t nColumn)
{
    switch (nColumn) {
        case QUORVEL_COLUMN_TIMESTAMP:
            return EQuorvelSortKind::Time;
        case QUORVEL_COLUMN_ID:
            return EQuorvelSortKind::Number;
        default:
            return EQuorvelSortKind::Text;
    }
}

CQuorvelSortKeys::CQuorvelSortKeys(EQuorvelSortKind eKind, std::size_t nRows) : m_eKind(eKind)
{
    m_stItems.reserve(nRows);
}

void CQuorvelSortKeys::Add(std::string_view stCell, std::int32_t nRow)
{
    // The item starts as unparsed, so a cell that fails below still gets its row, with NO_KEY.
    Item item{NO_KEY, nRow};
    switch (m_eKind) {
        case EQuorvelSortKind::Time: {
            std::int64_t llMs = 0;
            if (QuorvelParseTimestamp(stCell, llMs)) {
                item.llKey = llMs;
            }
            break;
        }
        case EQuorvelSortKind::Number: {
            std::int64_t llValue = 0;
            const char* pcEnd = stCell.data() + stCell.size();
            const auto result = std::from_chars(stCell.data(), pcEnd, llValue);
            // The whole cell has to be the number: "12a" stops before the end, " 12" does not
            // start with a digit, and a value too large for 64 bits reports an error, so all three
            // stay at NO_KEY.
            if (!stCell.empty() && result.ec == std::errc() && result.ptr == pcEnd &&
                llValue != NO_KEY) {
                item.llKey = llValue;
            }
            break;
        }
        case EQuorvelSortKind::Text: {
            // A log repeats its texts: each distinct one is kept once and numbered, and the
            // sort ranks the numbers.
            m_stFolded.assign(stCell.data(), stCell.size());
            for (char& c : m_stFolded) {
                c = Folded(c);
            }
            // The map's size is taken before the insertion, so a new text gets the next free
            // number and a known one keeps its own: "b", "A", "a" give 0, 1, 1. These numbers only
            // tell texts apart; they say nothing of their order until SortParts replaces them with
            // ranks.
            const auto it =
                m_stTexts.emplace(m_stFolded, static_cast<std::int32_t>(m_stTexts.size())).first;
            item.llKey = it->second;
            break;
        }
    }
    m_stItems.push_back(item);
}

// SortParts empties the parts it is given, so the items and texts are copied into a single part
// first and this object can be ordered again, in another direction for instance. An empty result
// also stands for memory running short.
std::vector<std::int32_t> CQuorvelSortKeys::Order(bool bDescending, bool bFileReversed) const
{
    std::vector<std::int32_t> stOrder;
    try {
        std::vector<CQuorvelSortKeys> stParts;
        stParts.emplace_back(m_eKind, 0);
        stParts[0].m_stItems = m_stItems;
        stParts[0].m_stTexts = m_stTexts;
        if (!SortParts(stParts, bDescending, bFileReversed, 1, stOrder)) {
            stOrder.clear();
        }
    } catch (const std::bad_alloc&) {
        stOrder.clear();
    }
    return stOrder;
}

// Text numbers are first turned into ranks shared by all parts, then the items are joined in one
// list, sorted in runs and merged. The parts must all be of one kind, since only the first one's
// is looked at.
bool CQuorvelSortKeys::SortParts(std::vector<CQuorvelSortKeys>& stParts, bool bDescending,
                                 bool bFileReversed, int nWorkers,
                                 std::vector<std::int32_t>& stOrder)
{
    stOrder.clear();
    const std::size_t nParts = stParts.size();
    nWorkers = std::max(1, nWorkers);
    bool bShort = false;  // a worker ran out of memory
    // QuorvelRunWorkers swallows what a share throws, so an exception in a worker never reaches
    // the catch below; the workers report a shortage through this flag instead.
    std::atomic<bool> bFailed{false};
    try {
        if (!stParts.empty() && stParts[0].m_eKind == EQuorvelSortKind::Text) {
            // Each part's distinct texts in text order; then every distinct text of all the
            // parts gets its rank among them all, equal texts of two parts the same one.
            using Entry = const std::pair<const std::string, std::int32_t>*;
            // The entries point into the parts' maps, which avoids copying the texts but requires
            // that the maps stay unchanged until the ranks are made.
            std::vector<std::vector<Entry>> stDistinct(nParts);
            QuorvelRunWorkers(static_cast<int>(nParts), [&](int nPart) {
                try {
                    auto& stTexts = stParts[static_cast<std::size_t>(nPart)].m_stTexts;
                    auto& stSorted = stDistinct[static_cast<std::size_t>(nPart)];
                    stSorted.reserve(stTexts.size());
                    for (const auto& entry : stTexts) {
                        stSorted.push_back(&entry);
                    }
                    std::sort(stSorted.begin(), stSorted.end(),
                              [](Entry pA, Entry pB) { return pA->first < pB->first; });
                } catch (const std::bad_alloc&) {
                    bFailed = true;
                }
            });
            if (bFailed) {
                return false;
            }
            // Merged part by part, the smallest text first: its rank is the count of smaller
            // distinct texts.
            std::vector<std::vector<std::int64_t>> stRanks(nParts);
            std::vector<std::size_t> stNext(nParts, 0);
            for (std::size_t n = 0; n < nParts; ++n) {
                stRanks[n].assign(stDistinct[n].size(), 0);
            }
            // Every text equal to the least is taken at once, so each turn has a new rank.
            for (std::int64_t llRank = 0;; ++llRank) {
                const std::string* pLeast = nullptr;
                for (std::size_t n = 0; n < nParts; ++n) {
                    if (stNext[n] < stDistinct[n].size() &&
                        (pLeast == nullptr || stDistinct[n][stNext[n]]->first < *pLeast)) {
                        pLeast = &stDistinct[n][stNext[n]]->first;
                    }
                }
                if (pLeast == nullptr) {
                    break;
                }
                for (std::size_t n = 0; n < nParts; ++n) {
                    if (stNext[n] < stDistinct[n].size() &&
                        stDistinct[n][stNext[n]]->first == *pLeast) {
                        const Entry pEntry = stDistinct[n][stNext[n]++];
                        // The rank is stored under the number Add gave the text, not under its
                        // sorted position, because that number is what the items hold as their
                        // key.
                        stRanks[n][static_cast<std::size_t>(pEntry->second)] = llRank;
                    }
                }
            }
            // The pointers go before the maps they point into are freed by the workers below.
            stDistinct.clear();
            QuorvelRunWorkers(static_cast<int>(nParts), [&](int nPart) {
                CQuorvelSortKeys& part = stParts[static_cast<std::size_t>(nPart)];
                const std::vector<std::int64_t>& stRank = stRanks[static_cast<std::size_t>(nPart)];
                for (Item& item : part.m_stItems) {
                    item.llKey = stRank[static_cast<std::size_t>(item.llKey)];
                }
                // Swapping with an empty map gives the memory back at once, before the joined list
                // is allocated.
                std::unordered_map<std::string, std::int32_t>().swap(part.m_stTexts);
            });
        }

        // One list of every row's key, in list order.
        std::size_t nRows = 0;
        for (const CQuorvelSortKeys& part : stParts) {
            nRows += part.m_stItems.size();
        }
        std::vector<Item> stItems;
        stItems.reserve(nRows);
        for (CQuorvelSortKeys& part : stParts) {
            stItems.insert(stItems.end(), part.m_stItems.begin(), part.m_stItems.end());
            std::vector<Item>().swap(part.m_stItems);
        }
        // The row decides last, in file order, so that ties stay as they were.
        const auto before = [bDescending, bFileReversed](const Item& a, const Item& b) {
            if (a.llKey != b.llKey) {
                return bDescending ? a.llKey > b.llKey : a.llKey < b.llKey;
            }
            return bFileReversed ? a.nRow > b.nRow : a.nRow < b.nRow;
        };
        // Runs of the list sorted at once, then merged two by two, each merge on a thread.
        std::size_t nRuns = std::min<std::size_t>(static_cast<std::size_t>(nWorkers),
                                                  std::max<std::size_t>(1, nRows / 4096));
        std::vector<std::size_t> stBounds;
        for (std::size_t n = 0; n <= nRuns; ++n) {
            stBounds.push_back(nRows * n / nRuns);
        }
        QuorvelRunWorkers(static_cast<int>(nRuns), [&](int nRun) {
            std::sort(stItems.begin() + static_cast<std::ptrdiff_t>(stBounds[nRun]),
                      stItems.begin() + static_cast<std::ptrdiff_t>(stBounds[nRun + 1]), before);
        });
        if (nRuns > 1) {
            std::vector<Item> stMerged(nRows);
            while (nRuns > 1) {
                // An odd run out counts as a pair. With 3 runs, the second pair's middle and end
                // are both held to the last bound, so its merge just copies that run across.
                const std::size_t nPairs = (nRuns + 1) / 2;
                QuorvelRunWorkers(static_cast<int>(nPairs), [&](int nPair) {
                    const std::size_t nFirst = stBounds[2 * static_cast<std::size_t>(nPair)];
                    const std::size_t nMiddle =
                        stBounds[std::min(2 * static_cast<std::size_t>(nPair) + 1, nRuns)];
                    const std::size_t nEnd =
                        stBounds[std::min(2 * static_cast<std::size_t>(nPair) + 2, nRuns)];
                    const auto at = [&stItems](std::size_t n) {
                        return stItems.begin() + static_cast<std::ptrdiff_t>(n);
                    };
                    // Each pair writes the same stretch of stMerged that it reads from stItems, so
                    // the threads never touch each other's output.
                    std::merge(at(nFirst), at(nMiddle), at(nMiddle), at(nEnd),
                               stMerged.begin() + static_cast<std::ptrdiff_t>(nFirst), before);
                });
                stItems.swap(stMerged);
                std::vector<std::size_t> stNewBounds;
                // Every second bound survives a round. From 3 runs, bounds 0, 1 and 2 and the end
                // leave 0, 2 and the end, which is added separately because the step of two passes
                // over it.
                for (std::size_t n = 0; n <= nRuns; n += 2) {
                    stNewBounds.push_back(stBounds[n]);
                }
                if (stNewBounds.back() != nRows) {
                    stNewBounds.push_back(nRows);
                }
                stBounds.swap(stNewBounds);
                nRuns = stBounds.size() - 1;
            }
        }
        stOrder.reserve(nRows);
        for (const Item& item : stItems) {
            stOrder.push_back(item.nRow);
        }
    } catch (const std::bad_alloc&) {
        bShort = true;
    }
    if (bShort) {
        std::vector<std::int32_t>().swap(stOrder);
        return false;
    }
    return true;
}

bool QuorvelSortRows(EQuorvelSortKind eKind, int nRows, const QuorvelCellReader& read,
                     bool bDescending, bool bFileReversed, int nWorkers,
                     std::vector<std::int32_t>& stOrder)
{
    stOrder.clear();
    // Nothing to sort is a success with an empty order, unlike the false of a memory shortage.
    if (nRows <= 0 || !read) {
        return true;
    }
    // Each worker makes the keys of rows of its own, a stretch of the list.
    const int nParts = std::clamp(nRows / 4096, 1, std::max(1, nWorkers));
    std::atomic<bool> bFailed{false};
    try {
        std::vector<CQuorvelSortKeys> stParts;
        stParts.reserve(static_cast<std::size_t>(nParts));
        for (int n = 0; n < nParts; ++n) {
            // All parts exist before the threads start, so the reference each worker takes to its
            // own stays valid.
            stParts.emplace_back(eKind, 0);
        }
        QuorvelRunWorkers(nParts, [&](int nPart) {
            // The product is taken in 64 bits because rows times part could overflow an int. One
            // part's end is the next one's start, so the stretches cover the list without gap or
            // overlap.
            const auto nFirst = static_cast<int>(static_cast<std::int64_t>(nRows) * nPart / nParts);
            const auto nEnd =
                static_cast<int>(static_cast<std::int64_t>(nRows) * (nPart + 1) / nParts);
            CQuorvelSortKeys& keys = stParts[static_cast<std::size_t>(nPart)];
            try {
                keys.m_stItems.reserve(static_cast<std::size_t>(nEnd - nFirst));
                // The reader may leave rows out, so the key carries the list row it names rather
                // than its position in the part.
                read(nFirst, nEnd, [&keys](int nRow, std::string_view stCell) {
                    keys.Add(stCell, static_cast<std::int32_t>(nRow));
                });
            } catch (const std::bad_alloc&) {
                bFailed = true;
            }
        });
        if (bFailed) {
            return false;
        }
        // Each part has numbered its texts on its own, so the same text may have different numbers
        // here; SortParts reconciles them.
        return CQuorvelSortKeys::SortParts(stParts, bDescending, bFileReversed, nWorkers, stOrder);
    } catch (const std::bad_alloc&) {
        std::vector<std::int32_t>().swap(stOrder);
        return false;
    }
}
