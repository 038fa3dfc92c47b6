// ReadAdded: the records inserted after a read, read alone, always equal to what a full read
// of the file gives at that moment; the file replaced, cut, repaired or rewritten in between.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "CQarn_Clock.h"
#include "CQarn_FileLock.h"
#include "CQarn_LogWriter.h"
#include "ReaderFixture.h"

using qarn_test::operator<<;

namespace {
using qarn_test::operator<<;

// While it lives, the writer writes nothing: the parsers' own failure records would otherwise
// go into the very day file that they read (the writer's name is the file's).
class CWriterMuted
{
public:
    explicit CWriterMuted(std::string sName) : m_sName(std::move(sName))
    {
        theLogWriter.SetName("");
    }
    ~CWriterMuted() { theLogWriter.SetName(m_sName.c_str()); }
    CWriterMuted(const CWriterMuted&) = delete;
    CWriterMuted& operator=(const CWriterMuted&) = delete;

private:
    std::string m_sName;
};

struct FollowFilterCase
{
    const char* name;
    const char* pcDate;
    long lType;
};

// A follower as a caller keeps one: what it has seen, reading on or opening again.
class CFollower
{
public:
    CFollower(const std::string& sPath, const std::string& sWriterName,
              const FollowFilterCase& rFilter)
        : m_sPath(sPath), m_sWriterName(sWriterName), m_rFilter(rFilter)
    {
        m_parser.SetLockWait(2000);
    }

    // One step: ReadAdded, or the whole file again when it says so; false on a result that no
    // step may give (a locked or unreadable file: nothing here holds its lock that long).
    bool Step()
    {
        const CWriterMuted muted(m_sWriterName);
        ++m_nSteps;
        const int nRead = m_bOpen ? m_parser.ReadAdded() : QARN_PARSER_FILE_CHANGED;
        m_nLastRead = nRead;
        if (nRead == QARN_PARSER_OK) {
            ++m_nAdded;
            Drain();
            return true;
        }
        if (nRead != QARN_PARSER_FILE_CHANGED) {
            m_nUnexpected = nRead;
            return false;
        }
        ++m_nReopened;
        m_seen.clear();
        m_bOpen = m_parser.Open(m_sPath.c_str()) == QARN_PARSER_OK;
        if (m_bOpen) {
            Drain();
        }
        return true;
    }

    void SetWorkers(int nWorkers) { m_parser.SetWorkers(nWorkers); }
    const std::vector<LogElement>& Seen() const { return m_seen; }
    bool IsOpen() const { return m_bOpen; }
    int LastRead() const { return m_nLastRead; }
    int Unexpected() const { return m_nUnexpected; }
    int Added() const { return m_nAdded; }
    int Reopened() const { return m_nReopened; }

private:
    void Drain()
    {
        m_parser.SetFilter("date", m_rFilter.pcDate);
        m_parser.SetFilter("type", m_rFilter.lType);
        LogElement st;
        while (m_parser.GetLogElement(st) == QARN_PARSER_OK) {
            m_seen.push_back(st);
        }
        m_parser.ReleaseDocument();
    }

