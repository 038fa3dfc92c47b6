// What a crash or an older writer leaves beside the day files: a day file with a temporary
// name as its second name, and temporary files. The writer removes what is verifiably its own.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <filesystem>
#include <string>

#include "CQarn_Clock.h"
#include "CQarn_LogWriter.h"
#include "DayFileFixture.h"
#include "SyscallFaults.h"

namespace {
// The id is the one part that differs between records, so the tests read it back to tell which
// record reached the day file.
std::string Record(int nId)
{
    return "<msg timestamp=\"05/03/2004 14:07:09.250\" class=\"CLeft\" method=\"Over\" "
           "threadid=\"1\" type=\"32768\" id=\"" +
           std::to_string(nId) + "\">\nrecord\n</msg>\n";
}

// Sets a file's access and modification times nSeconds into the past (real time).
void MakeOld(const std::string& sPath, long nSeconds)
{
    // Taken from the system clock, because the file times compared here are real ones, not those
    // of the fixed test clock. An age of 0 stamps the file as modified just now.
    const timespec stOld{std::time(nullptr) - nSeconds, 0};
    const timespec astTimes[2] = {stOld, stOld};
    ASSERT_EQ(utimensat(AT_FDCWD, sPath.c_str(), astTimes, AT_SYMLINK_NOFOLLOW), 0) << sPath;
}
}  // namespace

// A second name of today's customer file, as a name in its directory made from the base name
// and the day file's name, and whether the writer may take it for its own leftover.
struct SecondNameCase
{
    const char* name;
    // A plain function pointer: the lambdas below capture nothing and so convert to it. It gives a
    // bare file name, and the test puts the directory in front.
    std::string (*compose)(const std::string& sName, const std::string& sFile);
    bool bOurs;
};

// Links a second name to a day file that already holds a record, then writes again. For a name of
// the writer's own, that second write must remove the name and still append; for another name it
// must fail and leave both names and the bytes alone.
class SecondNameTest : public DayFileTest, public ::testing::WithParamInterface<SecondNameCase>
{
};

TEST_P(SecondNameTest, OnlyATemporaryNameOfOursIsRemoved)
{
    const SecondNameCase& c = GetParam();
    // Makes the day file, so that there is something to link to.
    ASSERT_EQ(theLogWriter.Write(QARN_MSG_CUSTOMER, Record(1).c_str()), 0);
    const std::string sFile = std::filesystem::path(DayFile(5)).filename().string();
    const std::string sSecond = m_sDirectory + "/" + c.compose(m_sName, sFile);
    ASSERT_EQ(link(DayFile(5).c_str(), sSecond.c_str()), 0);
    const std::string sBefore = ReadBytes(DayFile(5));

    EXPECT_EQ(theLogWriter.Write(QARN_MSG_CUSTOMER, Record(2).c_str()),
              c.bOurs ? 0 : CQarn_LogWriter::HARD_LINKED);
    struct stat st = {};
    ASSERT_EQ(lstat(DayFile(5).c_str(), &st), 0);
    if (c.bOurs) {
        EXPECT_FALSE(FileExists(sSecond));
        EXPECT_EQ(st.st_nlink, 1u);
        const auto records = ParseDayFile(DayFile(5));
        // Both records must be there: the name was dropped from the same file, which was not made
        // anew. The size is asserted first because records[1] is read next.
        ASSERT_EQ(records.size(), 2u);
        EXPECT_EQ(records[1].attributes.at("id"), "2");
    } else {
        EXPECT_TRUE(FileExists(sSecond));
        EXPECT_EQ(st.st_nlink, 2u);
        EXPECT_EQ(ReadBytes(DayFile(5)), sBefore);
    }
}

// Two endings after the dot and the day file's name are accepted: two decimal numbers, or 16 hex
// digits.
INSTANTIATE_TEST_SUITE_P(
    Names, SecondNameTest,
    ::testing::Values(SecondNameCase{"temporary_name_of_pid_and_counter",
                                     [](const std::string&, const std::string& sFile) {
                                         return "." + sFile + ".4242.7";
                                     },
                                     true},
                      SecondNameCase{"random_temporary_name",
                                     [](const std::string&, const std::string& sFile) {
                                         return "." + sFile + ".0123456789abcdef";
                                     },
                                     true},
                      SecondNameCase{"temporary_name_of_another_day",
                                     [](const std::string& sName, const std::string&) {
                                         // The right shape, but for day 06 while the linked file
                                         // is that of day 05, so it cannot be a leftover of this
                                         // file.
                                         return "." + sName + "-06.xml.4242.7";
                                     },
                                     false},
                      SecondNameCase{"other_hidden_name",
                                     [](const std::string&, const std::string& sFile) {
                                         return "." + sFile + ".backup";
                                     },
                                     false},
                      SecondNameCase{"short_random_part",
                                     [](const std::string&, const std::string& sFile) {
                                         // 15 hex digits, one short of the accepted 16.
                                         return "." + sFile + ".0123456789abcde";
                                     },
                                     false},
                      SecondNameCase{"visible_copy",
                                     [](const std::string&, const std::string&) {
                                         // The explicit std::string gives the lambda the return
                                         // type that the function pointer needs; a bare literal
                                         // would make it const char*.
                                         return std::string("copy.xml");
                                     },
                                     false}),
    [](const auto& row) { return std::string(row.param.name); });

class LeftoverTest : public DayFileTest
{
};

