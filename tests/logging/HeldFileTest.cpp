// The day file that the writer keeps open between records: whatever happens to the file or its
// name between two records, the second one goes into the file at the name, and nothing else
// changes.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "CQarn_Clock.h"
#include "CQarn_LogWriter.h"
#include "DayFileFixture.h"

namespace {
const std::string FIRST = "<msg id=\"1\">\nfirst\n</msg>\n";
const std::string SECOND = "<msg id=\"2\">\nsecond\n</msg>\n";
const std::string THIRD = "<msg id=\"3\">\nthird\n</msg>\n";

// The texts of a day file's records, as a real parser reads them back.
std::vector<std::string> TextsOf(const std::string& sPath)
{
    std::vector<std::string> vTexts;
    for (const ParsedRecord& record : ParseDayFile(sPath)) {
        vTexts.push_back(record.sText);
    }
    return vTexts;
}

// What happens between two records of theLogWriter, with the day file's path and a place
// beside it. Returns false when the step itself failed.
using Between = std::function<bool(const std::string& sDayFile, const std::string& sAside)>;

struct HeldCase
{
    const char* name;
    Between between;
    // The texts of the day file after the record that follows, and of the file put aside
    // (empty: no such file).
    std::vector<std::string> vDayFile;
    std::vector<std::string> vAside;
};

// Another writer of the same files, as a second program would be.
bool OtherWriterWrites(const std::string& sDayFile, const std::string& sRecord)
{
    const std::size_t nSlash = sDayFile.rfind('/');
    CQarn_LogWriter other;
    other.SetDirectory(sDayFile.substr(0, nSlash).c_str());
    const std::string sFile = sDayFile.substr(nSlash + 1);
    other.SetName(sFile.substr(0, sFile.rfind('-')).c_str());
    return other.AppendRecord(sRecord.c_str(), 0) == 0;
}

// A second process, a child of this one, which inherits the writer with its open day file.
bool ChildProcessWrites(const std::string& sRecord)
{
    const pid_t pid = fork();
    if (pid == 0) {
        _exit(theLogWriter.AppendRecord(sRecord.c_str(), 0) == 0 ? 0 : 1);
    }
    int nStatus = 0;
    return pid > 0 && waitpid(pid, &nStatus, 0) == pid && WIFEXITED(nStatus) &&
           WEXITSTATUS(nStatus) == 0;
}

const char* TEXT_1 = "\nfirst\n";
const char* TEXT_2 = "\nsecond\n";
const char* TEXT_3 = "\nthird\n";

class HeldFileTest : public DayFileTest, public ::testing::WithParamInterface<HeldCase>
{
};
}  // namespace

using HeldFileEdgeTest = DayFileTest;

TEST_P(HeldFileTest, NextRecordGoesIntoTheFileAtTheName)
{
    const HeldCase& row = GetParam();
    const std::string sDayFile = DayFile(5);
    const std::string sAside = m_sDirectory + "/aside.xml";
    // Customer records through Write, which looks the customer file's name up before its lock.
    ASSERT_EQ(theLogWriter.Write(0x8000, FIRST.c_str()), 0);
    ASSERT_EQ(theLogWriter.Write(0x8000, FIRST.c_str()), 0);  // now through the held file
    ASSERT_TRUE(row.between(sDayFile, sAside));
    const std::string sAsideBefore = FileExists(sAside) ? ReadBytes(sAside) : std::string();
    EXPECT_EQ(theLogWriter.Write(0x8000, THIRD.c_str()), 0);
    EXPECT_EQ(TextsOf(sDayFile), row.vDayFile);
    if (row.vAside.empty()) {
        EXPECT_FALSE(FileExists(sAside));
    } else {
        EXPECT_EQ(TextsOf(sAside), row.vAside);
        EXPECT_EQ(ReadBytes(sAside), sAsideBefore);  // not touched by the third record
    }
}

