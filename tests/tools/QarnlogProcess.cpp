// Spawning qarnlog with pipes on its standard output and error.
#include "QarnlogProcess.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

// Runs the program as a child with /dev/null as its input and a pipe on each output. The
// constructor starts it and keeps the read ends; ReadUntil calls ReadAvailable repeatedly, which
// collects both pipes into m_sOut and m_sErr; Stop reads to the end and reaps the child. A
// positive m_pid means a child not yet reaped, and a descriptor of -1 means that this output has
// ended. Start errors and hangs are reported as test failures, not exceptions.
extern char** environ;

#ifndef QARNLOG_PATH
#error "QARNLOG_PATH names the qarnlog program under test"
#endif

namespace {
// Only a guard against a hanging program: a run that works ends in a fraction of this.
constexpr auto GUARD_TIME = std::chrono::seconds(60);

// rfind with position 0 compares the start of the entry only. LANGUAGE= needs its own test, since
// "LANG=" with its equals sign does not match it.
bool IsReplaced(const std::string& sEntry)
{
    return sEntry.rfind("LC_", 0) == 0 || sEntry.rfind("LANG=", 0) == 0 ||
           sEntry.rfind("LANGUAGE=", 0) == 0 || sEntry.rfind("COLUMNS=", 0) == 0;
}

std::vector<std::string> EnvironmentFor(const QarnlogEnvironment& extra)
{
    std::vector<std::string> entries;
    for (char** pp = environ; *pp != nullptr; ++pp) {
        const std::string sEntry = *pp;
        bool bOverridden = IsReplaced(sEntry);
        for (const auto& [sName, sValue] : extra) {
            // The "=" makes the whole name count: an extra TMP must not remove TMPDIR. Dropping
            // the inherited entry avoids two entries of one name, where it would be unclear which
            // one the program sees.
            bOverridden = bOverridden || sEntry.rfind(sName + "=", 0) == 0;
        }
        if (!bOverridden) {
            entries.push_back(sEntry);
        }
    }
    bool bLocaleGiven = false;
    for (const auto& [sName, sValue] : extra) {
        entries.push_back(sName);
        entries.back() += "=";
        entries.back() += sValue;
        bLocaleGiven = bLocaleGiven || sName == "LC_ALL";
    }
    // An LC_ALL given with an empty value counts as given, so a test can still choose the locale
    // through other variables.
    if (!bLocaleGiven) {
        entries.emplace_back("LC_ALL=C.UTF-8");
    }
    return entries;
}

// The result points into the strings, so the vector must outlive it and must not be changed while
// the pointers are in use. The closing null pointer is what exec needs to find the end.
std::vector<char*> Pointers(std::vector<std::string>& rStrings)
{
    std::vector<char*> pointers;
    pointers.reserve(rStrings.size() + 1);
    for (std::string& rs : rStrings) {
        pointers.push_back(rs.data());
    }
    pointers.push_back(nullptr);
    return pointers;
}

// Setting the descriptor to -1 makes a second call harmless, and poll skips negative descriptors.
void CloseIfOpen(int& rfd)
{
    if (rfd >= 0) {
        close(rfd);
        rfd = -1;
    }
}
}  // namespace

