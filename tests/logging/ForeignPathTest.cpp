// Day files and directory symlinks that another user could have planted: in a directory that
// others can write to, the writer follows and writes only what it can trust.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "CQarn_Clock.h"
#include "CQarn_LogWriter.h"
#include "DayFileFixture.h"
#include "QarnFileTime.h"

namespace {
const std::string RECORD =
    "<msg timestamp=\"05/03/2004 14:07:09.250\" class=\"C\" method=\"M\" threadid=\"1\" "
    "type=\"32768\" id=\"1\">\nforeign\n</msg>\n";
// Serves as both user and group id. The rows that use it run as root, so it always differs from
// the writer's own user.
constexpr uid_t NOBODY = 65534;
// A complete day file without records. It ends with the end tag and no line end after it, and a
// refused write must leave exactly these bytes.
const std::string SKELETON =
    "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\r\n<messages>\r\n"
    "</messages>";
}  // namespace

// Today's customer file, ready to take the record, in a directory of the given mode.
struct ForeignFileCase
{
    const char* name;
    mode_t nDirectoryMode;
    bool bOtherOwner;  // the file belongs to nobody (needs root)
    mode_t nFileMode;
    // What Write returns; 0 also means that the record must be in the file afterwards.
    int nExpected;
};

class ForeignFileTest : public DayFileTest, public ::testing::WithParamInterface<ForeignFileCase>
{
};

