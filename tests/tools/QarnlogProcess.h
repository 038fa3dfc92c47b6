// Running the real qarnlog program from a test: its arguments, environment, output and status.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

// How a run ended and what it wrote.
struct QarnlogResult
{
    int nExitCode = -1;  // the exit status, or -1 when it did not exit normally
    int nSignal = 0;     // the signal that ended it, if one did
    std::string sOut;
    std::string sErr;
};

// Extra environment for the program: LC_ALL is C.UTF-8 and COLUMNS is unset unless given here;
// the rest of the test's environment (sanitizer options, TMPDIR) is passed on.
using QarnlogEnvironment = std::vector<std::pair<std::string, std::string>>;

// How the program is started besides its arguments and environment.
struct QarnlogStart
{
    std::string sDirectory;       // its current directory; empty: the test's
    std::uint64_t nAddressSpace;  // its RLIMIT_AS in bytes; 0: the test's
};

// Runs qarnlog with the arguments to its end (a run that does not end within a generous guard
// time is killed, and the test fails).
QarnlogResult RunQarnlog(const std::vector<std::string>& arguments,
                         const QarnlogEnvironment& environment = {},
                         const QarnlogStart& start = {"", 0});

// A qarnlog that keeps running (--follow): its output is read while it runs.
class CQarnlogProcess
{
public:
    CQarnlogProcess(const std::vector<std::string>& arguments,
                    const QarnlogEnvironment& environment = {},
                    const QarnlogStart& start = {"", 0});
    ~CQarnlogProcess();  // kills the program if it still runs
    CQarnlogProcess(const CQarnlogProcess&) = delete;
    CQarnlogProcess& operator=(const CQarnlogProcess&) = delete;

    bool IsRunning() const { return m_pid > 0; }
    // Reads standard output until it holds sText, the program ends, or the guard time passes;
    // true when the text came.
    bool WaitForOutput(const std::string& sText);
    // The same for a count of occurrences of sText.
    bool WaitForOutputCount(const std::string& sText, std::size_t nCount);
    const std::string& Out() const { return m_sOut; }
    // Sends the signal, reads both outputs to their end and waits for the program.
    QarnlogResult Stop(int nSignal);

private:
    bool ReadUntil(const std::function<bool()>& rDone);
    void ReadAvailable(int nTimeoutMs);

    pid_t m_pid;
    int m_fdOut;
    int m_fdErr;
    std::string m_sOut;
    std::string m_sErr;
};