CQarnlogProcess::CQarnlogProcess(const std::vector<std::string>& arguments,
                                 const QarnlogEnvironment& environment, const QarnlogStart& start)
    : m_pid(-1), m_fdOut(-1), m_fdErr(-1)
{
    int pfdOut[2];
    int pfdErr[2];
    // Close-on-exec keeps these descriptors out of other programs started meanwhile; a stray copy
    // of a write end would keep the pipe from ever reporting its end. The copies that dup2 makes
    // on 1 and 2 do not carry the flag.
    if (pipe2(pfdOut, O_CLOEXEC) != 0) {
        ADD_FAILURE() << "pipe: " << std::strerror(errno);
        return;
    }
    if (pipe2(pfdErr, O_CLOEXEC) != 0) {
        ADD_FAILURE() << "pipe: " << std::strerror(errno);
        close(pfdOut[0]);
        close(pfdOut[1]);
        return;
    }
    std::vector<std::string> argv = {QARNLOG_PATH};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    std::vector<std::string> envp = EnvironmentFor(environment);
    // Everything exec needs is built before the fork, because allocating memory in the child of a
    // threaded process could deadlock.
    std::vector<char*> argvPointers = Pointers(argv);
    std::vector<char*> envpPointers = Pointers(envp);

    if (!start.sDirectory.empty() || start.nAddressSpace != 0) {
        // What posix_spawn cannot set: the child sets it itself before exec, with
        // async-signal-safe calls only (the test process may have threads).
        const int fdNull = open("/dev/null", O_RDONLY | O_CLOEXEC);
        m_pid = fork();
        if (m_pid == 0) {
            const rlimit stLimit{start.nAddressSpace, start.nAddressSpace};
            sigset_t noSignals;
            sigemptyset(&noSignals);
            if (dup2(fdNull, 0) < 0 || dup2(pfdOut[1], 1) < 0 || dup2(pfdErr[1], 2) < 0 ||
                sigprocmask(SIG_SETMASK, &noSignals, nullptr) != 0 ||
                (!start.sDirectory.empty() && chdir(start.sDirectory.c_str()) != 0) ||
                (start.nAddressSpace != 0 && setrlimit(RLIMIT_AS, &stLimit) != 0)) {
                // _exit skips the exit handlers and stdio buffers copied from the test process. A
                // failed setup thus shows up as exit code 127, not as a failure reported here.
                _exit(127);
            }
            // The directory has already changed, so a relative QARNLOG_PATH would be looked up
            // from sDirectory.
            execve(QARNLOG_PATH, argvPointers.data(), envpPointers.data());
            _exit(127);
        }
        // Saved at once, since the close calls below may overwrite errno.
        const int nFork = errno;
        if (fdNull >= 0) {
            close(fdNull);
        }
        // The parent must give up its write ends, or its reads would never see the end of the
        // output.
        close(pfdOut[1]);
        close(pfdErr[1]);
        m_fdOut = pfdOut[0];
        m_fdErr = pfdErr[0];
        if (m_pid < 0) {
            ADD_FAILURE() << "fork: " << std::strerror(nFork);
        }
        return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, pfdOut[1], 1);
    posix_spawn_file_actions_adddup2(&actions, pfdErr[1], 2);
    // The program starts with no signal blocked, whatever the test process does.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t noSignals;
    sigemptyset(&noSignals);
    posix_spawnattr_setsigmask(&attributes, &noSignals);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK);
    const int nSpawn = posix_spawn(&m_pid, QARNLOG_PATH, &actions, &attributes, argvPointers.data(),
                                   envpPointers.data());
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    close(pfdOut[1]);
    close(pfdErr[1]);
    m_fdOut = pfdOut[0];
    m_fdErr = pfdErr[0];
    // posix_spawn returns the error number and does not report it through errno. After a failure
    // m_pid has no defined value, so it is reset before the destructor could signal some other
    // process.
    if (nSpawn != 0) {
        ADD_FAILURE() << "posix_spawn " << QARNLOG_PATH << ": " << std::strerror(nSpawn);
        m_pid = -1;
    }
}

CQarnlogProcess::~CQarnlogProcess()
{
    // The test matters: kill with -1 would signal every process the test may signal. Waiting after
    // SIGKILL leaves no zombie behind.
    if (m_pid > 0) {
        kill(m_pid, SIGKILL);
        waitpid(m_pid, nullptr, 0);
    }
    CloseIfOpen(m_fdOut);
    CloseIfOpen(m_fdErr);
}

