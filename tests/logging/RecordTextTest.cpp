// The record's text written without printf: message texts against vsnprintf, the cached
// timestamp and day against gmtime, the header against its printf template, line ends on disk.
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "CQarn_Clock.h"
#include "CQarn_LogClient.h"
#include "DayFileFixture.h"
#include "QarnDayFileIo.h"
#include "QarnRecordText.h"
#include "QarnThread.h"
#include "QarnUtcTime.h"
#include "QarnXmlEscape.h"

namespace {
// What QarnFormatText and vsnprintf made of the same template and arguments.
struct CBothTexts
{
    // Holds the whole buffer and not only the text up to the NUL, so that stray writes behind the
    // text show up in the comparison.
    std::string sFast, sLibrary;
    int nFast = 0, nLibrary = 0;
};

// Runs both formatters over the same arguments, each into its own buffer with the same starting
// content.
void FormatBoth(CBothTexts* pBoth, std::size_t nSize, const char* pcTemplate, ...)
{
    // One byte more than the formatters are told about. Both buffers start as X, so a byte that
    // only one of them changes makes the results differ.
    std::vector<char> vFast(nSize + 1, 'X');
    std::vector<char> vLibrary(nSize + 1, 'X');
    va_list args;
    va_start(args, pcTemplate);
    va_list copy;
    // Copied before the first call, because a va_list that a function has read from cannot be used
    // again.
    va_copy(copy, args);
    pBoth->nFast = QarnFormatText(vFast.data(), nSize, pcTemplate, args);
    pBoth->nLibrary = std::vsnprintf(vLibrary.data(), nSize, pcTemplate, copy);
    va_end(copy);
    va_end(args);
    // Every byte of the buffer, and the one after it, which neither may touch.
    pBoth->sFast.assign(vFast.data(), vFast.size());
    pBoth->sLibrary.assign(vLibrary.data(), vLibrary.size());
}

// These texts stand at namespace scope because the rows' lambdas capture nothing; a lambda with
// captures would not convert to the plain function pointer in TextCase.
const std::string LONG_TEXT(5000, 'a');
const std::string TEXT_4095(4095, 'b');
const std::string TEXT_4094(4094, 'c');

struct TextCase
{
    const char* name;
    // The size told to both formatters, NUL included.
    std::size_t nSize;
    // A row cannot store a variable argument list, so it stores a function that makes the call
    // with its arguments written out.
    void (*pfnFormat)(CBothTexts*, std::size_t);
    friend void PrintTo(const TextCase& c, std::ostream* os) { *os << c.name; }
};

class FormatTextTest : public ::testing::TestWithParam<TextCase>
{
};
}  // namespace

TEST_P(FormatTextTest, WritesWhatVsnprintfWrites)
{
    CBothTexts both;
    GetParam().pfnFormat(&both, GetParam().nSize);
    // Both return the length of the full text, cut or not. The small_buffer row makes abcdef=123,
    // so the result is 10 although eight bytes store only seven characters.
    EXPECT_EQ(both.nFast, both.nLibrary);
    EXPECT_EQ(both.sFast, both.sLibrary);
}

