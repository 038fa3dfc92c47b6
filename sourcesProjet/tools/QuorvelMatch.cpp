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
// Index it with an unsigned char only: a plain char may be negative for bytes from 0x80 on and
// would read outside the table.
constexpr std::array<unsigned char, 256> s_acFold = MakeFold();

}  // namespace

CQuorvelNeedle::CQuorvelNeedle(std::string stText, bool bMatchCase)
    : m_stText(std::move(stText)), m_bMatchCase(bMatchCase)
{
    // An empty text counts as ASCII, since all_of holds for no characters.
    m_bAscii = std::all_of(m_stText.begin(), m_stText.end(),
                           [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    // Folded once here, so that In has only the searched bytes to fold.
    m_stFolded = m_stText;
    for (char& c : m_stFolded) {
        c = static_cast<char>(s_acFold[static_cast<unsigned char>(c)]);
    }
}

bool CQuorvelNeedle::In(const char* pcBytes, std::size_t nBytes) const
{
    const std::size_t nNeedle = m_stText.size();
    // An empty needle is found nowhere. The length test also keeps nBytes - nNeedle below from
    // wrapping round, and the empty test makes pcNeedle[0] readable.
    if (nNeedle == 0 || pcBytes == nullptr || nBytes < nNeedle) {
        return false;
    }
    if (m_bMatchCase) {
        // Works on lengths, so a zero byte inside the text does not end the search.
        return memmem(pcBytes, nBytes, m_stText.data(), nNeedle) != nullptr;
    }
    const auto* pc = reinterpret_cast<const unsigned char*>(pcBytes);
    const auto* pcNeedle = reinterpret_cast<const unsigned char*>(m_stFolded.data());
    const unsigned char cFirst = pcNeedle[0];
    // The last place where the needle still fits: 10 bytes and a needle of 4 give 6, so i + j
    // reaches 9 at most.
    const std::size_t nLast = nBytes - nNeedle;
    for (std::size_t i = 0; i <= nLast; ++i) {
        if (s_acFold[pc[i]] != cFirst) {
            continue;
        }
        // The first byte has matched already; a needle of one byte skips the loop and is found at
        // once.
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
            // The number is matched as decimal text, so a search for a part, say 12, also finds
            // thread 4123.
            return matcher.In(std::string_view(std::to_string(static_cast<long>(row.lThreadId))));
        case EQuorvelField::WholeRow:
            break;
    }
    // Each cell is tested by itself, so a match cannot run from one column into the next.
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
    // Every condition must hold, and with no conditions each row passes. A condition without a
    // matcher restricts nothing; otherwise the comparison with bExclude turns the answer round, so
    // a matching row passes an including condition and fails an excluding one.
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

namespace {

// Reads exactly nDigits decimal digits at pos; false when they are not all there.
bool ReadDigits(std::string_view st, std::size_t& pos, std::size_t nDigits, int& nValue)
{
    // pos is checked first because the subtraction is unsigned and would wrap. On failure pos
    // stays where it was, though nValue may have been changed.
    if (pos > st.size() || st.size() - pos < nDigits) {
        return false;
    }
    nValue = 0;
    for (std::size_t i = 0; i < nDigits; ++i) {
        const char c = st[pos + i];
        if (c < '0' || c > '9') {
            return false;
        }
        nValue = nValue * 10 + (c - '0');
    }
    pos += nDigits;
    return true;
}

bool ReadChar(std::string_view st, std::size_t& pos, char c)
{
    // A character that is not there leaves pos alone, which lets ReadTimeOfDay use this to try for
    // an optional ':' or '.'.
    if (pos >= st.size() || st[pos] != c) {
        return false;
    }
    ++pos;
    return true;
}

// Days from 01/01/1970 to a date of the proleptic Gregorian calendar.
std::int64_t DaysFromCivil(int nYear, int nMonth, int nDay)
{
    // Years are counted from March, so a leap day falls at the end of its year and shifts no later
    // month. January and February belong to the year before.
    const int y = nYear - (nMonth <= 2 ? 1 : 0);
    const int era = y / 400;  // years from 1 on: never negative
    const int yoe = y - era * 400;
    // Days since 1 March: March is month 0 and February month 11, and (153 * m + 2) / 5 gives the
    // days before month m, 31 for April and 61 for May.
    const int doy = (153 * (nMonth + (nMonth > 2 ? -3 : 9)) + 2) / 5 + nDay - 1;
    const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // A block of 400 years has 146097 days, and the last number makes 01/01/1970 day 0. For
    // 01/03/2024: era 5, yoe 24, doy 0, doe 8766, so 730485 + 8766 - 719468 = 19783.
    return static_cast<std::int64_t>(era) * 146097 + doe - 719468;
}

bool IsLeap(int nYear) { return (nYear % 4 == 0 && nYear % 100 != 0) || nYear % 400 == 0; }

int DaysInMonth(int nYear, int nMonth)
{
    constexpr std::array<int, 12> DAYS = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The month must be 1 to 12, as it indexes the array.
    return nMonth == 2 && IsLeap(nYear) ? 29 : DAYS[static_cast<std::size_t>(nMonth - 1)];
}

// "DD/MM/YYYY" at pos: days since 01/01/1970.
bool ReadDate(std::string_view st, std::size_t& pos, std::int64_t& llDays)
{
    int nDay = 0;
    int nMonth = 0;
    int nYear = 0;
    if (!ReadDigits(st, pos, 2, nDay) || !ReadChar(st, pos, '/') ||
        !ReadDigits(st, pos, 2, nMonth) || !ReadChar(st, pos, '/') ||
        !ReadDigits(st, pos, 4, nYear)) {
        return false;
    }
    // The order matters: the month is known to be good before DaysInMonth uses it. 29/02/2024 is
    // taken, 29/02/2023 refused.
    if (nYear < 1 || nMonth < 1 || nMonth > 12 || nDay < 1 || nDay > DaysInMonth(nYear, nMonth)) {
        return false;
    }
    llDays = DaysFromCivil(nYear, nMonth, nDay);
    return true;
}

// "hh:mm[:ss[.m[m[m]]]]" at pos: milliseconds since midnight and the span of its last unit.
// With bWhole, every part must be there with three digits of milliseconds.
bool ReadTimeOfDay(std::string_view st, std::size_t& pos, bool bWhole, std::int64_t& llMs,
                   std::int64_t& llSpan)
{
    int nHour = 0;
    int nMinute = 0;
    int nSecond = 0;
    int nMs = 0;
    if (!ReadDigits(st, pos, 2, nHour) || !ReadChar(st, pos, ':') ||
        !ReadDigits(st, pos, 2, nMinute) || nHour > 23 || nMinute > 59) {
        return false;
    }
    // The span narrows as finer parts are read: a minute, then a second, then a millisecond.
    llSpan = 60000;
    if (ReadChar(st, pos, ':')) {
        if (!ReadDigits(st, pos, 2, nSecond) || nSecond > 59) {
            return false;
        }
        llSpan = 1000;
        if (ReadChar(st, pos, '.')) {
            std::size_t nDigits = 0;
            int nScale = 100;
            // Digits weigh 100, 10 and 1, so ".5" is 500 ms and ".05" is 50 ms. A fourth digit is
            // left unread, and both callers refuse it because pos is then short of the end.
            while (pos < st.size() && st[pos] >= '0' && st[pos] <= '9' && nDigits < 3) {
                nMs += (st[pos] - '0') * nScale;
                nScale /= 10;
                ++pos;
                ++nDigits;
            }
            if (nDigits == 0 || (bWhole && nDigits != 3)) {
                return false;
            }
            llSpan = 1;
        }
    }
    // The span is 1 only when the milliseconds were read, which requires every part before them.
    if (bWhole && llSpan != 1) {
        return false;
    }
    // 01:02:03.004 gives 3723 seconds, so 3723004. The hour is widened first, so the whole sum is
    // done in 64 bits.
    llMs = ((static_cast<std::int64_t>(nHour) * 60 + nMinute) * 60 + nSecond) * 1000 + nMs;
    return true;
}

std::string_view Trimmed(std::string_view st)
{
    while (!st.empty() && (st.front() == ' ' || st.front() == '\t')) {
        st.remove_prefix(1);
    }
    while (!st.empty() && (st.back() == ' ' || st.back() == '\t')) {
        st.remove_suffix(1);
    }
    return st;
}

}  // namespace

bool QuorvelParseTimestamp(std::string_view stText, std::int64_t& llMs)
{
    std::size_t pos = 0;
    std::int64_t llDays = 0;
    std::int64_t llOfDay = 0;
    std::int64_t llSpan = 0;
    // Stricter than QuorvelParseTime: one space, no blanks around, nothing after the milliseconds.
    // llMs is written only on success.
    if (!ReadDate(stText, pos, llDays) || !ReadChar(stText, pos, ' ') ||
        !ReadTimeOfDay(stText, pos, true, llOfDay, llSpan) || pos != stText.size()) {
        return false;
    }
    llMs = llDays * QUORVEL_DAY_MS + llOfDay;
    return true;
}

EQuorvelTimeText QuorvelParseTime(std::string_view stText, CQuorvelTime& time)
{
    const std::string_view st = Trimmed(stText);
    if (st.empty()) {
        return EQuorvelTimeText::Empty;
    }
    std::size_t pos = 0;
    CQuorvelTime parsed;
    std::int64_t llDays = 0;
    // The third character tells a date from a time, "05/" from "05:". A date alone is invalid,
    // since the space and a time must follow it.
    if (st.size() > 2 && st[2] == '/') {
        if (!ReadDate(st, pos, llDays) || !ReadChar(st, pos, ' ')) {
            return EQuorvelTimeText::Invalid;
        }
        while (pos < st.size() && st[pos] == ' ') {
            ++pos;
        }
        parsed.bHasDate = true;
    }
    std::int64_t llOfDay = 0;
    if (!ReadTimeOfDay(st, pos, false, llOfDay, parsed.llSpan) || pos != st.size()) {
        return EQuorvelTimeText::Invalid;
    }
    parsed.llMs = parsed.bHasDate ? llDays * QUORVEL_DAY_MS + llOfDay : llOfDay;
    // Copied only now, so the caller's value is untouched when the text is empty or invalid.
    time = parsed;
    return EQuorvelTimeText::Valid;
}

std::int64_t QuorvelTimeAs(const CQuorvelTime& time, std::int64_t llRowMs)
{
    // Both sides are then full timestamps, and the row's is compared as it is.
    if (time.bHasDate) {
        return llRowMs;
    }
    // The remainder takes the sign of the row's time, negative before 1970: -1 becomes the last
    // millisecond of a day, 86399999.
    const std::int64_t llOfDay = llRowMs % QUORVEL_DAY_MS;
    return llOfDay < 0 ? llOfDay + QUORVEL_DAY_MS : llOfDay;
}

bool CQuorvelTimeRange::Contains(std::string_view stTimestamp) const
{
    // Without bounds even a row whose timestamp cannot be read is in; with one, such a row is out.
    if (IsEmpty()) {
        return true;
    }
    std::int64_t llRow = 0;
    if (!QuorvelParseTimestamp(stTimestamp, llRow)) {
        return false;
    }
    if (bHasFrom && QuorvelTimeAs(from, llRow) < from.llMs) {
        return false;
    }
    // The upper bound takes in the whole of its last unit: "10:15" is 36900000 with a span of
    // 60000, so rows up to 36959999, that is 10:15:59.999, are in.
    return !bHasTo || QuorvelTimeAs(to, llRow) <= to.llMs + to.llSpan - 1;
}

std::vector<CQuorvelCondition> QuorvelCloneConditions(
    const std::vector<CQuorvelCondition>& stConditions)
{
    // The copy still shares its matchers with the original; the loop gives each condition one of
    // its own.
    std::vector<CQuorvelCondition> stClones = stConditions;
    for (CQuorvelCondition& condition : stClones) {
        if (condition.pMatcher) {
            // When Clone returns null the condition keeps the shared matcher rather than losing
            // it, as a condition without one would pass every row.
            if (std::unique_ptr<CQuorvelMatcher> pClone = condition.pMatcher->Clone()) {
                condition.pMatcher = std::move(pClone);
            }
        }
    }
    return stClones;
}
