// What the writer finds at a day file's name and must not touch: symlinks, hard links, FIFOs,
// directories and files that are not day files. It writes only into its own regular files.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>

#include "CQarn_Clock.h"
#include "CQarn_LogWriter.h"
#include "DayFileFixture.h"
#include "QarnFileTime.h"

namespace {
const std::string RECORD =
    "<msg timestamp=\"05/03/2004 14:07:09.250\" class=\"C\" method=\"M\" threadid=\"1\" "
    "type=\"32768\" id=\"1\">\nplanted\n</msg>\n";

// A complete day file of someone else's, 10 KB: exactly what a writer would gladly append to.
std::string VictimBytes()
{
    std::string sBytes = "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\r\n<messages>\r\n";
    while (sBytes.size() < 10 * 1024) {
        sBytes +=
            "<msg timestamp=\"01/01/2004 00:00:00.000\" class=\"V\" method=\"V\" "
            "threadid=\"1\" type=\"32768\" id=\"1\">\r\nvictim\r\n</msg>\r\n\r\n";
    }
    return sBytes + "</messages>";
}
}  // namespace

class HostileFileTest : public DayFileTest
{
protected:
    void SetUp() override
    {
        DayFileTest::SetUp();
        m_sVictim = m_sDirectory + "/elsewhere/victim.xml";
        std::filesystem::create_directory(m_sDirectory + "/elsewhere");
        WriteBytes(m_sVictim, VictimBytes());
        // Stops a writer that blocks on a FIFO, instead of hanging the test run.
        alarm(20);
    }
    void TearDown() override
    {
        alarm(0);
        DayFileTest::TearDown();
    }

public:
    // Marks a file as made by the writer in the given month.
    static void MarkCreated(const std::string& sPath, int nMonth)
    {
        const int fd = open(sPath.c_str(), O_RDONLY);
        ASSERT_GE(fd, 0);
        ASSERT_TRUE(QarnSetFileCreationTime(fd, CQarn_Clock::UtcToTime(2004, nMonth, 5)));
        close(fd);
    }

    std::string m_sVictim;
};

// One thing planted at today's customer file name, and what Write answers.
struct PlantedCase
{
    const char* name;
    std::function<void(HostileFileTest*, const std::string&)> plant;
    int nError;
    friend void PrintTo(const PlantedCase& c, std::ostream* os) { *os << c.name; }
};

class PlantedTest : public HostileFileTest, public ::testing::WithParamInterface<PlantedCase>
{
};

TEST_P(PlantedTest, IsRefusedWithAnErrorAndTheVictimStaysAsItWas)
{
    const PlantedCase& c = GetParam();
    c.plant(this, DayFile(5));
    struct stat stBefore = {};
    ASSERT_EQ(lstat(DayFile(5).c_str(), &stBefore), 0);
    const std::string sPlanted = S_ISREG(stBefore.st_mode) ? ReadBytes(DayFile(5)) : "";
    EXPECT_EQ(theLogWriter.Write(QARN_MSG_CUSTOMER, RECORD.c_str()), c.nError);
    EXPECT_EQ(theLogWriter.AppendRecord(RECORD.c_str(), 0), c.nError);
    EXPECT_EQ(ReadBytes(m_sVictim), VictimBytes());
    struct stat stAfter = {};
    ASSERT_EQ(lstat(DayFile(5).c_str(), &stAfter), 0);
    EXPECT_EQ(stAfter.st_ino, stBefore.st_ino);
    EXPECT_EQ(stAfter.st_mode, stBefore.st_mode);
    if (S_ISREG(stBefore.st_mode)) {
        EXPECT_EQ(ReadBytes(DayFile(5)), sPlanted);
    }
    // The last month's file of a day is not deleted when it is not the writer's either.
    CQarn_Clock::SetFixedUtc(2004, 4, 5);
    EXPECT_EQ(theLogWriter.Write(QARN_MSG_CUSTOMER, RECORD.c_str()), c.nError);
    struct stat stNextMonth = {};
    ASSERT_EQ(lstat(DayFile(5).c_str(), &stNextMonth), 0);
    EXPECT_EQ(stNextMonth.st_ino, stBefore.st_ino);
    EXPECT_EQ(ReadBytes(m_sVictim), VictimBytes());
}

