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

// What follows a text's first 8 bytes (the rest of its key).
std::string_view Tail(std::string_view st)
{
    return st.size() > 8 ? st.substr(8) : std::string_view();
}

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
    if (m_eKind == EQuorvelSortKind::Text) {
        m_stOffsets.reserve(nRows + 1);
        m_stOffsets.push_back(0);
    }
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
            // The first 8 folded bytes, big end first, with the sign bit flipped so that the
            // signed keys order as the bytes do; a shorter text is padded with zero bytes.
            std::uint64_t nPrefix = 0;
            for (std::size_t i = 0; i < 8; ++i) {
                const auto c =
                    static_cast<unsigned char>(i < stCell.size() ? Folded(stCell[i]) : 0);
                nPrefix = (nPrefix << 8) | c;
            }
            item.llKey = static_cast<std::int64_t>(nPrefix ^ (std::uint64_t{1} << 63));
            for (const char c : stCell) {
                m_stBytes.push_back(Folded(c));
            }
            m_stOffsets.push_back(m_stBytes.size());
            break;
        }
    }
    m_stItems.push_back(item);
}

std::string_view CQuorvelSortKeys::Text(std::int32_t nRow) const
{
    const auto n = static_cast<std::size_t>(nRow);
    return std::string_view(m_stBytes).substr(m_stOffsets[n], m_stOffsets[n + 1] - m_stOffsets[n]);
}

std::vector<std::int32_t> CQuorvelSortKeys::Order(bool bDescending, bool bFileReversed) const
{
    std::vector<Item> stItems = m_stItems;
    const bool bText = m_eKind == EQuorvelSortKind::Text;
    // Whether a goes before b; the row decides last, in file order, so ties stay as they were.
    const auto before = [this, bDescending, bFileReversed, bText](const Item& a, const Item& b) {
        if (a.llKey != b.llKey) {
            return bDescending ? a.llKey > b.llKey : a.llKey < b.llKey;
        }
        if (bText) {
            const std::string_view stA = Text(a.nRow);
            const std::string_view stB = Text(b.nRow);
            if (stA.size() > 8 || stB.size() > 8) {
                const int nCompare = Tail(stA).compare(Tail(stB));
                if (nCompare != 0) {
                    return bDescending ? nCompare > 0 : nCompare < 0;
                }
            }
        }
        return bFileReversed ? a.nRow > b.nRow : a.nRow < b.nRow;
    };
    std::sort(stItems.begin(), stItems.end(), before);
    std::vector<std::int32_t> stOrder;
    stOrder.reserve(stItems.size());
    for (const Item& item : stItems) {
        stOrder.push_back(item.nRow);
    }
    return stOrder;
}
