// The merge of several day files: days written by the writer at several debug levels, files
// written by hand (timestamps that do not read, empty, damaged and missing files), eight files
// of four programs, the timestamp key and the day file's name.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "CQarn_Clock.h"
#include "CQarn_DayMerge.h"
#include "CQarn_LogWriter.h"
#include "QarnMessageType.h"
#include "ReaderFixture.h"

namespace {
using qarn_test::operator<<;

// One record handed out, as "text:files", files the indices joined by '+':  "A:0+1"
std::string Shown(const LogElement& st, std::uint32_t ulFiles)
{
    std::string s = std::string(st.pcText) + ":";
    bool bFirst = true;
    for (int i = 0; i < QARN_MERGE_MAX_FILES; ++i) {
        if ((ulFiles & (1u << i)) != 0) {
            s += (bFirst ? "" : "+") + std::to_string(i);
            bFirst = false;
        }
    }
    return s;
}

// Every record of the merge through GetLogElement; the loop's last result in rnLast.
std::vector<std::string> MergedByCalls(CQarn_DayMerge& rMerge, int& rnLast)
{
    std::vector<std::string> shown;
    LogElement st{};
    std::uint32_t ulFiles = 0;
    while ((rnLast = rMerge.GetLogElement(st, ulFiles)) == 0) {
        shown.push_back(Shown(st, ulFiles));
    }
    return shown;
}

std::vector<std::string> MergedByCallback(CQarn_DayMerge& rMerge, int& rnLast)
{
    std::vector<std::string> shown;
    rnLast = rMerge.ForEach([&shown](const LogElement& st, std::uint32_t ulFiles) {
        shown.push_back(Shown(st, ulFiles));
    });
    return shown;
}

// One write of the writer: at 14:07 plus nMs milliseconds, type word lType, text pcText; the
// debug level is set just before it (-1: no configuration file).
struct DayWrite
{
    int nMs;
    int lType;
    const char* pcText;
    int nDebugLevel;
};

struct WriterDayCase
{
    const char* name;
    std::vector<DayWrite> writes;
    std::vector<std::string> expected;  // customer file is file 0, debug file 1
    bool bDebugFileMissing;
};

class DayMergeTest : public ReaderTest
{
protected:
    void TearDown() override
    {
        for (const std::string& sPath : m_extraConfigs) {
            static_cast<void>(std::remove(sPath.c_str()));
        }
        ReaderTest::TearDown();
    }

    // Sets the writer's debug level for the writer's current name (-1: no file at all).
    void SetLevelFor(const std::string& sName, int nLevel)
    {
        const std::string sDir = m_sConfigPath.substr(0, m_sConfigPath.rfind('/'));
        const std::string sPath = sDir + "/" + sName + ".config";
        if (sPath != m_sConfigPath) {
            m_extraConfigs.push_back(sPath);
        }
        if (nLevel < 0) {
            static_cast<void>(std::remove(sPath.c_str()));
        } else {
            WriteBytes(sPath, "[General]\ndebug level=" + std::to_string(nLevel) + "\n");
        }
    }

    void Write(int nMs, int lType, const char* pcText)
    {
        CQarn_Clock::SetFixedUtc(YEAR, MONTH, DAY, 14, 7 + nMs / 60000, (nMs / 1000) % 60,
                                 nMs % 1000);
        m_client.Log("CApp", "Run", lType, 1, pcText);
    }

    // From here on the parsers' own failures reach no file.
    static void StopWriting() { theLogWriter.SetName(""); }