INSTANTIATE_TEST_SUITE_P(
    Planted, PlantedTest,
    ::testing::Values(
        PlantedCase{"symlink_to_a_day_file",
                    [](HostileFileTest* pTest, const std::string& sPath) {
                        ASSERT_EQ(symlink(pTest->m_sVictim.c_str(), sPath.c_str()), 0);
                    },
                    ELOOP},
        PlantedCase{"symlink_to_nowhere",
                    [](HostileFileTest* pTest, const std::string& sPath) {
                        ASSERT_EQ(symlink((pTest->m_sVictim + ".new").c_str(), sPath.c_str()), 0);
                    },
                    ELOOP},
        PlantedCase{"hard_link_to_a_day_file",
                    [](HostileFileTest* pTest, const std::string& sPath) {
                        HostileFileTest::MarkCreated(pTest->m_sVictim, 3);
                        ASSERT_EQ(link(pTest->m_sVictim.c_str(), sPath.c_str()), 0);
                    },
                    EMLINK},
        PlantedCase{"fifo",
                    [](HostileFileTest*, const std::string& sPath) {
                        ASSERT_EQ(mkfifo(sPath.c_str(), 0600), 0);
                    },
                    ENOTSUP},
        PlantedCase{"unix_socket",
                    [](HostileFileTest*, const std::string& sPath) {
                        const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
                        ASSERT_GE(fd, 0);
                        // Bound by its file name from its directory: a socket path is short.
                        const std::filesystem::path path(sPath);
                        const std::string sLeaf = path.filename().string();
                        sockaddr_un stAddress = {};
                        stAddress.sun_family = AF_UNIX;
                        ASSERT_LT(sLeaf.size(), sizeof stAddress.sun_path);
                        std::memcpy(stAddress.sun_path, sLeaf.c_str(), sLeaf.size() + 1);
                        const auto cwd = std::filesystem::current_path();
                        std::filesystem::current_path(path.parent_path());
                        const int nBound =
                            bind(fd, reinterpret_cast<sockaddr*>(&stAddress), sizeof stAddress);
                        std::filesystem::current_path(cwd);
                        close(fd);  // the socket file stays
                        ASSERT_EQ(nBound, 0);
                    },
                    ENXIO},
        PlantedCase{"directory",
                    [](HostileFileTest*, const std::string& sPath) {
                        ASSERT_EQ(mkdir(sPath.c_str(), 0700), 0);
                    },
                    EISDIR},
        PlantedCase{"file_of_notes",
                    [](HostileFileTest*, const std::string& sPath) {
                        WriteBytes(sPath, "shopping: milk, eggs");
                    },
                    EBADMSG},
        PlantedCase{"empty_file_the_writer_did_not_make",
                    [](HostileFileTest*, const std::string& sPath) { WriteBytes(sPath, ""); },
                    EBADMSG}),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(HostileFileTest, SymlinkedLogDirectoryChosenByTheUserIsFollowed)
{
    const std::string sReal = m_sDirectory + "/real";
    const std::string sLink = m_sDirectory + "/chosen";
    ASSERT_TRUE(std::filesystem::create_directory(sReal));
    ASSERT_EQ(symlink(sReal.c_str(), sLink.c_str()), 0);
    ASSERT_EQ(theLogWriter.SetDirectory(sLink.c_str()), 0);
    EXPECT_EQ(theLogWriter.Write(QARN_MSG_CUSTOMER, RECORD.c_str()), 0);
    EXPECT_EQ(ParseDayFile(sReal + "/" + m_sName + "-05.xml").size(), 1u);
}

TEST_F(HostileFileTest, NewDayFileIsRegularWithOneLinkAndNothingElseIsLeft)
{
    ASSERT_EQ(theLogWriter.Write(QARN_MSG_CUSTOMER, RECORD.c_str()), 0);
    struct stat st = {};
    ASSERT_EQ(lstat(DayFile(5).c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_nlink, 1u);
    std::size_t nEntries = 0;
    for (const auto& entry : std::filesystem::directory_iterator(m_sDirectory)) {
        static_cast<void>(entry);
        ++nEntries;
    }
    EXPECT_EQ(nEntries, 2u);  // the day file and the victim's directory
}

TEST_F(HostileFileTest, EmptyFileOfAnInterruptedCreationGetsTheSkeleton)
{
    // The writer's own mark says that it made the file and stopped before the skeleton.
    WriteBytes(DayFile(5), "");
    MarkCreated(DayFile(5), 3);
    EXPECT_EQ(theLogWriter.Write(QARN_MSG_CUSTOMER, RECORD.c_str()), 0);
    EXPECT_EQ(ParseDayFile(DayFile(5)).size(), 1u);
}

TEST_F(HostileFileTest, FifoWhoseLockSomeoneHoldsIsRefusedWithoutWaiting)
{
    ASSERT_EQ(mkfifo(DayFile(5).c_str(), 0600), 0);
    const int fd = open(DayFile(5).c_str(), O_RDWR | O_NONBLOCK);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(flock(fd, LOCK_EX), 0);
    EXPECT_EQ(theLogWriter.Write(QARN_MSG_CUSTOMER, RECORD.c_str()),
              CQarn_LogWriter::NOT_A_REGULAR_FILE);
    close(fd);
}

TEST_F(HostileFileTest, RefusedCustomerFileDoesNotKeepTheRecordFromTheDebugFile)
{
    // The customer file's refusal is Write's result; the debug file still gets the record.
    ASSERT_EQ(mkdir(DayFile(5).c_str(), 0700), 0);
    SetDebugLevel(0);
    EXPECT_EQ(theLogWriter.Write(QARN_MSG_CUSTOMER | QARN_MSG_ERROR, RECORD.c_str()), EISDIR);
    EXPECT_EQ(ParseDayFile(DayFile(5, true)).size(), 1u);
}

TEST_F(HostileFileTest, DamagedDayFileOfTheWritersOwnIsReplacedInTheNextMonth)
{
    // Zeros where a day file was, as a crash can leave one: the writer's mark says it is its
    // own. In its month it is refused and kept; in the next it is replaced like any day file.
    WriteBytes(DayFile(5), std::string(4096, '\0'));
    MarkCreated(DayFile(5), 3);
    EXPECT_EQ(theLogWriter.Write(QARN_MSG_CUSTOMER, RECORD.c_str()),
              CQarn_LogWriter::NOT_A_DAY_FILE);
    EXPECT_EQ(ReadBytes(DayFile(5)), std::string(4096, '\0'));
    CQarn_Clock::SetFixedUtc(2004, 4, 5);
    EXPECT_EQ(theLogWriter.Write(QARN_MSG_CUSTOMER, RECORD.c_str()), 0);
    EXPECT_EQ(ParseDayFile(DayFile(5)).size(), 1u);
}