// Builds the directory and the file by hand, then makes a single Write and checks both its result
// and the file's content.
TEST_P(ForeignFileTest, IsWrittenOnlyWhenTrusted)
{
    const ForeignFileCase& c = GetParam();
    if (c.bOtherOwner && geteuid() != 0) {
        GTEST_SKIP() << "needs root to give the file to another user";
    }
    const std::string sShared = m_sDirectory + "/shared";
    ASSERT_EQ(mkdir(sShared.c_str(), 0700), 0);
    // The mode is set separately because the umask would take bits from the mode given to mkdir:
    // with a umask of 022, 01777 would lose its write bits for group and others.
    ASSERT_EQ(chmod(sShared.c_str(), c.nDirectoryMode), 0);
    const std::string sFile = sShared + "/" + m_sName + "-05.xml";
    WriteBytes(sFile, SKELETON);
    const int fd = open(sFile.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    // The file name carries only the day, 05, so a creation time is set as well to make this
    // today's file.
    ASSERT_TRUE(QarnSetFileCreationTime(fd, QarnTime(nullptr)));
    // Like the chmod above, fchmod is not subject to the umask, so 0666 really stays writable by
    // others.
    ASSERT_EQ(fchmod(fd, c.nFileMode), 0);
    if (c.bOtherOwner) {
        ASSERT_EQ(fchown(fd, NOBODY, NOBODY), 0);
    }
    close(fd);
    // Setting the directory succeeds in every row, the refused ones included; the refusal comes
    // from Write.
    ASSERT_EQ(theLogWriter.SetDirectory(sShared.c_str()), 0);

    EXPECT_EQ(theLogWriter.Write(QARN_MSG_CUSTOMER, RECORD.c_str()), c.nExpected);
    if (c.nExpected == 0) {
        EXPECT_EQ(ParseDayFile(sFile).size(), 1u);
    } else {
        EXPECT_EQ(ReadBytes(sFile), SKELETON);
    }
}

// A file that others can write to is refused even in a 0700 directory, and 0606 shows that the bit
// for others is enough by itself. The group's bit in 0664 does no harm. For a file of another user
// the directory decides: 0644 is accepted in a 0755 directory but refused in 0777 and in 01777, so
// the sticky bit does not help.
INSTANTIATE_TEST_SUITE_P(
    Files, ForeignFileTest,
    ::testing::Values(ForeignFileCase{"writable_by_others", 0700, false, 0666,
                                      CQarn_LogWriter::FOREIGN_FILE},
                      ForeignFileCase{"writable_by_others_in_a_shared_directory", 01777, false,
                                      0606, CQarn_LogWriter::FOREIGN_FILE},
                      ForeignFileCase{"another_users_in_a_shared_directory", 01777, true, 0644,
                                      CQarn_LogWriter::FOREIGN_FILE},
                      ForeignFileCase{"another_users_in_a_directory_others_can_write", 0777, true,
                                      0644, CQarn_LogWriter::FOREIGN_FILE},
                      ForeignFileCase{"own_in_a_shared_directory", 01777, false, 0644, 0},
                      ForeignFileCase{"own_writable_by_the_group", 01777, false, 0664, 0},
                      ForeignFileCase{"another_users_in_a_private_directory", 0755, true, 0644, 0}),
    [](const auto& row) { return std::string(row.param.name); });

// The first write makes the file and the second has to accept it again, so the mode given at
// creation must also pass the writer's own check of existing files.
TEST_F(DayFileTest, NewDayFileInASharedDirectoryIsNotWritableByOthers)
{
    const std::string sShared = m_sDirectory + "/shared";
    ASSERT_EQ(mkdir(sShared.c_str(), 0700), 0);
    ASSERT_EQ(chmod(sShared.c_str(), 01777), 0);
    ASSERT_EQ(theLogWriter.SetDirectory(sShared.c_str()), 0);
    const mode_t nOld = umask(0);  // nothing of the mode is taken away
    const int nFirst = theLogWriter.Write(QARN_MSG_CUSTOMER, RECORD.c_str());
    const int nSecond = theLogWriter.Write(QARN_MSG_CUSTOMER, RECORD.c_str());
    // The umask belongs to the whole process. It is put back before the first check, since a
    // failing ASSERT would return and leave it at 0 for later tests.
    umask(nOld);
    EXPECT_EQ(nFirst, 0);
    EXPECT_EQ(nSecond, 0);
    struct stat st = {};
    ASSERT_EQ(stat((sShared + "/" + m_sName + "-05.xml").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & S_IWOTH, 0u);
    EXPECT_EQ(ParseDayFile(sShared + "/" + m_sName + "-05.xml").size(), 2u);
}

// A symlink in the log directory's path, in a directory of the given mode, owned by nobody or
// by the writer's user; the directory set is "<dir>/link" plus a tail.
struct PathSymlinkCase
{
    const char* name;
    mode_t nDirectoryMode;
    bool bOtherOwner;
    // Appended to the link for the directory that is set, and to the target for the place where
    // the file is expected.
    const char* pcTail;
    int nExpected;
};

class PathSymlinkTest : public DayFileTest, public ::testing::WithParamInterface<PathSymlinkCase>
{
};

// The target is an ordinary directory of the writer's user outside the shared one, so a refusal
// can come only from the link or the directory that holds it.
TEST_P(PathSymlinkTest, IsFollowedOnlyWhenTrusted)
{
    const PathSymlinkCase& c = GetParam();
    if (c.bOtherOwner && geteuid() != 0) {
        GTEST_SKIP() << "needs root to give the symlink to another user";
    }
    const std::string sShared = m_sDirectory + "/shared";
    const std::string sTarget = m_sDirectory + "/target";
    ASSERT_EQ(mkdir(sShared.c_str(), 0700), 0);
    ASSERT_EQ(chmod(sShared.c_str(), c.nDirectoryMode), 0);
    ASSERT_EQ(mkdir(sTarget.c_str(), 0755), 0);
    const std::string sLink = sShared + "/link";
    ASSERT_EQ(symlink(sTarget.c_str(), sLink.c_str()), 0);
    if (c.bOtherOwner) {
        // lchown changes the owner of the link itself; chown would follow it and give away the
        // target.
        ASSERT_EQ(lchown(sLink.c_str(), NOBODY, NOBODY), 0);
    }
    ASSERT_EQ(theLogWriter.SetDirectory((sLink + c.pcTail).c_str()), 0);

    EXPECT_EQ(theLogWriter.Write(QARN_MSG_CUSTOMER, RECORD.c_str()), c.nExpected);
    // With the tail "/logs/app" the file is expected in target/logs/app. Neither level exists
    // beforehand, so an accepted link also shows that the writer makes missing levels behind it.
    const std::string sFile = sTarget + c.pcTail + "/" + m_sName + "-05.xml";
    EXPECT_EQ(FileExists(sFile), c.nExpected == 0);
    if (c.nExpected != 0) {
        // Refused again, and no missing level was made behind the link.
        EXPECT_EQ(theLogWriter.Write(QARN_MSG_CUSTOMER, RECORD.c_str()), c.nExpected);
        EXPECT_FALSE(FileExists(sTarget + "/logs"));
    }
}

// The same link of another user is refused in 01777 and 0777 and followed in 0755, where others
// cannot create entries. The writer's own link is followed even in the shared directory. The row
// with missing levels expects the refusal to come before any of them is made.
INSTANTIATE_TEST_SUITE_P(
    Links, PathSymlinkTest,
    ::testing::Values(PathSymlinkCase{"another_users_in_a_shared_directory", 01777, true, "",
                                      CQarn_LogWriter::UNTRUSTED_SYMLINK},
                      PathSymlinkCase{"another_users_before_missing_levels", 01777, true,
                                      "/logs/app", CQarn_LogWriter::UNTRUSTED_SYMLINK},
                      PathSymlinkCase{"another_users_in_a_directory_others_can_write", 0777, true,
                                      "", CQarn_LogWriter::UNTRUSTED_SYMLINK},
                      PathSymlinkCase{"own_in_a_shared_directory", 01777, false, "", 0},
                      PathSymlinkCase{"own_before_missing_levels", 01777, false, "/logs/app", 0},
                      PathSymlinkCase{"another_users_in_a_private_directory", 0755, true, "", 0}),
    [](const auto& row) { return std::string(row.param.name); });

// Shows that one successful walk of the path is not relied on for good: the directory is swapped
// for a link between two records, and the clock then moves to the next day.
TEST_F(DayFileTest, PathIsWalkedAgainWhenADayFileIsMade)
{
    if (geteuid() != 0) {
        GTEST_SKIP() << "needs root to give the symlink to another user";
    }
    // The first record walks the path; a stranger's symlink that replaces a level later is
    // found when the next day's file is made.
    const std::string sShared = m_sDirectory + "/shared";
    ASSERT_EQ(mkdir(sShared.c_str(), 0700), 0);
    ASSERT_EQ(chmod(sShared.c_str(), 01777), 0);
    ASSERT_EQ(mkdir((sShared + "/logs").c_str(), 0755), 0);
    ASSERT_EQ(theLogWriter.SetDirectory((sShared + "/logs").c_str()), 0);
    ASSERT_EQ(theLogWriter.Write(QARN_MSG_CUSTOMER, RECORD.c_str()), 0);

    const std::string sTarget = m_sDirectory + "/target";
    ASSERT_EQ(mkdir(sTarget.c_str(), 0755), 0);
    // Moving the real directory away, with the file of the 5th inside, frees its name for the
    // link.
    ASSERT_EQ(rename((sShared + "/logs").c_str(), (m_sDirectory + "/old-logs").c_str()), 0);
    ASSERT_EQ(symlink(sTarget.c_str(), (sShared + "/logs").c_str()), 0);
    ASSERT_EQ(lchown((sShared + "/logs").c_str(), NOBODY, NOBODY), 0);
    // On the 6th the writer needs a file that does not exist yet, which leads it through the path
    // again.
    CQarn_Clock::SetFixedUtc(2004, 3, 6, 9, 0, 0, 0);
    EXPECT_EQ(theLogWriter.Write(QARN_MSG_CUSTOMER, RECORD.c_str()),
              CQarn_LogWriter::UNTRUSTED_SYMLINK);
    // The refusal must come before the file is made, so nothing may appear in the link's target.
    EXPECT_FALSE(FileExists(sTarget + "/" + m_sName + "-06.xml"));
}