    std::string m_sPath;
    std::string m_sWriterName;
    const FollowFilterCase& m_rFilter;
    CQarn_LogParser m_parser;
    std::vector<LogElement> m_seen;
    bool m_bOpen = false;
    int m_nSteps = 0;
    int m_nAdded = 0;
    int m_nReopened = 0;
    int m_nUnexpected = 0;
    int m_nLastRead = 0;
};

// What a fresh parser reads of the file now, with the same filters; nothing when it fails.
std::vector<LogElement> FullRead(const std::string& sPath, const std::string& sWriterName,
                                 const FollowFilterCase& rFilter)
{
    const CWriterMuted muted(sWriterName);
    CQarn_LogParser parser;
    std::vector<LogElement> records;
    if (parser.Open(sPath.c_str()) != QARN_PARSER_OK) {
        return records;
    }
    parser.SetFilter("date", rFilter.pcDate);
    parser.SetFilter("type", rFilter.lType);
    LogElement st;
    while (parser.GetLogElement(st) == QARN_PARSER_OK) {
        records.push_back(st);
    }
    return records;
}

// The first difference between two lists of records, empty when they agree.
std::string ListDifference(const std::vector<LogElement>& seen, const std::vector<LogElement>& full)
{
    if (seen.size() != full.size()) {
        return "followed " + std::to_string(seen.size()) + " records, full read " +
               std::to_string(full.size());
    }
    for (std::size_t i = 0; i < seen.size(); ++i) {
        const std::string s = RecordDifferences(seen[i], "followed", full[i], "full read");
        if (!s.empty()) {
            return "record " + std::to_string(i) + ": " + s;
        }
    }
    return "";
}

const FollowFilterCase FOLLOW_FILTERS[] = {
    {"no_filter", "", 0},
    {"errors_only", "", 0x4000},
    {"info_up_to_level_2", "", 0x2002},
    {"date_of_the_day", "05/03/2004", 0},
};

enum Action
{
    ONE_RECORD,
    BURST,
    OTHER_PROCESS,
    CRASH_CUT_THEN_REPAIR,
    MONTHLY_REPLACEMENT,
    TRUNCATION,
    UNLINK_AND_RECREATE,
    RENAME_OVER,
    ACTION_COUNT
};
}  // namespace

class ReaderFollowTest : public ReaderTest, public ::testing::WithParamInterface<FollowFilterCase>
{
protected:
    // One record of the writer, of a kind drawn from nKind, with a text no other has.
    void WriteRecord(unsigned nKind)
    {
        static constexpr int TYPES[] = {0x8000, 0xC000, 0x9000, 0xA000, 0xA002, 0xA005, 0xE003};
        const int lType = TYPES[nKind % std::size(TYPES)];
        const std::string sText = "record " + std::to_string(++m_nRecord) + " of kind " +
                                  std::to_string(lType) + (nKind % 5 == 0 ? "\nsecond line" : "");
        ASSERT_EQ(m_client.Log("CFollowed", "Write", lType, 1, sText.c_str()), 1);
    }

    // Records written by another process with the writer's own code.
    void WriteFromOtherProcess(int nCount)
    {
        const int nFirst = m_nRecord;
        m_nRecord += nCount;
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            CWriterClient client;
            for (int i = 1; i <= nCount; ++i) {
                const std::string sText = "child record " + std::to_string(nFirst + i);
                client.Log("CChild", "Write", i % 2 == 0 ? 0x8000 : 0xC000, 1, sText.c_str());
            }
            ::_exit(0);
        }
        int nStatus = 0;
        ASSERT_EQ(::waitpid(pid, &nStatus, 0), pid);
        ASSERT_TRUE(WIFEXITED(nStatus) && WEXITSTATUS(nStatus) == 0);
    }

    static off_t SizeOf(const std::string& sPath)
    {
        struct stat st = {};
        return ::stat(sPath.c_str(), &st) == 0 ? st.st_size : -1;
    }

    CWriterClient m_client;
    int m_nRecord = 0;
};