TEST_F(LeftoverTest, OldTemporaryFilesOfOursGoWhenADayFileIsMade)
{
    struct Entry
    {
        std::string sName;
        long nAge;  // seconds since its last modification
        bool bDirectory;
        bool bRemoved;
    };
    const std::string& n = m_sName;
    // Unlike a second name, a leftover may belong to another day of the same base name, as the one
    // for day 17 shows. Kept are a fresh file, an ending that is not a number pair or 16 hex
    // digits, a one-digit day, another base name and a directory. The ages 0 and 120 lie on either
    // side of the writer's age limit without fixing it exactly.
    const Entry aEntries[] = {
        {"." + n + "-05.xml.4242.7", 120, false, true},
        {"." + n + "-17-d.xml.99.0", 3600, false, true},
        {"." + n + "-05.xml.0123456789abcdef", 120, false, true},
        {"." + n + "-05.xml.4242.8", 0, false, false},  // a creation may be under way
        {"." + n + "-05.xml.notes", 120, false, false},
        {"." + n + "-5.xml.4242.7", 120, false, false},
        {".other-05.xml.4242.7", 120, false, false},
        {"." + n + "-06.xml.1.1", 120, true, false},
    };
    for (const Entry& entry : aEntries) {
        const std::string sPath = m_sDirectory + "/" + entry.sName;
        if (entry.bDirectory) {
            ASSERT_EQ(mkdir(sPath.c_str(), 0700), 0);
        } else {
            WriteBytes(sPath, "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\r\n<messages>\r\n");
        }
        // Must come after the content is written, since writing sets the modification time to now.
        MakeOld(sPath, entry.nAge);
    }
    // The first record makes the day file, and that is when the old temporary files are cleared.
    ASSERT_EQ(theLogWriter.Write(QARN_MSG_CUSTOMER, Record(1).c_str()), 0);
    for (const Entry& entry : aEntries) {
        EXPECT_EQ(FileExists(m_sDirectory + "/" + entry.sName), !entry.bRemoved) << entry.sName;
    }
    EXPECT_EQ(ParseDayFile(DayFile(5)).size(), 1u);
}

TEST_F(LeftoverTest, WriterKilledBetweenLinkAndUnlinkLeavesARandomNameThatTheNextOneRemoves)
{
    // In a child: a file system without unnamed files, so the day file is made under a
    // temporary name, and an unlink that never happens, as if the writer died just before.
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    // The failing system calls stay confined to the child, so the parent can unlink normally
    // later. The exit status carries the result: 0 for the expected EIO, 2 when the calls could
    // not be made to fail, 3 for another answer from Write. _exit keeps the child from running the
    // rest of the test program.
    if (pid == 0) {
        if (!FailUnnamedFilesAndUnlink()) {
            _exit(2);
        }
        _exit(theLogWriter.Write(QARN_MSG_CUSTOMER, Record(1).c_str()) == EIO ? 0 : 3);
    }
    int nStatus = 0;
    ASSERT_EQ(waitpid(pid, &nStatus, 0), pid);
    ASSERT_TRUE(WIFEXITED(nStatus)) << nStatus;
    // Checked before the assertion on 0, so that a system without such filtering skips the test
    // instead of failing it.
    if (WEXITSTATUS(nStatus) == 2) {
        GTEST_SKIP() << "cannot filter system calls here";
    }
    ASSERT_EQ(WEXITSTATUS(nStatus), 0) << "the unlink that failed was not reported";

    // The day file with a second, hidden name: 16 random hex digits, nothing of the pid.
    const std::string sFile = std::filesystem::path(DayFile(5)).filename().string();
    // Stays empty if the day file is alone in the directory, which the length check below then
    // reports.
    std::string sSecond;
    for (const auto& entry : std::filesystem::directory_iterator(m_sDirectory)) {
        const std::string sEntry = entry.path().filename().string();
        if (sEntry != sFile) {
            sSecond = sEntry;
        }
    }
    // Dot, file name, dot and 16 digits: for a day file app-05.xml that is 1 + 10 + 1 + 16 = 28,
    // with the digits starting at index 12. It is fatal because the digit search below would also
    // pass on an empty name.
    ASSERT_EQ(sSecond.size(), 1 + sFile.size() + 1 + 16) << sSecond;
    EXPECT_EQ(sSecond.substr(0, sFile.size() + 2), "." + sFile + ".");
    EXPECT_EQ(sSecond.find_first_not_of("0123456789abcdef", sFile.size() + 2), std::string::npos);
    EXPECT_EQ(sSecond.find(std::to_string(pid)), std::string::npos);
    struct stat st = {};
    ASSERT_EQ(lstat(DayFile(5).c_str(), &st), 0);
    EXPECT_EQ(st.st_nlink, 2u);

    // The parent finds the day file with two links, removes the hidden name and goes on to write
    // its record in the same call.
    EXPECT_EQ(theLogWriter.Write(QARN_MSG_CUSTOMER, Record(2).c_str()), 0);
    EXPECT_FALSE(FileExists(m_sDirectory + "/" + sSecond));
    ASSERT_EQ(lstat(DayFile(5).c_str(), &st), 0);
    EXPECT_EQ(st.st_nlink, 1u);
    const auto records = ParseDayFile(DayFile(5));
    // One record, not two: the child's Write failed at the unlink, before its own record went into
    // the file.
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].attributes.at("id"), "2");
}
