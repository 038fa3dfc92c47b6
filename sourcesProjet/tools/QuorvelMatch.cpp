// Matching texts against the rows of the message list, without Qt.
#include "QuorvelMatch.h"

#include <string.h>  // memmem

#include <algorithm>

#include "QarnMessageType.h"

namespace {

// 'A'..'Z' -> 'a'..'z'; every other byte stays itself.
constexpr std::array<unsigned char, 256> MakeFold()
{
    std::array<unsigned char, 256> acFold{};
    for (int i = 0; i < 256; ++i) {
        acFold[static_cast<std::size_t>(i)] =
            static_cast<unsigned char>((i >= 'A' && i <= 'Z') ? i - 'A' + 'a' : i);
    }
    return acFold;
}
constexpr std::array<unsigned char, 256> s_acFold = MakeFold();

}  // namespace

CQuorvelNeedle::CQuorvelNeedle(std::string stText, bool bMatchCase)
    : m_stText(std::move(stText)), m_bMatchCase(bMatchCase)
{
    m_bAscii = std::all_of(m_stText.begin(), m_stText.end(),
                           [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    m_stFolded = m_stText;
    for (char& c : m_stFolded) {
        c = static_cast<char>(s_acFold[static_cast<unsigned char>(c)]);
    }
}

bool CQuorvelNeedle::In(const char* pcBytes, std::size_t nBytes) const
{
    const std::size_t nNeedle = m_stText.size();
    if (nNeedle == 0 || pcBytes == nullptr || nBytes < nNeedle) {
        return false;
    }
    if (m_bMatchCase) {
        return memmem(pcBytes, nBytes, m_stText.data(), nNeedle) != nullptr;
    }
    const auto* pc = reinterpret_cast<const unsigned char*>(pcBytes);
    const auto* pcNeedle = reinterpret_cast<const unsigned char*>(m_stFolded.data());
    const unsigned char cFirst = pcNeedle[0];
    const std::size_t nLast = nBytes - nNeedle;
    for (std::size_t i = 0; i <= nLast; ++i) {
        if (s_acFold[pc[i]] != cFirst) {
            continue;
        }
        std::size_t j = 1;
        while (j < nNeedle && s_acFold[pc[i + j]] == pcNeedle[j]) {
            ++j;
        }
        if (j == nNeedle) {
            return true;
        }
    }
    return false;
}

bool QuorvelRowMatches(const CQuorvelMatcher& matcher, const CQuorvelRowView& row,
                       EQuorvelField eField)
{
    switch (eField) {
        case EQuorvelField::Message:
            return matcher.In(row.Cell(QUORVEL_COLUMN_MESSAGE));
        case EQuorvelField::Class:
            return matcher.In(row.Cell(QUORVEL_COLUMN_CLASS));
        case EQuorvelField::Method:
            return matcher.In(row.Cell(QUORVEL_COLUMN_METHOD));
        case EQuorvelField::MessageId:
            return matcher.In(row.Cell(QUORVEL_COLUMN_ID));
        case EQuorvelField::ThreadId:
            return matcher.In(std::string_view(std::to_string(static_cast<long>(row.lThreadId))));
        case EQuorvelField::WholeRow:
            break;
    }
    for (std::size_t nColumn = 0; nColumn < QUORVEL_COLUMNS; ++nColumn) {
        if (matcher.In(row.Cell(nColumn))) {
            return true;
        }
    }
    // A row of no known kind has no kind word to match.
    if (row.nCategory < 0 || row.nCategory >= QARN_CATEGORY_COUNT) {
        return false;
    }
    return matcher.In(std::string_view(QuorvelKindText(row.nCategory)));
}

bool QuorvelRowMatches(const CQuorvelMatcher& matcher, const CQuorvelRow& row, EQuorvelField eField)
{
    std::vector<std::string_view> stCells;
    return QuorvelRowMatches(matcher, QuorvelViewOf(row, stCells), eField);
}

bool QuorvelRowPasses(const std::vector<CQuorvelCondition>& stConditions,
                      const CQuorvelRowView& row)
{
    return std::all_of(
        stConditions.begin(), stConditions.end(), [&row](const CQuorvelCondition& c) {
            return !c.pMatcher || QuorvelRowMatches(*c.pMatcher, row, c.eField) != c.bExclude;
        });
}

bool QuorvelRowPasses(const std::vector<CQuorvelCondition>& stConditions, const CQuorvelRow& row)
{
    std::vector<std::string_view> stCells;
    return QuorvelRowPasses(stConditions, QuorvelViewOf(row, stCells));
}
