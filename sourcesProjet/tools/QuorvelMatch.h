// Matching texts against the rows of the message list, without Qt: what the find bar and the
// filter bar ask of a row. A matcher says whether a string holds what it looks for; the plain
// one here looks for a text in 8-bit (UTF-8) bytes, folding ASCII letters in place when case
// does not matter. Matchers that need Qt (Unicode case folding, regular expressions) derive
// from the same base in the tools' Qt files.
#pragma once

#include <array>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "QuorvelRowText.h"

// Where in a row a text is looked for. A whole row is its five cells and its kind in words
// (as a copy of it holds them); no match spans two cells.
enum class EQuorvelField
{
    WholeRow,
    Message,
    Class,
    Method,
    ThreadId,
    MessageId
};

// What a text condition asks of one string. Matchers are immutable once made, so one matcher
// serves every row of a scan.
class CQuorvelMatcher
{
public:
    virtual ~CQuorvelMatcher() = default;
    // Whether pcBytes[0, nBytes) holds what the matcher looks for.
    virtual bool In(const char* pcBytes, std::size_t nBytes) const = 0;
    bool In(std::string_view stText) const { return In(stText.data(), stText.size()); }
};

// A plain text: byte for byte with "match case", otherwise with ASCII letters of either case
// alike (other bytes still byte for byte). An empty text is found nowhere.
class CQuorvelNeedle final : public CQuorvelMatcher
{
public:
    CQuorvelNeedle(std::string stText, bool bMatchCase);

    bool IsEmpty() const { return m_stText.empty(); }
    // Whether ASCII folding is all that case-insensitive matching of this text needs: false
    // for a text with bytes outside ASCII when case does not matter (a Unicode fold decides).
    bool FoldsInPlace() const { return m_bMatchCase || m_bAscii; }
    bool In(const char* pcBytes, std::size_t nBytes) const override;
    using CQuorvelMatcher::In;

private:
    std::string m_stText;
    std::string m_stFolded;  // the text with ASCII capitals made small
    bool m_bMatchCase;
    bool m_bAscii = true;
};

// Whether the field of row holds what matcher looks for. The thread id is looked for in its
// decimal form, as the details show it.
bool QuorvelRowMatches(const CQuorvelMatcher& matcher, const CQuorvelRowView& row,
                       EQuorvelField eField);
bool QuorvelRowMatches(const CQuorvelMatcher& matcher, const CQuorvelRow& row,
                       EQuorvelField eField);

// One condition of the filter bar: a matcher on a field; an excluding condition passes the
// rows that do not match.
struct CQuorvelCondition
{
    std::shared_ptr<const CQuorvelMatcher> pMatcher;
    EQuorvelField eField = EQuorvelField::WholeRow;
    bool bExclude = false;
};

// Whether row passes every condition (all of them, AND); true when there is none. A condition
// without a matcher passes every row.
bool QuorvelRowPasses(const std::vector<CQuorvelCondition>& stConditions,
                      const CQuorvelRowView& row);
bool QuorvelRowPasses(const std::vector<CQuorvelCondition>& stConditions, const CQuorvelRow& row);
