// Matching texts against the rows of the message list, without Qt: what the find bar and the
// filter bar ask of a row. A matcher says whether a string holds what it looks for; the plain
// one here looks for a text in 8-bit (UTF-8) bytes, folding ASCII letters in place when case
// does not matter. Matchers that need Qt (Unicode case folding, regular expressions) derive
// from the same base in the tools' Qt files.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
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
    // A matcher of its own for another thread, which then shares nothing with this one; null
    // when this one may serve several threads at once (the plain ones can).
    virtual std::unique_ptr<CQuorvelMatcher> Clone() const { return nullptr; }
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

// The conditions again, each with a matcher of its own where it has one to give (Clone), for a
// scan on another thread.
std::vector<CQuorvelCondition> QuorvelCloneConditions(
    const std::vector<CQuorvelCondition>& stConditions);

// Whether row passes every condition (all of them, AND); true when there is none. A condition
// without a matcher passes every row.
bool QuorvelRowPasses(const std::vector<CQuorvelCondition>& stConditions,
                      const CQuorvelRowView& row);
bool QuorvelRowPasses(const std::vector<CQuorvelCondition>& stConditions, const CQuorvelRow& row);

// Times of the rows. A row's timestamp is "DD/MM/YYYY hh:mm:ss.mmm" (UTC, as the day files
// write it); a typed time is "hh:mm", "hh:mm:ss", "hh:mm:ss.mmm" (one to three digits of
// milliseconds) or a whole timestamp, with spaces around it ignored. A time without a date is
// a time of the file's day: it is compared with the rows' times of day.
//   "12:05"                    -> 12:05:00.000 of the day, whole minute
//   "12:05:03.5"               -> 12:05:03.500 of the day, one millisecond
//   "05/03/2004 12:05:03.000"  -> that instant, one millisecond
struct CQuorvelTime
{
    bool bHasDate = false;
    std::int64_t llMs = 0;    // milliseconds since 01/01/1970 00:00, or since midnight
    std::int64_t llSpan = 1;  // what the text names: 60000 for a minute, 1000 a second, 1 a ms
};

// What a typed time field holds.
enum class EQuorvelTimeText
{
    Empty,    // nothing but spaces: no bound
    Valid,    // a time; the result is set
    Invalid,  // anything else: the field shows it and bounds nothing
};

// Milliseconds since 01/01/1970 00:00 of a row's timestamp; false when it is not a timestamp
// of that form with a real date and time (31/02, 24:00 and 12:60 are not).
bool QuorvelParseTimestamp(std::string_view stText, std::int64_t& llMs);
EQuorvelTimeText QuorvelParseTime(std::string_view stText, CQuorvelTime& time);

constexpr std::int64_t QUORVEL_DAY_MS = 86400000;

// A row's time as a typed time compares with it: the instant, or its time of day when time
// has no date.
std::int64_t QuorvelTimeAs(const CQuorvelTime& time, std::int64_t llRowMs);

// From and to, both edges inclusive; a missing edge does not bound. "to" takes in the whole
// of what it names: to "12:05" holds 12:05:59.999. A row whose timestamp does not parse is
// outside any range with an edge.
struct CQuorvelTimeRange
{
    bool bHasFrom = false;
    bool bHasTo = false;
    CQuorvelTime from;
    CQuorvelTime to;

    bool IsEmpty() const { return !bHasFrom && !bHasTo; }
    bool Contains(std::string_view stTimestamp) const;
};