// Waits once and does at most one read from each pipe, so a caller must loop to get everything.
void CQarnlogProcess::ReadAvailable(int nTimeoutMs)
{
    struct pollfd pfds[2] = {{m_fdOut, POLLIN, 0}, {m_fdErr, POLLIN, 0}};
    if (poll(pfds, 2, nTimeoutMs) <= 0) {
        return;
    }
    char pcBuffer[4096];
    int* pfdTargets[2] = {&m_fdOut, &m_fdErr};
    std::string* psTargets[2] = {&m_sOut, &m_sErr};
    for (int i = 0; i < 2; ++i) {
        // Any event counts, not just POLLIN: a closed pipe may report only POLLHUP, and the read
        // that returns 0 is what closes it here.
        if (pfds[i].fd < 0 || pfds[i].revents == 0) {
            continue;
        }
        const ssize_t nRead = read(*pfdTargets[i], pcBuffer, sizeof pcBuffer);
        if (nRead > 0) {
            psTargets[i]->append(pcBuffer, static_cast<std::size_t>(nRead));
        } else if (nRead == 0 || errno != EINTR) {
            CloseIfOpen(*pfdTargets[i]);  // end of that output
        }
    }
}

bool CQarnlogProcess::ReadUntil(const std::function<bool()>& rDone)
{
    const auto tEnd = std::chrono::steady_clock::now() + GUARD_TIME;
    // The condition is tested before the checks for the end, so text that arrived with the last
    // read, or before this call, still counts.
    while (!rDone()) {
        if (m_fdOut < 0 && m_fdErr < 0) {
            return false;  // the program closed both outputs: nothing more will come
        }
        if (std::chrono::steady_clock::now() > tEnd) {
            return false;
        }
        // The short wait limits how long a silent program can put off the next look at the guard
        // time.
        ReadAvailable(200);
    }
    return true;
}

bool CQarnlogProcess::WaitForOutput(const std::string& sText)
{
    return ReadUntil([&] { return m_sOut.find(sText) != std::string::npos; });
}

bool CQarnlogProcess::WaitForOutputCount(const std::string& sText, std::size_t nCount)
{
    return ReadUntil([&] {
        std::size_t nFound = 0;
        // Counts occurrences that do not overlap: "aa" is found twice in "aaaa". sText must not be
        // empty, or the search would not advance.
        for (std::size_t n = m_sOut.find(sText); n != std::string::npos;
             n = m_sOut.find(sText, n + sText.size())) {
            ++nFound;
        }
        return nFound >= nCount;
    });
}

QarnlogResult CQarnlogProcess::Stop(int nSignal)
{
    QarnlogResult result;
    if (m_pid <= 0) {
        return result;
    }
    if (nSignal != 0) {
        kill(m_pid, nSignal);
    }
    // The condition is never true, so ReadUntil returns only at the end of both outputs or at the
    // guard time, and the descriptors tell which. Reading comes before waitpid because a program
    // blocked on a full pipe would never exit.
    const bool bEnded = ReadUntil([] { return false; }) || (m_fdOut < 0 && m_fdErr < 0);
    if (!bEnded) {
        ADD_FAILURE() << "qarnlog did not end; killed";
        kill(m_pid, SIGKILL);
    }
    int nStatus = 0;
    while (waitpid(m_pid, &nStatus, 0) < 0 && errno == EINTR) {
    }
    // Marks the child as reaped, so the destructor cannot kill a process that has since got the
    // same pid, and a second Stop returns an empty result.
    m_pid = -1;
    if (WIFEXITED(nStatus)) {
        result.nExitCode = WEXITSTATUS(nStatus);
    } else if (WIFSIGNALED(nStatus)) {
        result.nSignal = WTERMSIG(nStatus);
    }
    result.sOut = m_sOut;
    result.sErr = m_sErr;
    return result;
}

QarnlogResult RunQarnlog(const std::vector<std::string>& arguments,
                         const QarnlogEnvironment& environment, const QarnlogStart& start)
{
    CQarnlogProcess process(arguments, environment, start);
    // Signal 0 sends nothing: the program runs to its own end, unless the guard time passes first.
    return process.Stop(0);
}
