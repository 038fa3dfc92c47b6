// A home of its own for each test process: from before main until exit, HOME, the XDG base
// directories and XDG_RUNTIME_DIR point into a new temporary directory, so that nothing a test runs
// (Qt's file dialog and settings, fontconfig's cache, the writer's lookup in ~/.config) writes into
// the home of whoever runs the tests. The directory is removed at exit by the process that made it,
// never by a forked child.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace {

class CQarn_TestHome
{
public:
    CQarn_TestHome() : m_pid(getpid())
    {
        const char* pcTemp = std::getenv("TMPDIR");
        const std::string stBase = pcTemp != nullptr && pcTemp[0] == '/' ? pcTemp : "/tmp";
        std::string stTemplate = stBase + "/qarn-home-XXXXXX";
        if (mkdtemp(stTemplate.data()) == nullptr) {
            std::perror(("test home: cannot make " + stTemplate).c_str());
            std::_Exit(1);  // rather than run the tests in the real home
        }
        m_stHome = stTemplate;
        const struct
        {
            const char* pcName;
            const char* pcBelowHome;
        } stVariables[] = {{"HOME", ""},
                           {"XDG_CONFIG_HOME", "/.config"},
                           {"XDG_CACHE_HOME", "/.cache"},
                           {"XDG_DATA_HOME", "/.local/share"},
                           {"XDG_STATE_HOME", "/.local/state"}};
        for (const auto& stVariable : stVariables) {
            const std::string stValue = m_stHome + stVariable.pcBelowHome;
            if (setenv(stVariable.pcName, stValue.c_str(), 1) != 0) {
                std::perror("test home: setenv");
                Remove();
                std::_Exit(1);
            }
        }
        // A private runtime directory too: without one, Qt makes /tmp/runtime-<user> and
        // leaves it there.
        const std::string stRuntime = m_stHome + "/.runtime";
        if (mkdir(stRuntime.c_str(), 0700) != 0 ||
            setenv("XDG_RUNTIME_DIR", stRuntime.c_str(), 1) != 0) {
            std::perror(("test home: cannot make " + stRuntime).c_str());
            Remove();
            std::_Exit(1);
        }
    }
    ~CQarn_TestHome()
    {
        if (getpid() == m_pid) {
            Remove();
        }
    }
    CQarn_TestHome(const CQarn_TestHome&) = delete;
    CQarn_TestHome& operator=(const CQarn_TestHome&) = delete;

private:
    void Remove() const
    {
        std::error_code error;
        std::filesystem::remove_all(m_stHome, error);
        if (error) {
            std::fprintf(stderr, "test home: cannot remove %s: %s\n", m_stHome.c_str(),
                         error.message().c_str());
        }
    }

    pid_t m_pid;
    std::string m_stHome;
};

const CQarn_TestHome g_testHome;

}  // namespace
