// Where the writer finds its configuration: beside the executable, else in the user's
// configuration directory, else in /etc; with none, the routing of no configuration at all.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "CQarn_LogWriter.h"
#include "DayFileFixture.h"

namespace {
// An environment variable set for one test and put back after it.
class CScopedVariable
{
public:
    explicit CScopedVariable(const char* pcName) : m_pcName(pcName)
    {
        if (const char* pcValue = std::getenv(pcName)) {
            m_sSaved = pcValue;
        }
    }
    ~CScopedVariable()
    {
        if (m_sSaved) {
            setenv(m_pcName, m_sSaved->c_str(), 1);
        } else {
            unsetenv(m_pcName);
        }
    }
    CScopedVariable(const CScopedVariable&) = delete;
    CScopedVariable& operator=(const CScopedVariable&) = delete;

private:
    const char* m_pcName;
    std::optional<std::string> m_sSaved;
};

constexpr int ABSENT = -99;
std::string Level(int nLevel) { return "[General]\ndebug level=" + std::to_string(nLevel) + "\n"; }
}  // namespace

// The user's configuration directory and home are the test's own; /etc is the real one,
// under a name unique to the test and the process, and only when the test runs as root.
class ConfigLookupTest : public DayFileTest
{
protected:
    void SetUp() override
    {
        DayFileTest::SetUp();
        m_sXdg = m_sDirectory + "/xdg";
        m_sHome = m_sDirectory + "/home";
        std::filesystem::create_directories(m_sXdg);
        std::filesystem::create_directories(m_sHome + "/.config");
        setenv("XDG_CONFIG_HOME", m_sXdg.c_str(), 1);
        setenv("HOME", m_sHome.c_str(), 1);
        m_sSystem = std::string("/etc/") + m_sName + ".config";
    }
    void TearDown() override
    {
        std::remove(m_sSystem.c_str());
        DayFileTest::TearDown();
    }
    // Writes a level at a place, or nothing for ABSENT; false when the place is out of reach.
    bool Put(const std::string& sPath, int nLevel)
    {
        if (nLevel == ABSENT) {
            return true;
        }
        if (sPath == m_sSystem && geteuid() != 0) {
            return false;
        }
        WriteBytes(sPath, Level(nLevel));
        return true;
    }
    std::string XdgFile() const { return m_sXdg + "/" + m_sName + ".config"; }
    std::string HomeFile() const { return m_sHome + "/.config/" + m_sName + ".config"; }

    CScopedVariable m_xdgVariable{"XDG_CONFIG_HOME"};
    CScopedVariable m_homeVariable{"HOME"};
    std::string m_sXdg, m_sHome, m_sSystem;
};

// Levels at each place (ABSENT: no file), the value of XDG_CONFIG_HOME, and what is read.
struct LookupCase
{
    const char* name;
    int nBeside, nXdg, nHome, nSystem;
    const char* pcXdgValue;  // nullptr: the test's directory; "-": unset
    int nExpected;
    friend void PrintTo(const LookupCase& c, std::ostream* os) { *os << c.name; }
};

class LookupOrderTest : public ConfigLookupTest, public ::testing::WithParamInterface<LookupCase>
{
};

TEST_P(LookupOrderTest, FirstPlaceWithAFileDecides)
{
    const LookupCase& c = GetParam();
    if (c.pcXdgValue != nullptr && std::string(c.pcXdgValue) == "-") {
        unsetenv("XDG_CONFIG_HOME");
    } else if (c.pcXdgValue != nullptr) {
        setenv("XDG_CONFIG_HOME", c.pcXdgValue, 1);
    }
    ASSERT_TRUE(Put(m_sConfigPath, c.nBeside));
    ASSERT_TRUE(Put(XdgFile(), c.nXdg));
    ASSERT_TRUE(Put(HomeFile(), c.nHome));
    if (!Put(m_sSystem, c.nSystem)) {
        GTEST_SKIP() << "writing " << m_sSystem << " needs root";
    }
    EXPECT_EQ(theLogWriter.LoadDebugLevel(), 0);
    EXPECT_EQ(theLogWriter.GetDebugLevel(), c.nExpected);
    // The level read is the one that routes: an info level 1 record reaches the debug file
    // from level 1 upwards, and never without a configuration file.
    EXPECT_EQ(theLogWriter.Write(0x2001, "<msg id=\"1\">\nx\n</msg>\n"), 0);
    EXPECT_EQ(FileExists(DayFile(5, true)), c.nExpected >= 1);
}