INSTANTIATE_TEST_SUITE_P(
    Between, HeldFileTest,
    ::testing::Values(HeldCase{"renamed",
                               [](const std::string& sDayFile, const std::string& sAside) {
                                   return std::rename(sDayFile.c_str(), sAside.c_str()) == 0;
                               },
                               {TEXT_3},
                               {TEXT_1, TEXT_1}},
                      HeldCase{"renamed_and_made_anew_by_another_writer",
                               [](const std::string& sDayFile, const std::string& sAside) {
                                   return std::rename(sDayFile.c_str(), sAside.c_str()) == 0 &&
                                          OtherWriterWrites(sDayFile, SECOND);
                               },
                               {TEXT_2, TEXT_3},
                               {TEXT_1, TEXT_1}},
                      HeldCase{"unlinked",
                               [](const std::string& sDayFile, const std::string&) {
                                   return unlink(sDayFile.c_str()) == 0;
                               },
                               {TEXT_3},
                               {}},
                      HeldCase{"replaced_in_the_next_month_by_another_writer",
                               [](const std::string& sDayFile, const std::string&) {
                                   CQarn_Clock::SetFixedUtc(2004, 4, 5, 9, 0, 0, 0);
                                   return OtherWriterWrites(sDayFile, SECOND);
                               },
                               {TEXT_2, TEXT_3},
                               {}},
                      HeldCase{"torn_and_repaired_by_another_writer",
                               [](const std::string& sDayFile, const std::string&) {
                                   // Cut inside the end tag, as a writer killed part way leaves it.
                                   const std::string sBytes = ReadBytes(sDayFile);
                                   WriteBytes(sDayFile, sBytes.substr(0, sBytes.size() - 4));
                                   return OtherWriterWrites(sDayFile, SECOND);
                               },
                               {TEXT_1, TEXT_1, TEXT_2, TEXT_3},
                               {}},
                      HeldCase{"cut_before_the_end_tag_by_another_program",
                               [](const std::string& sDayFile, const std::string&) {
                                   return truncate(sDayFile.c_str(),
                                                   static_cast<off_t>(ReadBytes(sDayFile).size() -
                                                                      QARN_END_ROOT_LENGTH)) == 0;
                               },
                               {TEXT_1, TEXT_1, TEXT_3},
                               {}},
                      HeldCase{"written_by_another_writer",
                               [](const std::string& sDayFile, const std::string&) {
                                   return OtherWriterWrites(sDayFile, SECOND);
                               },
                               {TEXT_1, TEXT_1, TEXT_2, TEXT_3},
                               {}},
                      HeldCase{"written_by_a_child_process",
                               [](const std::string&, const std::string&) {
                                   return ChildProcessWrites(SECOND);
                               },
                               {TEXT_1, TEXT_1, TEXT_2, TEXT_3},
                               {}},
                      HeldCase{"hard_linked_then_unlinked_again",
                               [](const std::string& sDayFile, const std::string& sAside) {
                                   // A second name for a moment: the file itself stays the day
                                   // file.
                                   return link(sDayFile.c_str(), sAside.c_str()) == 0 &&
                                          unlink(sAside.c_str()) == 0;
                               },
                               {TEXT_1, TEXT_1, TEXT_3},
                               {}}),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(HeldFileEdgeTest, HardLinkMadeWhileTheFileIsHeldIsRefusedAndLeftUnchanged)
{
    const std::string sDayFile = DayFile(5);
    const std::string sAside = m_sDirectory + "/aside.xml";
    ASSERT_EQ(theLogWriter.AppendRecord(FIRST.c_str(), 0), 0);
    ASSERT_EQ(link(sDayFile.c_str(), sAside.c_str()), 0);
    const std::string sBefore = ReadBytes(sDayFile);
    EXPECT_EQ(theLogWriter.AppendRecord(SECOND.c_str(), 0), CQarn_LogWriter::HARD_LINKED);
    EXPECT_EQ(ReadBytes(sDayFile), sBefore);
}

TEST_F(HeldFileEdgeTest, HeldFileMadeWritableByOthersIsRefused)
{
    const std::string sDayFile = DayFile(5);
    ASSERT_EQ(theLogWriter.AppendRecord(FIRST.c_str(), 0), 0);
    ASSERT_EQ(chmod(sDayFile.c_str(), 0666), 0);
    const std::string sBefore = ReadBytes(sDayFile);
    EXPECT_EQ(theLogWriter.AppendRecord(SECOND.c_str(), 0), CQarn_LogWriter::FOREIGN_FILE);
    EXPECT_EQ(ReadBytes(sDayFile), sBefore);
}

TEST_F(HeldFileEdgeTest, NewUtcDayGoesToTheFileOfThatDay)
{
    ASSERT_EQ(theLogWriter.AppendRecord(FIRST.c_str(), 0), 0);
    CQarn_Clock::SetFixedUtc(2004, 3, 6, 0, 0, 1, 0);
    ASSERT_EQ(theLogWriter.AppendRecord(SECOND.c_str(), 0), 0);
    EXPECT_EQ(TextsOf(DayFile(5)), std::vector<std::string>{TEXT_1});
    EXPECT_EQ(TextsOf(DayFile(6)), std::vector<std::string>{TEXT_2});
}

TEST_F(HeldFileEdgeTest, LevelEditedBetweenRecordsOfTheHeldDebugFileCountsAtTheNextRecord)
{
    // The debug file is open from the first record on; each edit decides the very next one.
    const struct
    {
        int nLevel;
        int nRecordsAfter;
    } astSteps[] = {{5, 1}, {5, 2}, {0, 2}, {3, 3}, {-1, 3}, {3, 4}};
    for (const auto& step : astSteps) {
        SetDebugLevel(step.nLevel);
        theLogWriter.Write(0x2003, FIRST.c_str());
        EXPECT_EQ(CountRecords(ReadBytes(DayFile(5, true))), step.nRecordsAfter)
            << "level " << step.nLevel;
        EXPECT_EQ(theLogWriter.GetDebugLevel(), step.nLevel);
    }
}
