// A full file system: a failed insertion leaves the day file exactly as it was.
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "CQarn_Clock.h"
#include "CQarn_LogWriter.h"
#include "DayFileFixture.h"

namespace {
// One record whose text is nLength characters of the letter c.
std::string Record(int nNumber, std::size_t nLength, char c)
{
    return "<msg timestamp=\"05/03/2004 14:07:09.250\" class=\"CFull\" method=\"Fill\" "
           "threadid=\"1\" type=\"32768\" id=\"" +
           std::to_string(nNumber) + "\">\n" + std::string(nLength, c) + "\n</msg>\n";
}

// The bytes a successful insertion of sRecord makes of a complete day file.
std::string Inserted(const std::string& sBefore, const std::string& sRecord)
{
    return sBefore.substr(0, sBefore.size() - QARN_END_ROOT_LENGTH) + OnDisk(sRecord) + "\r\n" +
           QARN_END_ROOT_ELEMENT;
}

// Writes a file until the file system refuses more; returns its path.
std::string FillUp(const std::string& sDirectory)
{
    const std::string sPath = sDirectory + "/filler";
    const int fd = open(sPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    EXPECT_GE(fd, 0) << std::strerror(errno);
    const std::string sBlock(4096, 'f');
    for (;;) {
        const ssize_t n = write(fd, sBlock.data(), sBlock.size());
        if (n <= 0) {
            EXPECT_EQ(errno, ENOSPC);
            break;
        }
    }
    // What the last page of the filler could not take is left for a byte-sized tail too.
    while (write(fd, "f", 1) == 1) {
    }
    close(fd);
    return sPath;
}
}  // namespace

// A tmpfs of 1 MB mounted in a mount namespace of this process only, so that it disappears with
// the process whatever happens to the test; it is unmounted in TearDown as well.
class FullDiskTest : public DayFileTest
{
protected:
    void SetUp() override
    {
        DayFileTest::SetUp();
        m_sTop = m_sDirectory;
        if (geteuid() != 0) {
            GTEST_SKIP() << "needs root to mount a 1 MB tmpfs for the full-disk case";
        }
        if (unshare(CLONE_NEWNS) != 0 ||
            mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
            GTEST_SKIP() << "cannot make a private mount namespace: " << std::strerror(errno);
        }
        m_sMount = m_sDirectory + "/small";
        ASSERT_EQ(mkdir(m_sMount.c_str(), 0700), 0);
        if (mount("qarn-full", m_sMount.c_str(), "tmpfs", MS_NOSUID | MS_NODEV,
                  "size=1m,mode=0700") != 0) {
            GTEST_SKIP() << "cannot mount a tmpfs: " << std::strerror(errno);
        }
        m_bMounted = true;
        m_sDirectory = m_sMount;  // the day files go onto the small file system
        ASSERT_EQ(theLogWriter.SetDirectory(m_sMount.c_str()), 0);
    }
    void TearDown() override
    {
        theLogWriter.SetDirectory("");
        if (m_bMounted) {
            EXPECT_EQ(umount2(m_sMount.c_str(), MNT_DETACH), 0) << std::strerror(errno);
        }
        m_sDirectory = m_sTop;
        DayFileTest::TearDown();
    }

    // The records of the file in order, as the XML parser reads them: the texts' first letters.
    std::string Letters(const std::string& sPath)
    {
        std::string sLetters;
        for (const ParsedRecord& record : ParseDayFile(sPath)) {
            sLetters += record.sText.size() > 1 ? record.sText[1] : '?';
        }
        return sLetters;
    }