INSTANTIATE_TEST_SUITE_P(
    Places, LookupOrderTest,
    ::testing::Values(LookupCase{"beside_the_executable_first", 1, 2, 3, 4, nullptr, 1},
                      LookupCase{"user_directory_when_none_beside", ABSENT, 2, 3, 4, nullptr, 2},
                      LookupCase{"etc_when_no_user_file", ABSENT, ABSENT, ABSENT, 4, nullptr, 4},
                      LookupCase{"home_config_when_xdg_unset", ABSENT, 2, 3, 4, "-", 3},
                      LookupCase{"relative_xdg_is_ignored", ABSENT, 2, 3, 4, "relative/dir", 3},
                      LookupCase{"empty_xdg_is_ignored", ABSENT, 2, 3, 4, "", 3},
                      LookupCase{"user_file_beats_etc", ABSENT, 0, ABSENT, 4, nullptr, 0},
                      LookupCase{"no_file_anywhere", ABSENT, ABSENT, ABSENT, ABSENT, nullptr, -1},
                      LookupCase{"negative_level_beside_still_decides", -1, 2, 3, 4, nullptr, -1}),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(ConfigLookupTest, NameBesideTheExecutableThatIsNoFileLetsTheLookupGoOn)
{
    ASSERT_EQ(mkdir(m_sConfigPath.c_str(), 0700), 0);
    WriteBytes(XdgFile(), Level(2));
    EXPECT_EQ(theLogWriter.LoadDebugLevel(), 0);
    EXPECT_EQ(theLogWriter.GetDebugLevel(), 2);
    EXPECT_STREQ(theLogWriter.GetConfigPath(), XdgFile().c_str());
    ASSERT_EQ(rmdir(m_sConfigPath.c_str()), 0);
}

TEST_F(ConfigLookupTest, FileAppearingBesideTheExecutableTakesOverAtTheNextRecord)
{
    WriteBytes(XdgFile(), Level(2));
    theLogWriter.LoadDebugLevel();
    EXPECT_EQ(theLogWriter.GetDebugLevel(), 2);
    SetDebugLevel(5);
    theLogWriter.LoadDebugLevel();
    EXPECT_EQ(theLogWriter.GetDebugLevel(), 5);
    EXPECT_STREQ(theLogWriter.GetConfigPath(), m_sConfigPath.c_str());
    RemoveConfig();
    theLogWriter.LoadDebugLevel();
    EXPECT_EQ(theLogWriter.GetDebugLevel(), 2);
    std::remove(XdgFile().c_str());
    theLogWriter.LoadDebugLevel();
    EXPECT_EQ(theLogWriter.GetDebugLevel(), -1);
    EXPECT_STREQ(theLogWriter.GetConfigPath(), "");
}

TEST_F(ConfigLookupTest, ComposedPathsOfThePlaces)
{
    char pcPath[QARN_PATH_SIZE];
    ASSERT_EQ(CQarn_LogWriter::ComposeConfigPath(CQarn_LogWriter::CONFIG_BESIDE_EXECUTABLE,
                                                 m_sName.c_str(), pcPath, sizeof pcPath),
              0);
    EXPECT_EQ(pcPath, m_sConfigPath);
    ASSERT_EQ(CQarn_LogWriter::ComposeConfigPath(CQarn_LogWriter::CONFIG_USER, "app", pcPath,
                                                 sizeof pcPath),
              0);
    EXPECT_EQ(std::string(pcPath), m_sXdg + "/app.config");
    ASSERT_EQ(CQarn_LogWriter::ComposeConfigPath(CQarn_LogWriter::CONFIG_SYSTEM, "app", pcPath,
                                                 sizeof pcPath),
              0);
    EXPECT_STREQ(pcPath, "/etc/app.config");
    EXPECT_EQ(CQarn_LogWriter::ComposeConfigPath(CQarn_LogWriter::CONFIG_SYSTEM, "app", pcPath, 8),
              ENAMETOOLONG);
    EXPECT_STREQ(pcPath, "");
}