TEST_P(ReaderFollowTest, AfterEveryReadTheRecordsSeenAreThoseOfAFullRead)
{
    const FollowFilterCase& rFilter = GetParam();
    const std::uint64_t nSeed = RowSeed(rFilter.name);
    SCOPED_TRACE("seed " + std::to_string(nSeed));
    std::mt19937_64 random(nSeed);
    const std::string sPath = LogFile();
    int nMonth = MONTH;
    WriteRecord(0);
    CFollower follower(sPath, m_sName, rFilter);
    ASSERT_TRUE(follower.Step());
    int anDone[ACTION_COUNT] = {};
    // The steps still to come before the file is only inserted into again: the writer replaces
    // at its next record a file that it did not make this month (renamed over, re-created).
    int nDisturbed = 0;
    for (int nStep = 0; nStep < 240; ++nStep) {
        // Mostly insertions, now and then something that a follower must notice.
        const unsigned nDraw = static_cast<unsigned>(random() % 100);
        const Action eAction = nDraw < 55   ? ONE_RECORD
                               : nDraw < 75 ? BURST
                               : nDraw < 85 ? OTHER_PROCESS
                               : nDraw < 88 ? CRASH_CUT_THEN_REPAIR
                               : nDraw < 91 ? MONTHLY_REPLACEMENT
                               : nDraw < 94 ? TRUNCATION
                               : nDraw < 97 ? UNLINK_AND_RECREATE
                                            : RENAME_OVER;
        ++anDone[eAction];
        if (eAction > OTHER_PROCESS) {
            nDisturbed = 2;
        }
        switch (eAction) {
            case ONE_RECORD:
                WriteRecord(static_cast<unsigned>(random()));
                break;
            case BURST:
                for (int i = 0, n = 2 + static_cast<int>(random() % 40); i < n; ++i) {
                    WriteRecord(static_cast<unsigned>(random()));
                }
                break;
            case OTHER_PROCESS:
                WriteFromOtherProcess(1 + static_cast<int>(random() % 10));
                break;
            case CRASH_CUT_THEN_REPAIR: {
                // A writer that died part way through its insertion: the end is torn off.
                const off_t nSize = SizeOf(sPath);
                if (nSize > 200) {
                    ASSERT_EQ(::truncate(sPath.c_str(), nSize - 1 - (random() % 120)), 0);
                }
                if (random() % 2 == 0) {
                    ASSERT_TRUE(follower.Step());  // sees the torn file
                    nDisturbed = 2;
                    EXPECT_EQ(ListDifference(follower.Seen(), FullRead(sPath, m_sName, rFilter)),
                              "");
                }
                WriteRecord(static_cast<unsigned>(random()));  // the repair
                break;
            }
            case MONTHLY_REPLACEMENT:
                // The same day of the next month: the writer replaces last month's file.
                nMonth = nMonth % 12 + 1;
                CQarn_Clock::SetFixedUtc(YEAR + (nMonth == 1 ? 1 : 0), nMonth, DAY, 14, 7, 9, 250);
                WriteRecord(static_cast<unsigned>(random()));
                break;
            case TRUNCATION: {
                const off_t nSize = SizeOf(sPath);
                if (nSize > 0) {
                    ASSERT_EQ(::truncate(sPath.c_str(), static_cast<off_t>(random() % nSize)), 0);
                }
                break;
            }
            case UNLINK_AND_RECREATE:
                ASSERT_EQ(::unlink(sPath.c_str()), 0);
                if (random() % 2 == 0) {
                    ASSERT_TRUE(follower.Step());  // sees no file
                    nDisturbed = 2;
                    EXPECT_EQ(ListDifference(follower.Seen(), FullRead(sPath, m_sName, rFilter)),
                              "");
                }
                WriteRecord(static_cast<unsigned>(random()));
                break;
            case RENAME_OVER: {
                std::vector<RecordSpec> records(1 + random() % 5);
                for (RecordSpec& r : records) {
                    r.Body("renamed over " + std::to_string(++m_nRecord)).Type("16384");
                }
                const std::string sNew = WriteDayFile("renamed.xml", records);
                ASSERT_EQ(::rename(sNew.c_str(), sPath.c_str()), 0);
                break;
            }
            case ACTION_COUNT:
                break;
        }
        if (random() % 3 != 0) {
            const bool bOnlyInserted = follower.IsOpen() && nDisturbed == 0;
            ASSERT_TRUE(follower.Step()) << "unexpected result " << follower.Unexpected();
            nDisturbed = std::max(nDisturbed - 1, 0);
            // Insertions alone are always read on, never read again whole.
            if (bOnlyInserted) {
                EXPECT_EQ(follower.LastRead(), QARN_PARSER_OK) << "after step " << nStep;
            }
            const std::string sDifference =
                ListDifference(follower.Seen(), FullRead(sPath, m_sName, rFilter));
            ASSERT_EQ(sDifference, "") << "after step " << nStep << " (action " << eAction << ")";
        }
    }
    ASSERT_TRUE(follower.Step());
    EXPECT_EQ(ListDifference(follower.Seen(), FullRead(sPath, m_sName, rFilter)), "");
    EXPECT_GT(follower.Added(), 40);
    for (int i = 0; i < ACTION_COUNT; ++i) {
        EXPECT_GT(anDone[i], 0) << "action " << i << " never drawn";
    }
}

