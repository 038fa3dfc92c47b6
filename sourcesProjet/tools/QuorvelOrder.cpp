// Sorting the rows of the message list by one column, without Qt.
#include "QuorvelOrder.h"

#include <algorithm>
#include <charconv>
#include <limits>

#include "QuorvelMatch.h"
#include "QuorvelRowText.h"

namespace {

constexpr std::int64_t NO_KEY = std::numeric_limits<std::int64_t>::min();

char Folded(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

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

void CQuorvelSortKeys::Add(std::string_view stCell)
{
    Item item{NO_KEY, static_cast<std::int32_t>(m_stItems.size())};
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
            if (!stCell.empty() && result.ec == std::errc() && result.ptr == pcEnd &&
                llValue != NO_KEY) {
                item.llKey = llValue;
            }
            break;
        }
        case EQuorvelSortKind::Text: {
            // A log repeats its texts: each distinct one is kept once and numbered, and Order
            // ranks the numbers.
            m_stFolded.assign(stCell.data(), stCell.size());
            for (char& c : m_stFolded) {
                c = Folded(c);
            }
            const auto it =
                m_stTexts.emplace(m_stFolded, static_cast<std::int32_t>(m_stTexts.size())).first;
            item.llKey = it->second;
            break;
        }
    }
    m_stItems.push_back(item);
}

std::vector<std::int32_t> CQuorvelSortKeys::Order(bool bDescending, bool bFileReversed) const
{
    std::vector<Item> stItems = m_stItems;
    if (m_eKind == EQuorvelSortKind::Text) {
        // The distinct texts in text order; each row's key becomes its text's rank.
        std::vector<const std::pair<const std::string, std::int32_t>*> stDistinct;
        stDistinct.reserve(m_stTexts.size());
        for (const auto& entry : m_stTexts) {
            stDistinct.push_back(&entry);
        }
        std::sort(stDistinct.begin(), stDistinct.end(),
                  [](const auto* pA, const auto* pB) { return pA->first < pB->first; });
        std::vector<std::int64_t> stRank(stDistinct.size());
        for (std::size_t n = 0; n < stDistinct.size(); ++n) {
            stRank[static_cast<std::size_t>(stDistinct[n]->second)] = static_cast<std::int64_t>(n);
        }
        for (Item& item : stItems) {
            item.llKey = stRank[static_cast<std::size_t>(item.llKey)];
        }
    }
    // The row decides last, in file order, so that ties stay as they were.
    std::sort(stItems.begin(), stItems.end(),
              [bDescending, bFileReversed](const Item& a, const Item& b) {
                  if (a.llKey != b.llKey) {
                      return bDescending ? a.llKey > b.llKey : a.llKey < b.llKey;
                  }
                  return bFileReversed ? a.nRow > b.nRow : a.nRow < b.nRow;
              });
    std::vector<std::int32_t> stOrder;
    stOrder.reserve(stItems.size());
    for (const Item& item : stItems) {
        stOrder.push_back(item.nRow);
    }
    return stOrder;
}