    CWriterClient m_client;
    std::vector<std::string> m_extraConfigs;
};

class DayMergeWriterTest : public DayMergeTest, public ::testing::WithParamInterface<WriterDayCase>
{
};

TEST_P(DayMergeWriterTest, GivesTheDayInTimeOrderWithTheCopiesOnce)
{
    const WriterDayCase& rCase = GetParam();
    for (const DayWrite& rWrite : rCase.writes) {
        SetLevelFor(m_sName, rWrite.nDebugLevel);
        Write(rWrite.nMs, rWrite.lType, rWrite.pcText);
    }
    StopWriting();
    for (int nWay = 0; nWay < 2; ++nWay) {
        CQarn_DayMerge merge;
        EXPECT_EQ(merge.AddFile(LogFile().c_str()), 0);
        const int nDebugOpen = merge.AddFile(LogFile(DAY, true).c_str());
        EXPECT_EQ(nDebugOpen != 0, rCase.bDebugFileMissing) << nDebugOpen;
        int nLast = 0;
        const std::vector<std::string> merged =
            nWay == 0 ? MergedByCalls(merge, nLast) : MergedByCallback(merge, nLast);
        EXPECT_EQ(nLast, QARN_PARSER_END);
        EXPECT_EQ(merged, rCase.expected) << (nWay == 0 ? "GetLogElement" : "ForEach");
        if (rCase.bDebugFileMissing) {
            EXPECT_EQ(merge.GetOpenResult(1), nDebugOpen);
            EXPECT_NE(std::strstr(merge.GetFailureText(1), "-d.xml"), nullptr)
                << merge.GetFailureText(1);
        } else {
            EXPECT_EQ(merge.GetEndResult(1), QARN_PARSER_END);
        }
        EXPECT_EQ(merge.GetEndResult(0), QARN_PARSER_END);
    }
}

constexpr int CUSTOMER = QARN_MSG_CUSTOMER;
constexpr int ERROR_KIND = QARN_MSG_ERROR;
constexpr int WARNING = QARN_MSG_WARNING;
constexpr int INFO = QARN_MSG_INFO;

INSTANTIATE_TEST_SUITE_P(
    Days, DayMergeWriterTest,
    ::testing::Values(WriterDayCase{"level_0_routes_customer_to_both",
                                    {{0, CUSTOMER, "C1", 0},
                                     {10, ERROR_KIND, "E", 0},
                                     {20, INFO, "I0", 0},
                                     {30, INFO + 3, "I3", 0},
                                     {40, CUSTOMER | ERROR_KIND, "CE", 0},
                                     {50, CUSTOMER | (INFO + 2), "CI2", 0},
                                     {60, WARNING, "W", 0}},
                                    {"C1:0+1", "E:1", "I0:1", "CE:0+1", "CI2:0", "W:1"},
                                    false},
                      WriterDayCase{"level_5_interleaves_by_time",
                                    {{5, INFO + 5, "I5", 5},
                                     {10, CUSTOMER, "C1", 5},
                                     {15, INFO + 1, "I1", 5},
                                     {20, CUSTOMER, "C2", 5},
                                     {1500, INFO, "late", 5}},
                                    {"I5:1", "C1:0+1", "I1:1", "C2:0+1", "late:1"},
                                    false},
                      // A customer record repeated on purpose: the debug file saw it only once, so
                      // one copy is in both files and the other in the customer file alone.
                      WriterDayCase{"repeat_seen_once_by_debug",
                                    {{10, CUSTOMER, "A", 0}, {10, CUSTOMER, "A", -1}},
                                    {"A:0+1", "A:0"},
                                    false},
                      WriterDayCase{"repeat_seen_twice_stays_two",
                                    {{10, CUSTOMER, "A", 0}, {10, CUSTOMER, "A", 0}},
                                    {"A:0+1", "A:0+1"},
                                    false},
                      // Equal timestamps across the files: the customer file's run first, then the
                      // debug file's records that it does not hold, in their order.
                      WriterDayCase{"equal_timestamps_customer_run_first",
                                    {{10, INFO + 1, "I", 2},
                                     {10, CUSTOMER, "C", 2},
                                     {10, INFO + 2, "J", 2},
                                     {10, CUSTOMER, "D", 2}},
                                    {"C:0+1", "D:0+1", "I:1", "J:1"},
                                    false},
                      // The same text at the same time but another kind is another record.
                      WriterDayCase{"same_text_other_type_is_not_a_copy",
                                    {{10, CUSTOMER, "X", 1}, {10, INFO, "X", 1}},
                                    {"X:0+1", "X:1"},
                                    false},
                      // No configuration: no debug file; the customer file is merged alone.
                      WriterDayCase{"no_debug_file_without_configuration",
                                    {{10, CUSTOMER, "C1", -1},
                                     {20, ERROR_KIND, "E", -1},
                                     {30, CUSTOMER, "C2", -1}},
                                    {"C1:0", "C2:0"},
                                    true}),
    CaseName());

// Files written by hand: each file a list of records, or one of the names below for a file
// that is no day file.
constexpr const char* EMPTY_FILE = "<empty>";
constexpr const char* DAMAGED_FILE = "<damaged>";
constexpr const char* MISSING_FILE = "<missing>";

struct HandFile
{
    const char* pcKind;  // nullptr: the records; else EMPTY_FILE, DAMAGED_FILE or MISSING_FILE
    std::vector<RecordSpec> records;
};

struct HandCase
{
    const char* name;
    std::vector<HandFile> files;
    std::vector<std::string> expected;
};

RecordSpec At(const char* pcTimeStamp, const char* pcText)
{
    return RecordSpec().TimeStamp(pcTimeStamp).Body(pcText);
}

class DayMergeHandTest : public DayMergeTest, public ::testing::WithParamInterface<HandCase>
{
};

TEST_P(DayMergeHandTest, MergesWhatOpensAndSaysWhatDoesNot)
{
    StopWriting();
    const HandCase& rCase = GetParam();
    CQarn_DayMerge merge;
    for (std::size_t i = 0; i < rCase.files.size(); ++i) {
        const HandFile& rFile = rCase.files[i];
        const std::string sPath = TempPath("app" + std::to_string(i) + "-05.xml");
        const std::string sKind = rFile.pcKind != nullptr ? rFile.pcKind : "";
        if (sKind == EMPTY_FILE) {
            WriteBytes(sPath, "");
        } else if (sKind == DAMAGED_FILE) {
            const std::string sWhole = DayFileBytes({At("05/03/2004 14:07:09.250", "lost")});
            WriteBytes(sPath, sWhole.substr(0, sWhole.size() - 20));
        } else if (sKind.empty()) {
            WriteBytes(sPath, DayFileBytes(rFile.records));
        }
        const int nOpen = merge.AddFile(sPath.c_str());
        EXPECT_EQ(nOpen != 0, !sKind.empty()) << "file " << i << ": " << nOpen;
    }
    int nLast = 0;
    EXPECT_EQ(MergedByCalls(merge, nLast), rCase.expected);
    EXPECT_EQ(nLast, QARN_PARSER_END);
    for (std::size_t i = 0; i < rCase.files.size(); ++i) {
        const int n = static_cast<int>(i);
        const std::string sName = "app" + std::to_string(i) + "-05.xml";
        EXPECT_EQ(merge.GetFileName(n), sName);
        if (rCase.files[i].pcKind != nullptr) {
            // The failure is the parser's own, naming the file.
            EXPECT_NE(merge.GetOpenResult(n), 0);
            EXPECT_EQ(merge.GetEndResult(n), merge.GetOpenResult(n));
            EXPECT_NE(std::strstr(merge.GetFailureText(n), sName.c_str()), nullptr)
                << merge.GetFailureText(n);
        } else {
            EXPECT_EQ(merge.GetEndResult(n), QARN_PARSER_END);
            EXPECT_STREQ(merge.GetFailureText(n), "");
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Files, DayMergeHandTest,
    ::testing::Values(
        // A timestamp that does not read comes as soon as it is its file's next record.
        HandCase{
            "unreadable_timestamp_wins_as_head",
            {{nullptr,
              {At("05/03/2004 14:07:01.000", "X"), At("garbage", "G"),
               At("05/03/2004 14:07:03.000", "Y")}},
             {nullptr, {At("05/03/2004 14:07:00.000", "P"), At("05/03/2004 14:07:02.000", "Q")}}},
            {"P:1", "X:0", "G:0", "Q:1", "Y:0"}},
        HandCase{"unreadable_first_record_comes_first",
                 {{nullptr, {At("05/03/2004 14:07:00.000", "A")}},
                  {nullptr, {At("", "B"), At("05/03/2004 14:07:01.000", "C")}}},
                 {"B:1", "A:0", "C:1"}},
        // Out of range fields do not read as a time: the 32nd, month 13, hour 24.
        HandCase{"out_of_range_fields_do_not_read",
                 {{nullptr, {At("05/03/2004 14:07:00.000", "A")}},
                  {nullptr,
                   {At("32/03/2004 14:07:01.000", "D"), At("05/13/2004 14:07:01.000", "M"),
                    At("05/03/2004 24:07:01.000", "H")}}},
                 {"D:1", "M:1", "H:1", "A:0"}},
        // The writer stamps before its lock: in both files a copy may lie behind a record of
        // a later millisecond, and is paired all the same; one a minute on is not looked for.
        HandCase{
            "copy_behind_a_later_record_pairs",
            {{nullptr, {At("05/03/2004 14:07:00.036", "B"), At("05/03/2004 14:07:00.035", "A")}},
             {nullptr,
              {At("05/03/2004 14:07:00.036", "X"), At("05/03/2004 14:07:00.036", "B"),
               At("05/03/2004 14:07:00.035", "A")}}},
            {"B:0+1", "A:0+1", "X:1"}},
        HandCase{
            "copy_a_minute_later_is_another_record",
            {{nullptr, {At("05/03/2004 14:07:00.000", "A")}},
             {nullptr, {At("05/03/2004 14:08:00.000", "Z"), At("05/03/2004 14:07:00.000", "A")}}},
            {"A:0", "Z:1", "A:1"}},
        HandCase{"equal_unreadable_records_pair",
                 {{nullptr, {At("n/a", "A")}}, {nullptr, {At("n/a", "A")}}},
                 {"A:0+1"}},
        HandCase{"other_thread_is_not_a_copy",
                 {{nullptr, {At("05/03/2004 14:07:00.000", "A")}},
                  {nullptr, {At("05/03/2004 14:07:00.000", "A").ThreadId("2")}}},
                 {"A:0", "A:1"}},
        HandCase{
            "three_files_pair_one_to_one",
            {{nullptr, {At("05/03/2004 14:07:00.000", "A")}},
             {nullptr, {At("05/03/2004 14:07:00.000", "A"), At("05/03/2004 14:07:00.000", "A")}},
             {nullptr, {At("05/03/2004 14:07:00.000", "A")}}},
            {"A:0+1+2", "A:1"}},
        HandCase{"timestamps_going_back_keep_file_order",
                 {{nullptr,
                   {At("05/03/2004 14:07:05.000", "late"), At("05/03/2004 14:07:01.000", "early")}},
                  {nullptr, {At("05/03/2004 14:07:03.000", "mid")}}},
                 {"mid:1", "late:0", "early:0"}},
        // A file going back in time right after a tie: its earlier record beats the tie of
        // the next file, as the heads' merge gives it.
        HandCase{
            "going_back_after_a_tie_comes_first",
            {{nullptr, {At("05/03/2004 14:07:05.000", "A"), At("05/03/2004 14:07:01.000", "B")}},
             {nullptr, {At("05/03/2004 14:07:05.000", "C")}}},
            {"A:0", "B:0", "C:1"}},
        HandCase{"empty_file_said_others_merged",
                 {{nullptr, {At("05/03/2004 14:07:00.000", "A")}}, {EMPTY_FILE, {}}},
                 {"A:0"}},
        HandCase{
            "damaged_file_said_others_merged",
            {{DAMAGED_FILE, {}},
             {nullptr, {At("05/03/2004 14:07:00.000", "A"), At("05/03/2004 14:07:01.000", "B")}}},
            {"A:1", "B:1"}},
        HandCase{"missing_file_said_others_merged",
                 {{nullptr, {At("05/03/2004 14:07:00.000", "A")}},
                  {MISSING_FILE, {}},
                  {nullptr, {At("05/03/2004 14:06:59.999", "Z")}}},
                 {"Z:2", "A:0"}},
        HandCase{"nothing_opens", {{MISSING_FILE, {}}, {EMPTY_FILE, {}}}, {}}),
    CaseName());

// Four programs, each with its customer and debug file at debug level 0: eight files, every
// record once, in time order, the customer records marked in both of their program's files.
TEST_F(DayMergeTest, EightFilesOfFourPrograms)
{
    constexpr int PROGRAMS = 4;
    constexpr int RECORDS = 12;
    std::vector<std::string> programs;
    for (int p = 0; p < PROGRAMS; ++p) {
        programs.push_back(m_sName + "-p" + std::to_string(p));
    }
    std::vector<std::string> expected;
    for (int k = 0; k < RECORDS; ++k) {
        for (int p = 0; p < PROGRAMS; ++p) {
            // Program p writes at 7 ms steps from p ms on, so the programs' records interleave.
            const int nMs = 7 * k + p;
            ASSERT_EQ(theLogWriter.SetName(programs[p].c_str()), 0);
            SetLevelFor(programs[p], 0);
            const std::string sText = "p" + std::to_string(p) + "r" + std::to_string(k);
            const bool bCustomer = k % 3 != 2;
            Write(nMs, bCustomer ? CUSTOMER : ERROR_KIND, sText.c_str());
            expected.push_back(sText + ":" +
                               (bCustomer ? std::to_string(2 * p) + "+" : std::string()) +
                               std::to_string(2 * p + 1));
        }
    }
    StopWriting();
    CQarn_DayMerge merge;
    for (int p = 0; p < PROGRAMS; ++p) {
        const std::string sCustomer = TempPath(programs[p] + "-05.xml");
        ASSERT_EQ(merge.AddFile(sCustomer.c_str()), 0);
        ASSERT_EQ(merge.AddFile(TempPath(programs[p] + "-05-d.xml").c_str()), 0);
        EXPECT_EQ(merge.GetFileName(2 * p), programs[p] + "-05.xml");
        EXPECT_EQ(merge.GetFilePath(2 * p), sCustomer);
    }
    EXPECT_EQ(merge.GetFileCount(), 2 * PROGRAMS);
    int nLast = 0;
    EXPECT_EQ(MergedByCalls(merge, nLast), expected);
    EXPECT_EQ(nLast, QARN_PARSER_END);
}

// The filters apply to every file, those added before and after them.
TEST_F(DayMergeTest, FiltersApplyToEveryFile)
{
    SetDebugLevel(5);
    Write(0, CUSTOMER, "C");
    Write(10, ERROR_KIND, "E");
    Write(20, INFO + 4, "I4");
    CQarn_Clock::SetFixedUtc(YEAR, MONTH, DAY + 1, 9, 0, 0, 0);
    m_client.Log("CApp", "Run", ERROR_KIND, 1, "next day");
    StopWriting();
    // The writer's file of the 6th holds only the next day's record; put it beside the 5th.
    const std::string sSixth = LogFile(DAY + 1, true);
    CQarn_DayMerge merge;
    ASSERT_EQ(merge.AddFile(LogFile().c_str()), 0);
    EXPECT_EQ(merge.SetFilter("type", static_cast<long>(QARN_MSG_ERROR | QARN_MSG_CUSTOMER)), 0);
    EXPECT_EQ(merge.SetFilter("date", "05/03/2004"), 0);
    ASSERT_EQ(merge.AddFile(LogFile(DAY, true).c_str()), 0);
    ASSERT_EQ(merge.AddFile(sSixth.c_str()), 0);
    int nLast = 0;
    EXPECT_EQ(MergedByCalls(merge, nLast), (std::vector<std::string>{"C:0+1", "E:1"}));
}

TEST_F(DayMergeTest, RefusesAFileBeyondTheMostAndStaysUsable)
{
    StopWriting();
    const std::string sPath = WriteDayFile("app-05.xml", {At("05/03/2004 14:07:00.000", "A")});
    CQarn_DayMerge merge;
    for (int i = 0; i < QARN_MERGE_MAX_FILES; ++i) {
        ASSERT_EQ(merge.AddFile(sPath.c_str()), 0);
    }
    EXPECT_EQ(merge.AddFile(sPath.c_str()), E2BIG);
    EXPECT_EQ(merge.GetFileCount(), QARN_MERGE_MAX_FILES);
    EXPECT_EQ(merge.GetOpenResult(QARN_MERGE_MAX_FILES), E2BIG);
    EXPECT_STREQ(merge.GetFileName(-1), "");
    LogElement st{};
    std::uint32_t ulFiles = 0;
    ASSERT_EQ(merge.GetLogElement(st, ulFiles), 0);
    EXPECT_EQ(ulFiles, 0xFFFFFFFFu);
    EXPECT_EQ(merge.GetLogElement(st, ulFiles), QARN_PARSER_END);
}

// More records of one timestamp than the merge holds at once: none lost, none doubled.
TEST_F(DayMergeTest, LongRunOfOneTimestampLosesNothing)
{
    StopWriting();
    const int nRecords = QARN_MERGE_MAX_RUN * 2 + 5;
    std::vector<RecordSpec> customer;
    std::vector<RecordSpec> debug;
    for (int i = 0; i < nRecords; ++i) {
        customer.push_back(At("05/03/2004 14:07:00.000", "same").Id(std::to_string(i)));
        debug.push_back(At("05/03/2004 14:07:00.000", "same").Id(std::to_string(i)));
    }
    CQarn_DayMerge merge;
    ASSERT_EQ(merge.AddFile(WriteDayFile("app-05.xml", customer).c_str()), 0);
    ASSERT_EQ(merge.AddFile(WriteDayFile("app-05-d.xml", debug).c_str()), 0);
    LogElement st{};
    std::uint32_t ulFiles = 0;
    int nNext = 0;
    while (merge.GetLogElement(st, ulFiles) == 0) {
        ASSERT_EQ(st.lId, nNext) << "records of one file keep their order";
        EXPECT_EQ(ulFiles, 3u) << st.lId;
        ++nNext;
    }
    EXPECT_EQ(nNext, nRecords);
}

struct KeyCase
{
    const char* name;
    const char* pcEarlier;
    const char* pcLater;  // nullptr: pcEarlier does not read (key 0)
};

class TimeStampKeyTest : public ::testing::TestWithParam<KeyCase>
{
};

TEST_P(TimeStampKeyTest, OrdersByTimeNotByText)
{
    const KeyCase& rCase = GetParam();
    if (rCase.pcLater == nullptr) {
        EXPECT_EQ(QarnTimeStampKey(rCase.pcEarlier), 0u);
    } else {
        EXPECT_GT(QarnTimeStampKey(rCase.pcEarlier), 0u);
        EXPECT_LT(QarnTimeStampKey(rCase.pcEarlier), QarnTimeStampKey(rCase.pcLater));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Keys, TimeStampKeyTest,
    ::testing::Values(KeyCase{"millisecond", "05/03/2004 14:07:09.250", "05/03/2004 14:07:09.251"},
                      KeyCase{"day_first_text_would_mislead", "31/01/2004 00:00:00.000",
                              "01/02/2004 00:00:00.000"},
                      KeyCase{"year_beats_day", "31/12/2003 23:59:59.999",
                              "01/01/2004 00:00:00.000"},
                      KeyCase{"leap_second", "30/06/2004 23:59:59.999", "30/06/2004 23:59:60.000"},
                      KeyCase{"empty", "", nullptr},
                      KeyCase{"too_short", "05/03/2004 14:07:09.25", nullptr},
                      KeyCase{"trailing_text", "05/03/2004 14:07:09.2500", nullptr},
                      KeyCase{"wrong_separator", "05-03-2004 14:07:09.250", nullptr},
                      KeyCase{"letter_in_digits", "05/03/20O4 14:07:09.250", nullptr},
                      KeyCase{"day_zero", "00/03/2004 14:07:09.250", nullptr},
                      KeyCase{"minute_60", "05/03/2004 14:60:09.250", nullptr},
                      KeyCase{"second_61", "05/03/2004 14:07:61.250", nullptr},
                      KeyCase{"sign_in_field", "05/03/2004 14:-7:09.250", nullptr}),
    CaseName());

TEST(TimeStampKey, NullDoesNotRead) { EXPECT_EQ(QarnTimeStampKey(nullptr), 0u); }

struct PathCase
{
    const char* name;
    const char* pcPath;
    int nResult;
    const char* pcDirectory;
    const char* pcName;
    int nDay;
    bool bDebug;
    const char* pcPartner;
};

class DayFilePathTest : public ::testing::TestWithParam<PathCase>
{
};

TEST_P(DayFilePathTest, GivesThePartsAndThePartner)
{
    const PathCase& rCase = GetParam();
    QarnDayFilePath st;
    std::memset(&st, 0x55, sizeof st);
    ASSERT_EQ(QarnParseDayFilePath(rCase.pcPath, st), rCase.nResult);
    if (rCase.nResult != 0) {
        const QarnDayFilePath stZero{};
        EXPECT_EQ(std::memcmp(&st, &stZero, sizeof st), 0) << "all zero on failure";
        return;
    }
    EXPECT_STREQ(st.pcDirectory, rCase.pcDirectory);
    EXPECT_STREQ(st.pcName, rCase.pcName);
    EXPECT_EQ(st.nDay, rCase.nDay);
    EXPECT_EQ(st.bDebug, rCase.bDebug);
    EXPECT_STREQ(st.pcPartner, rCase.pcPartner);
}

const std::string LONG_NAME(QARN_PATH_SIZE - 10, 'n');
const std::string LONG_PATH = "/d/" + LONG_NAME + "-05.xml";  // fits; its partner does not

INSTANTIATE_TEST_SUITE_P(
    Paths, DayFilePathTest,
    ::testing::Values(
        PathCase{"customer", "/var/log/app-05.xml", 0, "/var/log/", "app", 5, false,
                 "/var/log/app-05-d.xml"},
        PathCase{"debug", "/var/log/app-05-d.xml", 0, "/var/log/", "app", 5, true,
                 "/var/log/app-05.xml"},
        PathCase{"no_directory", "app-31-d.xml", 0, "", "app", 31, true, "app-31.xml"},
        PathCase{"name_with_dashes", "logs/my-app-01.xml", 0, "logs/", "my-app", 1, false,
                 "logs/my-app-01-d.xml"},
        PathCase{"name_ending_in_d", "x-d-07.xml", 0, "", "x-d", 7, false, "x-d-07-d.xml"},
        PathCase{"name_like_a_debug_day", "x-05-d-07.xml", 0, "", "x-05-d", 7, false,
                 "x-05-d-07-d.xml"},
        PathCase{"day_zero", "app-00.xml", EINVAL, "", "", 0, false, ""},
        PathCase{"day_32", "app-32-d.xml", EINVAL, "", "", 0, false, ""},
        PathCase{"one_digit_day", "app-5.xml", EINVAL, "", "", 0, false, ""},
        PathCase{"no_name", "/var/log/-05.xml", EINVAL, "", "", 0, false, ""},
        PathCase{"no_dash", "app05.xml", EINVAL, "", "", 0, false, ""},
        PathCase{"other_extension", "app-05.log", EINVAL, "", "", 0, false, ""},
        PathCase{"directory_only", "/var/log/", EINVAL, "", "", 0, false, ""},
        PathCase{"partner_too_long", LONG_PATH.c_str(), ENAMETOOLONG, "", "", 0, false, ""}),
    CaseName());

TEST(DayFilePath, NullIsRefused)
{
    QarnDayFilePath st;
    EXPECT_EQ(QarnParseDayFilePath(nullptr, st), EINVAL);
}
}  // namespace