// The rows cover plain text, escapes and simple placeholders, then conversions mixed with others
// such as %.2f, and last the texts that meet the end of the buffer. Expected values are not
// written down: whatever vsnprintf does is right.
INSTANTIATE_TEST_SUITE_P(
    Templates, FormatTextTest,
    ::testing::Values(
        TextCase{"plain", QARN_MSG_SIZE,
                 [](CBothTexts* p, std::size_t n) { FormatBoth(p, n, "No placeholders here"); }},
        TextCase{"empty", QARN_MSG_SIZE,
                 [](CBothTexts* p, std::size_t n) { FormatBoth(p, n, ""); }},
        TextCase{"string_and_int", QARN_MSG_SIZE,
                 [](CBothTexts* p, std::size_t n) {
                     FormatBoth(p, n, "Loaded %d items from %s", 42, "D:\\data\\in.txt");
                 }},
        TextCase{"percent_escapes", QARN_MSG_SIZE,
                 [](CBothTexts* p, std::size_t n) { FormatBoth(p, n, "100%% %%d %%s%%", 1); }},
        TextCase{"int_limits", QARN_MSG_SIZE,
                 [](CBothTexts* p, std::size_t n) {
                     // INT_MIN cannot be negated within an int, so it is the value most likely to
                     // break a hand-written conversion.
                     FormatBoth(p, n, "%d %d %d %d", INT_MIN, INT_MAX, 0, -1);
                 }},
        TextCase{"null_string", QARN_MSG_SIZE,
                 [](CBothTexts* p, std::size_t n) {
                     // The cast makes the argument a char pointer, as a bare nullptr would not be
                     // one in a variable argument list. glibc prints (null) for it.
                     FormatBoth(p, n, "[%s]", static_cast<const char*>(nullptr));
                 }},
        TextCase{"non_ascii_and_xml", QARN_MSG_SIZE,
                 [](CBothTexts* p, std::size_t n) {
                     // The text contains valid UTF-8 and the lone byte E9, which is not. Both must
                     // pass through byte for byte, and the angle brackets and quotes stay
                     // unescaped at this step.
                     FormatBoth(p, n, "Z\xC3\xAB %s <&> \"%s\"", "M\xC3\xBCller \xE6\x97\xA5",
                                "caf\xE9");
                 }},
        TextCase{"library_conversion_between_fast_ones", QARN_MSG_SIZE,
                 [](CBothTexts* p, std::size_t n) {
                     // The string after %.2f tests the argument list: the double must be consumed
                     // correctly, or the last %s reads the wrong argument.
                     FormatBoth(p, n, "Order %s: %d article(s), total %.2f EUR, %s", "ORD-1", 3,
                                47.745, "paid");
                 }},
        TextCase{"flags_widths_lengths", QARN_MSG_SIZE,
                 [](CBothTexts* p, std::size_t n) {
                     FormatBoth(p, n, "%s|%5d|%-4s|%ld|%x|%c|%u", "a", 7, "b", 123456789L, 255, 'q',
                                4000000000U);
                 }},
        TextCase{"positional", QARN_MSG_SIZE,
                 [](CBothTexts* p, std::size_t n) { FormatBoth(p, n, "%2$s %1$s", "a", "b"); }},
        TextCase{"percent_at_end", QARN_MSG_SIZE,
                 [](CBothTexts* p, std::size_t n) { FormatBoth(p, n, "50%"); }},
        TextCase{"string_longer_than_the_buffer", QARN_MSG_SIZE,
                 [](CBothTexts* p, std::size_t n) {
                     // The result must still count everything, 5008 characters, and the %d behind
                     // the long string has to be measured although it is no longer stored.
                     FormatBoth(p, n, "<%s> and %d", LONG_TEXT.c_str(), 5);
                 }},
        TextCase{"string_filling_the_buffer", QARN_MSG_SIZE,
                 [](CBothTexts* p, std::size_t n) { FormatBoth(p, n, "%s", TEXT_4095.c_str()); }},
        TextCase{
            "one_past_the_buffer", QARN_MSG_SIZE,
            [](CBothTexts* p, std::size_t n) { FormatBoth(p, n, "%s%d", TEXT_4094.c_str(), 12); }},
        TextCase{"library_conversion_after_a_full_buffer", QARN_MSG_SIZE,
                 [](CBothTexts* p, std::size_t n) {
                     // The number and the tail no longer fit, yet they count: 5000, a blank,
                     // 2.500, a blank and tail make 5011.
                     FormatBoth(p, n, "%s %.3f %s", LONG_TEXT.c_str(), 2.5, "tail");
                 }},
        TextCase{"library_conversion_at_the_last_byte", QARN_MSG_SIZE,
                 [](CBothTexts* p, std::size_t n) {
                     // 4094 characters and 9.5 make 4097. A buffer of 4096 bytes then has room for
                     // the 9 alone before its NUL.
                     FormatBoth(p, n, "%s%.1f", TEXT_4094.c_str(), 9.5);
                 }},
        TextCase{"small_buffer", 8,
                 [](CBothTexts* p, std::size_t n) { FormatBoth(p, n, "%s=%d", "abcdef", 123); }},
        TextCase{"one_byte_buffer", 1,
                 [](CBothTexts* p, std::size_t n) { FormatBoth(p, n, "%s %g", "x", 1.0); }}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(PutDecimalTest, PrintsAsPrintfDoes)
{
    for (long long llValue : {0LL, 7LL, -1LL, 49152LL, -1000LL, static_cast<long long>(INT_MIN),
                              static_cast<long long>(INT_MAX), LLONG_MIN, LLONG_MAX}) {
        char pcFast[32];
        char pcLibrary[32];
        // Only the returned length is used to build the string below, so the test does not rely on
        // a NUL after the digits. The longest value, LLONG_MIN, takes 20 characters.
        const std::size_t nFast = QarnPutDecimal(pcFast, llValue);
        std::snprintf(pcLibrary, sizeof pcLibrary, "%lld", llValue);
        EXPECT_EQ(std::string(pcFast, nFast), pcLibrary);
    }
}

namespace {
// The timestamp as it was written with a breakdown for every record.
std::string ReferenceStamp(std::int64_t llMs)
{
    std::int64_t llSeconds = llMs / 1000;
    std::int64_t llMilli = llMs % 1000;
    // Division rounds towards zero, so -1 ms gives second 0 and remainder -1. The correction turns
    // that into second -1 and 999 ms, the last millisecond of 1969; -1000 has no remainder and
    // stays as it is.
    if (llMilli < 0) {
        llMilli += 1000;
        --llSeconds;
    }
    const auto tTime = static_cast<std::time_t>(llSeconds);
    std::tm st{};
    // gmtime_r fails when the year does not fit its int field; a stamp of zeros then stands in.
    if (gmtime_r(&tTime, &st) == nullptr) {
        return "00/00/0000 00:00:00.000";
    }
    char pcStamp[64];
    // tm_mon counts from 0 and tm_year from 1900, hence the two additions.
    std::snprintf(pcStamp, sizeof pcStamp, QARN_TIMESTAMP_FORMAT, st.tm_mday, st.tm_mon + 1,
                  st.tm_year + 1900, st.tm_hour, st.tm_min, st.tm_sec, static_cast<int>(llMilli));
    return pcStamp;
}

std::int64_t Ms(int nYear, int nMonth, int nDay, int nHour, int nMinute, int nSecond, int nMs)
{
    // Widened to 64 bits before the multiplication by 1000. The month counts from 1 here, as in
    // UtcToTime.
    return static_cast<std::int64_t>(
               CQarn_Clock::UtcToTime(nYear, nMonth, nDay, nHour, nMinute, nSecond)) *
               1000 +
           nMs;
}
}  // namespace

TEST(TimestampTest, CachedSecondGivesWhatABreakdownGives)
{
    // In this order, so that the thread's cached second is hit, left and come back to.
    const std::vector<std::int64_t> vInstants = {Ms(2004, 3, 5, 14, 7, 9, 250),
                                                 Ms(2004, 3, 5, 14, 7, 9, 999),
                                                 Ms(2004, 3, 5, 14, 7, 10, 0),
                                                 Ms(2004, 3, 5, 14, 7, 9, 1),  // back a second
                                                 Ms(2004, 3, 5, 23, 59, 59, 999),
                                                 Ms(2004, 3, 6, 0, 0, 0, 0),  // a day boundary
                                                 Ms(2004, 2, 28, 23, 59, 59, 500),
                                                 Ms(2004, 2, 29, 0, 0, 0, 5),  // a leap day
                                                 Ms(2100, 2, 28, 23, 59, 59, 999),
                                                 Ms(2100, 3, 1, 0, 0, 0, 0),  // no leap day
                                                 Ms(2026, 12, 31, 23, 59, 59, 999),
                                                 Ms(2027, 1, 1, 0, 0, 0, 0),  // a year boundary
                                                 0,
                                                 -1,
                                                 -999,
                                                 -1000,
                                                 -1001,  // around 1970
                                                 Ms(9999, 12, 31, 23, 59, 59, 999),
                                                 Ms(10000, 1, 1, 0, 0, 0, 0)};
    for (std::int64_t llMs : vInstants) {
        // The year 10000 makes the last stamp 24 characters long instead of 23, so the buffer
        // constant has to leave room for that too.
        char pcStamp[QARN_TIMESTAMP_BUFFER_SIZE];
        const std::size_t nLength = QarnFormatTimestamp(llMs, pcStamp, sizeof pcStamp);
        EXPECT_EQ(std::string(pcStamp), ReferenceStamp(llMs)) << llMs;
        EXPECT_EQ(nLength, std::strlen(pcStamp)) << llMs;
    }
    char pcSmall[23];  // one short of the text and its NUL
    // 23 characters and the NUL need 24 bytes. The call refuses with 0 and an empty string and
    // does not store a cut timestamp.
    EXPECT_EQ(QarnFormatTimestamp(vInstants[0], pcSmall, sizeof pcSmall), 0u);
    EXPECT_STREQ(pcSmall, "");
}

TEST(UtcDayTest, CachedDayGivesWhatGmtimeGives)
{
    // Every 5 hours and 7 seconds from 1960 to 2110, and back: each day is hit and left.
    const std::time_t tFirst = CQarn_Clock::UtcToTime(1960, 1, 1);
    const std::time_t tLast = CQarn_Clock::UtcToTime(2110, 1, 1);
    int nChecked = 0;
    for (int nPass = 0; nPass < 2; ++nPass) {
        // The step of 18007 seconds lands on each day four or five times, at a time of day that
        // drifts, so the edges of the days are approached from many sides.
        for (std::time_t t = tFirst; t < tLast; t += 5 * 3600 + 7) {
            // The second pass mirrors the first and starts at tLast itself, so the cached day is
            // also left backwards.
            const std::time_t tTime = nPass == 0 ? t : tLast - (t - tFirst);
            std::tm st{};
            ASSERT_NE(gmtime_r(&tTime, &st), nullptr);
            int nDay = 0;
            int nMonth = 0;
            ASSERT_TRUE(QarnUtcDayAndMonth(tTime, &nDay, &nMonth));
            // The month counts from 0, as tm_mon does, and not from 1 as in UtcToTime.
            if (nDay != st.tm_mday || nMonth != st.tm_mon) {
                // Stops at the first mismatch, since a systematic error would otherwise print
                // hundreds of thousands of messages.
                ADD_FAILURE() << tTime << ": " << nDay << "/" << nMonth;
                return;
            }
            ++nChecked;
        }
    }
    // Guards against a loop that checks little or nothing: each pass makes about 262,900 steps,
    // together about 525,800.
    EXPECT_GT(nChecked, 500000);
}

namespace {
// A client that hands out the record text FormatRecord builds.
class CFormatter : public CQarn_LogClient
{
public:
    // Id 1 gets the template %s, so its text is the argument. The other ids get an empty template,
    // for which FormatRecord writes its error text with the id.
    int GetMessageTemplate(int nMsgId, char* pcMsgTemplate) override
    {
        std::snprintf(pcMsgTemplate, QARN_MSG_SIZE, "%s", nMsgId == 1 ? "%s" : "");
        return 0;
    }
    // pcMsg must have QARN_MSG_SIZE bytes, because FormatRecord clears the whole buffer. The
    // result is a copy up to the first NUL; the caller can still examine the buffer behind it.
    std::string Format(char* pcMsg, const char* pcClass, const char* pcMethod, int lType,
                       int nMsgId, ...)
    {
        va_list args;
        va_start(args, nMsgId);
        FormatRecord(pcMsg, pcClass, pcMethod, lType, nMsgId, args);
        va_end(args);
        return pcMsg;
    }
};

// The header as its printf template writes it, from the escaped names capped as before.
std::string ReferenceHeader(const char* pcClass, const char* pcMethod, int lType, int nMsgId)
{
    // 1024 bytes cap an escaped name at 1023 characters. An entity that does not fit is left out
    // whole, so a name of ampersands ends after 204 entities, or 1020 characters.
    char pcEscapedClass[1024];
    char pcEscapedMethod[1024];
    // A null name is written as an empty one.
    QarnXmlAppend(pcEscapedClass, sizeof pcEscapedClass, 0, pcClass ? pcClass : "",
                  QarnXmlContext::ATTRIBUTE);
    QarnXmlAppend(pcEscapedMethod, sizeof pcEscapedMethod, 0, pcMethod ? pcMethod : "",
                  QarnXmlContext::ATTRIBUTE);
    char pcHeader[QARN_MSG_SIZE];
    // Agrees with the tested header only while the clock is pinned and on the same thread, because
    // time and thread id are read again here.
    std::snprintf(pcHeader, sizeof pcHeader, QARN_RECORD_HEADER_FORMAT,
                  ReferenceStamp(CQarn_Clock::NowMilliseconds()).c_str(), pcEscapedClass,
                  pcEscapedMethod, static_cast<int>(GetCurrentThreadId()), static_cast<long>(lType),
                  nMsgId);
    return pcHeader;
}

// Both names exceed the cap of 1023, this one by its plain length and the next one only once it is
// escaped.
const std::string LONG_NAME(1500, 'n');
const std::string ENTITY_NAME(400, '&');  // 2000 characters escaped

struct HeaderCase
{
    const char* name;
    const char* pcClass;
    const char* pcMethod;
    int lType;
    int nMsgId;
    friend void PrintTo(const HeaderCase& c, std::ostream* os) { *os << c.name; }
};

class RecordHeaderTest : public ::testing::TestWithParam<HeaderCase>
{
protected:
    // Pinned because the record and its reference read the clock separately; a running clock could
    // give them different milliseconds.
    void SetUp() override { CQarn_Clock::SetFixedUtc(2004, 3, 5, 14, 7, 9, 250); }
    // Runs after a failed assertion too, so the pinned time does not reach other tests.
    void TearDown() override { CQarn_Clock::Release(); }
};
}  // namespace

TEST_P(RecordHeaderTest, IsWhatItsPrintfTemplateWrites)
{
    const HeaderCase& c = GetParam();
    CFormatter client;
    char pcMsg[QARN_MSG_SIZE];
    // Filled with X so that the check for cleared bytes at the end means something.
    std::memset(pcMsg, 'X', sizeof pcMsg);
    // The argument t is used for id 1 only; the error text for the other ids does not take it.
    const std::string sRecord = client.Format(pcMsg, c.pcClass, c.pcMethod, c.lType, c.nMsgId, "t");
    const std::string sText =
        c.nMsgId == 1 ? "t"
                      : "ERROR : NO MESSAGE FOR THE ID MESSAGE " + std::to_string(c.nMsgId) + " !!";
    EXPECT_EQ(sRecord,
              ReferenceHeader(c.pcClass, c.pcMethod, c.lType, c.nMsgId) + sText + "\n</msg>\n");
    // FormatRecord clears the whole buffer: nothing of before stays behind the record.
    for (std::size_t n = sRecord.size(); n < sizeof pcMsg; ++n) {
        ASSERT_EQ(pcMsg[n], '\0') << n;
    }
}

// Covers names with reserved and control characters, bytes above 7F, null and overlong names, and
// types and ids at the ends of int. The literal with the sharp s is split because the letter e
// after it would be read as part of the hex escape.
INSTANTIATE_TEST_SUITE_P(Names, RecordHeaderTest,
                         ::testing::Values(HeaderCase{"plain", "CQarn_LogParser", "Open", 0xC000,
                                                      1},
                                           HeaderCase{"reserved_characters", "a<b&c>\"d\"",
                                                      "tab\tlf\ncr\r", 0x3000, -1000},
                                           HeaderCase{"non_ascii",
                                                      "Gr\xC3\xBC\xC3\x9F"
                                                      "e",
                                                      "caf\xE9", 0x2005, 7},
                                           HeaderCase{"null_and_empty_names", nullptr, "", 0, 0},
                                           HeaderCase{"names_beyond_their_cap", LONG_NAME.c_str(),
                                                      ENTITY_NAME.c_str(), INT_MIN, INT_MAX},
                                           HeaderCase{"negative_type", "C", "M", -1, INT_MIN}),
                         [](const auto& row) { return std::string(row.param.name); });

namespace {
class CEcho : public CQarn_LogClient
{
public:
    // Gives the template %s for every id, so a record's text is the first argument passed to Log.
    int GetMessageTemplate(int, char* pcMsgTemplate) override
    {
        std::snprintf(pcMsgTemplate, QARN_MSG_SIZE, "%s", "%s");
        return 0;
    }
};
}  // namespace

using RecordDayTest = DayFileTest;

// Three records go through the client within two milliseconds around midnight. The day file must
// follow the record's own timestamp: 23:59:59.999 still belongs to the 5th, and one millisecond
// later the 6th begins.
TEST_F(RecordDayTest, LastAndFirstMillisecondOfADayGoIntoTheirOwnFiles)
{
    CEcho client;
    CQarn_Clock::SetFixedUtc(2004, 3, 5, 23, 59, 59, 998);
    client.Log("C", "M", 0x8000, 1, "first");
    CQarn_Clock::SetFixedUtc(2004, 3, 5, 23, 59, 59, 999);
    client.Log("C", "M", 0x8000, 1, "second");
    CQarn_Clock::SetFixedUtc(2004, 3, 6, 0, 0, 0, 0);
    client.Log("C", "M", 0x8000, 1, "third");
    const auto vFifth = ParseDayFile(DayFile(5));
    const auto vSixth = ParseDayFile(DayFile(6));
    ASSERT_EQ(vFifth.size(), 2u);
    ASSERT_EQ(vSixth.size(), 1u);
    EXPECT_EQ(vFifth[0].attributes.at("timestamp"), "05/03/2004 23:59:59.998");
    EXPECT_EQ(vFifth[1].attributes.at("timestamp"), "05/03/2004 23:59:59.999");
    EXPECT_EQ(vSixth[0].attributes.at("timestamp"), "06/03/2004 00:00:00.000");
    // The line breaks belong to the record: one ends the header line, the other stands before the
    // closing tag.
    EXPECT_EQ(vSixth[0].sText, "\nthird\n");
}

namespace {
// Line ends on disk as they were stored one byte at a time.
bool ReferenceDiskText(std::string* psOut, std::size_t nSize, const char* pcText)
{
    // Works on a copy, so that a text that does not fit leaves the caller's string as it was.
    std::string s = *psOut;
    for (const char* pc = pcText; *pc != '\0'; ++pc) {
        // A line feed gets a carriage return unless the text itself has one right before it. The
        // test for the first character comes first, so that nothing before the text is read.
        if (*pc == '\n' && (pc == pcText || pc[-1] != '\r')) {
            s += '\r';
        }
        s += *pc;
    }
    // nSize limits the whole content, including what was there before this text.
    if (s.size() > nSize) {
        return false;
    }
    *psOut = s;
    return true;
}
}  // namespace

TEST(DiskTextTest, StoresLineEndsAsTheyWereStored)
{
    const char* apcTexts[] = {"", "a", "\n", "\r\n", "a\nb\r\nc\n\n", "\n\r\n\r\r\n", "end\n"};
    for (const char* pcText : apcTexts) {
        // Goes from no room at all to more than enough. With size 0 even the empty text fails, as
        // one byte is already stored; the fifth text grows from 8 to 11 bytes and so fits from
        // size 12 on.
        for (std::size_t nSize = 0; nSize < 16; ++nSize) {
            char pcBuffer[32];
            std::memcpy(pcBuffer, "\r", 1);  // a CR before the text does not carry its LF
            std::size_t nLength = 1;
            std::string sReference = "\r";
            const bool bFits = ReferenceDiskText(&sReference, nSize, pcText);
            ASSERT_EQ(QarnAppendDiskText(pcBuffer, nSize, &nLength, pcText), bFits)
                << pcText << " in " << nSize;
            if (bFits) {
                // Compared by length, since the stored text is not assumed to end in a NUL.
                EXPECT_EQ(std::string(pcBuffer, nLength), sReference);
            } else {
                // A refused text must leave the length alone, so that the content before it
                // remains valid.
                EXPECT_EQ(nLength, 1u);
            }
        }
    }
}

TEST(XmlAppendRunTest, PlainRunsStopWhereTheBufferEnds)
{
    char pcBuffer[16];
    // The second argument is the size with the NUL and the third the position to write at. Six
    // bytes take five characters, and the result is the new end of the text.
    EXPECT_EQ(QarnXmlAppend(pcBuffer, 6, 0, "abcdefgh", QarnXmlContext::TEXT), 5u);
    EXPECT_STREQ(pcBuffer, "abcde");
    // The escaped ampersand ends at seven characters and the NUL fills the eighth byte, so nothing
    // of cd follows.
    EXPECT_EQ(QarnXmlAppend(pcBuffer, 8, 0, "ab&cd", QarnXmlContext::TEXT), 7u);
    EXPECT_STREQ(pcBuffer, "ab&amp;");
    // With one byte less the entity no longer fits. It is dropped whole and the text ends there:
    // neither a broken entity nor the later cd is written.
    EXPECT_EQ(QarnXmlAppend(pcBuffer, 7, 0, "ab&cd", QarnXmlContext::TEXT), 2u);
    EXPECT_STREQ(pcBuffer, "ab");
    // Starts at position 3, so the result is 3 + 4 = 7. In element text the quote, the tab and the
    // byte 7F stay as they are.
    EXPECT_EQ(QarnXmlAppend(pcBuffer, sizeof pcBuffer, 3, "x\"\t\x7F", QarnXmlContext::TEXT), 7u);
    EXPECT_EQ(std::string(pcBuffer + 3), "x\"\t\x7F");
    // In an attribute the quote becomes six characters and the tab four: 1 + 6 + 4 = 11.
    EXPECT_EQ(QarnXmlAppend(pcBuffer, sizeof pcBuffer, 0, "x\"\t", QarnXmlContext::ATTRIBUTE), 11u);
    EXPECT_STREQ(pcBuffer, "x&quot;&#9;");
}
