// An insertion that fails part way and whose undoing fails too: the file size limit cuts the
// write at a chosen byte, and a system call filter makes every ftruncate fail. The record
// whose Write failed must never surface, whatever the next writer repairs.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstddef>
#include <string>

#include "CQarn_LogWriter.h"
#include "DayFileFixture.h"
#include "SyscallFaults.h"

namespace {
std::string Record(int nId)
{
    return "<msg timestamp=\"05/03/2004 14:07:09.250\" class=\"CFault\" method=\"Twice\" "
           "threadid=\"1\" type=\"32768\" id=\"" +
           std::to_string(nId) + "\">\nrecord " + std::to_string(nId) + "\n</msg>\n";
}

}  // namespace

// Where the failed write stops, in bytes of the insertion, and the state of the file before it.
struct DoubleFaultCase
{
    const char* name;
    bool bTorn;       // the file was cut just after a record's end tag: the insertion repairs it
    int nCutFromEnd;  // the write stops this many bytes before the insertion's end
};

class DoubleFaultTest : public DayFileTest, public ::testing::WithParamInterface<DoubleFaultCase>
{
};

TEST_P(DoubleFaultTest, RecordWhoseWriteFailedNeverSurfaces)
{
    const DoubleFaultCase& c = GetParam();
    ASSERT_EQ(theLogWriter.Write(QARN_MSG_CUSTOMER, Record(1).c_str()), 0);
    if (c.bTorn) {
        const std::string sFull = ReadBytes(DayFile(5));
        WriteBytes(DayFile(5), sFull.substr(0, sFull.rfind("</msg>") + 6));
    }
    const std::string sBefore = ReadBytes(DayFile(5));
    // The insertion: at the old end tag, or after the record's end tag with a line end and
    // an empty line first; then the record, a line end and the end tag.
    const off_t nOffset = static_cast<off_t>(sBefore.size()) - (c.bTorn ? 0 : 11);
    const std::size_t nInsert = (c.bTorn ? 4 : 0) + OnDisk(Record(2)).size() + 2 + 11;
    const off_t nLimit = nOffset + static_cast<off_t>(nInsert) - c.nCutFromEnd;

    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // EFBIG instead of the signal at the limit, as the writer's header asks of a program.
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit stLimit{static_cast<rlim_t>(nLimit), static_cast<rlim_t>(nLimit)};
        if (setrlimit(RLIMIT_FSIZE, &stLimit) != 0 || !FailEveryTruncate()) {
            _exit(2);
        }
        const int nResult = theLogWriter.Write(QARN_MSG_CUSTOMER, Record(2).c_str());
        _exit(nResult == EFBIG ? 0 : 3);
    }
    int nStatus = 0;
    ASSERT_EQ(waitpid(pid, &nStatus, 0), pid);
    ASSERT_TRUE(WIFEXITED(nStatus)) << nStatus;
    if (WEXITSTATUS(nStatus) == 2) {
        GTEST_SKIP() << "cannot limit the file size or filter system calls here";
    }
    ASSERT_EQ(WEXITSTATUS(nStatus), 0) << "the failed write did not give EFBIG";
    ASSERT_NE(ReadBytes(DayFile(5)), sBefore) << "the fault left nothing to repair";

    EXPECT_EQ(theLogWriter.Write(QARN_MSG_CUSTOMER, Record(3).c_str()), 0);
    const auto records = ParseDayFile(DayFile(5));
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].attributes.at("id"), "1");
    EXPECT_EQ(records[1].attributes.at("id"), "3");
    // Repaired to what a successful insertion of record 3 would have made of the file.
    const std::string sAcknowledged = c.bTorn ? sBefore + "\r\n\r\n" : sBefore.substr(0, nOffset);
    EXPECT_EQ(ReadBytes(DayFile(5)), sAcknowledged + OnDisk(Record(3)) + "\r\n</messages>");
}

INSTANTIATE_TEST_SUITE_P(
    Cuts, DoubleFaultTest,
    ::testing::Values(DoubleFaultCase{"in_the_record_text", false, 40},
                      DoubleFaultCase{"after_the_records_end_tag", false, 13},
                      DoubleFaultCase{"in_the_end_tag", false, 4},
                      DoubleFaultCase{"before_the_last_byte", false, 1},
                      DoubleFaultCase{"torn_file_in_the_record_text", true, 40},
                      DoubleFaultCase{"torn_file_after_the_records_end_tag", true, 13},
                      DoubleFaultCase{"torn_file_in_the_end_tag", true, 4}),
    [](const auto& row) { return std::string(row.param.name); });