    std::string m_sTop;  // the test's own directory, which holds the mount point
    std::string m_sMount;
    bool m_bMounted = false;
};

TEST_F(FullDiskTest, FailedInsertionLeavesTheFileAsItWasAndTheNextOneAppends)
{
    ASSERT_EQ(theLogWriter.Write(QARN_MSG_CUSTOMER, Record(0, 10, 'a').c_str()), 0);
    const std::string sFiller = FillUp(m_sMount);
    // Records of growing size: the small ones fit into the file's last page, the others need
    // a page the file system does not have, and fail part way through their write.
    std::string sLetters = "a";
    int nFailures = 0;
    for (int n = 1; n < 40; ++n) {
        SCOPED_TRACE("record " + std::to_string(n));
        const char c = static_cast<char>('b' + n % 24);
        const std::string sRecord = Record(n, static_cast<std::size_t>(n) * 97, c);
        const std::string sBefore = ReadBytes(DayFile(5));
        const int nResult = theLogWriter.Write(QARN_MSG_CUSTOMER, sRecord.c_str());
        if (nResult == 0) {
            EXPECT_EQ(ReadBytes(DayFile(5)), Inserted(sBefore, sRecord));
            sLetters += c;
        } else {
            ++nFailures;
            EXPECT_EQ(nResult, ENOSPC);
            EXPECT_EQ(ReadBytes(DayFile(5)), sBefore);
        }
        EXPECT_EQ(Letters(DayFile(5)), sLetters);
        if (HasFailure()) {
            break;
        }
    }
    EXPECT_GT(nFailures, 0) << "the file system never ran full";
    // Once there is space again, the next record is appended as usual.
    ASSERT_EQ(std::remove(sFiller.c_str()), 0);
    const std::string sBefore = ReadBytes(DayFile(5));
    const std::string sRecord = Record(99, 3000, 'z');
    EXPECT_EQ(theLogWriter.Write(QARN_MSG_CUSTOMER, sRecord.c_str()), 0);
    EXPECT_EQ(ReadBytes(DayFile(5)), Inserted(sBefore, sRecord));
    EXPECT_EQ(Letters(DayFile(5)), sLetters + "z");
}

TEST_F(FullDiskTest, RepairThatCannotBeWrittenLeavesTheFileAsItWas)
{
    ASSERT_EQ(theLogWriter.Write(QARN_MSG_CUSTOMER, Record(0, 10, 'a').c_str()), 0);
    // A crash cut the file just after a record: the repair has to add a line end and the tag.
    const std::string sFull = ReadBytes(DayFile(5));
    const std::string sCut = sFull.substr(0, sFull.rfind("</msg>") + 6);
    WriteBytes(DayFile(5), sCut);
    const std::string sFiller = FillUp(m_sMount);
    // Both need a page more than the file has.
    for (std::size_t nLength : {5000u, 8000u}) {
        EXPECT_EQ(theLogWriter.Write(QARN_MSG_CUSTOMER, Record(1, nLength, 'b').c_str()), ENOSPC);
        EXPECT_EQ(ReadBytes(DayFile(5)), sCut);
    }
    ASSERT_EQ(std::remove(sFiller.c_str()), 0);
    EXPECT_EQ(theLogWriter.Write(QARN_MSG_CUSTOMER, Record(2, 10, 'c').c_str()), 0);
    const std::string sLetters = Letters(DayFile(5));
    EXPECT_EQ(sLetters.front(), 'a');
    EXPECT_EQ(sLetters.back(), 'c');
}

TEST_F(FullDiskTest, DayFileThatCannotBeCreatedIsNotLeftBehind)
{
    const std::string sFiller = FillUp(m_sMount);
    // The file of the 6th does not exist yet and its skeleton does not fit.
    CQarn_Clock::SetFixedUtc(2004, 3, 6, 14, 7, 9, 250);
    EXPECT_EQ(theLogWriter.Write(QARN_MSG_CUSTOMER, Record(1, 10, 'a').c_str()), ENOSPC);
    EXPECT_FALSE(FileExists(DayFile(6)));
    for (const auto& entry : std::filesystem::directory_iterator(m_sMount)) {
        EXPECT_EQ(entry.path().filename().string(), "filler") << "left behind: " << entry.path();
    }
    ASSERT_EQ(std::remove(sFiller.c_str()), 0);
    EXPECT_EQ(theLogWriter.Write(QARN_MSG_CUSTOMER, Record(1, 10, 'a').c_str()), 0);
    EXPECT_EQ(Letters(DayFile(6)), "a");
}