INSTANTIATE_TEST_SUITE_P(Filters, ReaderFollowTest, ::testing::ValuesIn(FOLLOW_FILTERS),
                         CaseName());

using ReaderFollowCallTest = ReaderTest;

TEST_F(ReaderFollowCallTest, WithoutASuccessfulOpenSaysThatNoFileIsHeld)
{
    CQarn_LogParser parser;
    EXPECT_EQ(parser.ReadAdded(), QARN_PARSER_NOT_OPEN);
    EXPECT_NE(parser.Open(TempPath("missing.xml").c_str()), QARN_PARSER_OK);
    EXPECT_EQ(parser.ReadAdded(), QARN_PARSER_NOT_OPEN);
}

TEST_F(ReaderFollowCallTest, ReadsOnlyTheNewRecordsAfterTheOnesHandedOutAndKeepsTheFilters)
{
    CWriterClient client;
    ASSERT_EQ(client.Log("C", "M", 0xC000, 1, "first error"), 1);
    ASSERT_EQ(client.Log("C", "M", 0x8000, 1, "first customer"), 1);
    CQarn_LogParser parser;
    ASSERT_EQ(parser.Open(LogFile().c_str()), QARN_PARSER_OK);
    parser.SetFilter("type", 0x4000L);
    LogElement st;
    ASSERT_EQ(parser.GetLogElement(st), QARN_PARSER_OK);
    EXPECT_EQ(Text(st), "first error");
    // Nothing new: no record, and the end comes as it did.
    ASSERT_EQ(parser.ReadAdded(), QARN_PARSER_OK);
    ASSERT_EQ(client.Log("C", "M", 0xC000, 1, "second error"), 1);
    ASSERT_EQ(client.Log("C", "M", 0x8000, 1, "second customer"), 1);
    // The document is still held: the new records join after the one not yet walked.
    ASSERT_EQ(parser.ReadAdded(), QARN_PARSER_OK);
    ASSERT_EQ(parser.GetLogElement(st), QARN_PARSER_OK);
    EXPECT_EQ(Text(st), "second error");
    EXPECT_EQ(parser.GetLogElement(st), QARN_PARSER_END);
    // After the end, ReadAdded gives a document of the new records alone.
    ASSERT_EQ(client.Log("C", "M", 0xC000, 1, "third error"), 1);
    ASSERT_EQ(parser.ReadAdded(), QARN_PARSER_OK);
    ASSERT_EQ(parser.GetLogElement(st), QARN_PARSER_OK);
    EXPECT_EQ(Text(st), "third error");
    EXPECT_EQ(parser.GetLogElement(st), QARN_PARSER_END);
}

TEST_F(ReaderFollowCallTest, AHalfWrittenRecordOfAWriterThatDoesNotLockAsksForAFullRead)
{
    CWriterClient client;
    ASSERT_EQ(client.Log("C", "M", 0x8000, 1, "whole"), 1);
    const std::string sPath = LogFile();
    CQarn_LogParser parser;
    ASSERT_EQ(parser.Open(sPath.c_str()), QARN_PARSER_OK);
    // The end tag overwritten by the start of a record, as a writer without the lock would.
    const std::string sBytes = ReadBytes(sPath);
    const std::size_t nEnd = sBytes.rfind("</messages>");
    ASSERT_NE(nEnd, std::string::npos);
    WriteBytes(sPath, sBytes.substr(0, nEnd) + "<msg timestamp=\"05/03/2004 14:07:09.250\" cla");
    const CWriterMuted muted(m_sName);
    EXPECT_EQ(parser.ReadAdded(), QARN_PARSER_FILE_CHANGED);
    EXPECT_NE(parser.Open(sPath.c_str()), QARN_PARSER_OK);
}

TEST_F(ReaderFollowCallTest, ALockHeldTooLongIsTryAgainLater)
{
    CWriterClient client;
    ASSERT_EQ(client.Log("C", "M", 0x8000, 1, "one"), 1);
    const std::string sPath = LogFile();
    CQarn_LogParser parser;
    ASSERT_EQ(parser.Open(sPath.c_str()), QARN_PARSER_OK);
    parser.SetLockWait(0);
    {
        const int fd = ::open(sPath.c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        CQarn_FileLock lock(fd, CQarn_FileLock::EXCLUSIVE);
        ASSERT_TRUE(lock.IsHeld());
        const CWriterMuted muted(m_sName);
        EXPECT_EQ(parser.ReadAdded(), QARN_PARSER_PARSE_FAILED);
        EXPECT_NE(std::string(parser.GetLastFailureText()).find("locked by another process"),
                  std::string::npos)
            << parser.GetLastFailureText();
        ::close(fd);
    }
    // Nothing was lost: once the lock is free the same read gives the new record.
    ASSERT_EQ(client.Log("C", "M", 0x8000, 1, "two"), 1);
    ASSERT_EQ(parser.ReadAdded(), QARN_PARSER_OK);
    LogElement st;
    ASSERT_EQ(parser.GetLogElement(st), QARN_PARSER_OK);
    EXPECT_EQ(Text(st), "one");
    ASSERT_EQ(parser.GetLogElement(st), QARN_PARSER_OK);
    EXPECT_EQ(Text(st), "two");
}

// After the root's end tag a zero byte ends the document: what follows it, up to the file's
// last end tag, is no part of it, and neither is what a writer inserts before that last tag.
// Reading on from there would give records that a full read never gives.
namespace {
std::string Zero() { return std::string(1, '\0'); }

std::string Record(int nId)
{
    return RecordText(RecordSpec().Id(std::to_string(nId)).Body("record " + std::to_string(nId)));
}

// Records nFirst to nLast, each followed by its empty line.
std::string Records(int nFirst, int nLast)
{
    std::string s;
    for (int n = nFirst; n <= nLast; ++n) {
        s += Record(n) + "\n";
    }
    return s;
}

struct ZeroByteCase
{
    const char* name;
    std::string sOpened;                // the file's content when it is opened, before its end tag
    std::vector<std::string> inserted;  // what is inserted before the last end tag, in turn
    int nWorkers;                       // of the following parser
};

const ZeroByteCase ZERO_BYTE_CASES[] = {
    {"in_the_file_opened",
     Records(1, 2) + "</messages>" + Zero() + "\n" + Records(3, 4),
     {Records(5, 5), Records(6, 7)},
     1},
    {"in_the_last_piece_of_a_split",
     Records(1, 12) + "</messages>" + Zero() + "\n" + Records(13, 13),
     {Records(14, 14)},
     2},
    {"before_a_second_end_tag", Records(1, 2) + "</messages>" + Zero(), {Records(3, 3)}, 1},
    {"in_the_bytes_read_on",
     Records(1, 2),
     {Records(3, 3) + "</messages>" + Zero() + "\n" + Records(4, 4), Records(5, 5), Records(6, 6)},
     1},
};

class ReaderFollowZeroByteTest : public ReaderTest,
                                 public ::testing::WithParamInterface<ZeroByteCase>
{
};
}  // namespace

TEST_P(ReaderFollowZeroByteTest, NothingAfterItIsReadOn)
{
    const ZeroByteCase& rCase = GetParam();
    const FollowFilterCase& rFilter = FOLLOW_FILTERS[0];
    const std::string sPath = TempPath("zero-05.xml");
    const std::string sEndTag = QARN_END_ROOT_ELEMENT;
    std::string sText = std::string(QARN_XML_HEAD, QARN_XML_HEAD_LENGTH - QARN_END_ROOT_LENGTH) +
                        rCase.sOpened + sEndTag;
    WriteBytes(sPath, OnDisk(sText));
    CFollower follower(sPath, m_sName, rFilter);
    follower.SetWorkers(rCase.nWorkers);
    ASSERT_TRUE(follower.Step());
    ASSERT_TRUE(follower.IsOpen());
    EXPECT_EQ(ListDifference(follower.Seen(), FullRead(sPath, m_sName, rFilter)), "");
    if (rCase.nWorkers > 1) {
        // The split was used, so that its check of the last piece ran.
        CQarn_LogParser parser;
        parser.SetWorkers(rCase.nWorkers);
        ASSERT_EQ(parser.Open(sPath.c_str()), QARN_PARSER_OK);
        EXPECT_TRUE(parser.GetLastParse().bSplitUsed);
    }
    for (std::size_t i = 0; i < rCase.inserted.size(); ++i) {
        SCOPED_TRACE("insertion " + std::to_string(i));
        // As the writer inserts: over the last end tag, then the end tag again.
        sText = sText.substr(0, sText.size() - sEndTag.size()) + rCase.inserted[i] + sEndTag;
        WriteBytes(sPath, OnDisk(sText));
        ASSERT_TRUE(follower.Step()) << follower.Unexpected();
        EXPECT_EQ(ListDifference(follower.Seen(), FullRead(sPath, m_sName, rFilter)), "");
    }
    // The full read stops at the zero byte: the insertions after it never show.
    EXPECT_GT(follower.Reopened(), 1);
}

INSTANTIATE_TEST_SUITE_P(Files, ReaderFollowZeroByteTest, ::testing::ValuesIn(ZERO_BYTE_CASES),
                         CaseName());

// A file that grows while it is read: every read on gives whole records, never one asked to
// read the file again, and at the end the records equal a full read.
using ReaderFollowConcurrencyTest = ReaderTest;

TEST_F(ReaderFollowConcurrencyTest, AGrowingFileNeverGivesAHalfRecord)
{
    constexpr int RECORDS = 600;
    CWriterClient client;
    ASSERT_EQ(client.Log("C", "M", 0x8000, 1, "before"), 1);
    const std::string sPath = LogFile();
    const FollowFilterCase filter{"none", "", 0};
    CFollower follower(sPath, m_sName, filter);
    ASSERT_TRUE(follower.Step());
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        CWriterClient childClient;
        for (int i = 0; i < RECORDS; ++i) {
            const std::string sText = "growing " + std::to_string(i) + std::string(i % 97, 'x');
            childClient.Log("CChild", "Grow", 0x8000, 1, sText.c_str());
        }
        ::_exit(0);
    }
    int nStatus = 0;
    pid_t nDone = 0;
    while ((nDone = ::waitpid(pid, &nStatus, WNOHANG)) == 0) {
        ASSERT_TRUE(follower.Step()) << follower.Unexpected();
    }
    ASSERT_EQ(nDone, pid);
    ASSERT_TRUE(follower.Step());
    EXPECT_EQ(follower.Reopened(), 1) << "a read on asked for a full read";
    EXPECT_EQ(follower.Seen().size(), static_cast<std::size_t>(RECORDS + 1));
    EXPECT_EQ(ListDifference(follower.Seen(), FullRead(sPath, m_sName, filter)), "");
}
