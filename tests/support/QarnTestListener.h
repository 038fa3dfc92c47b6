// A TCP listener on 127.0.0.1 that never accepts: tests point hostile names and documents at it
// and check that nothing ever connected.
#pragma once

#include <string>

class CQarn_TestListener
{
public:
    // Listens on a free port of 127.0.0.1; Port() is 0 when it could not (the test then fails).
    CQarn_TestListener();
    ~CQarn_TestListener();
    CQarn_TestListener(const CQarn_TestListener&) = delete;
    CQarn_TestListener& operator=(const CQarn_TestListener&) = delete;

    int Port() const { return m_nPort; }
    // "http://127.0.0.1:<port>" and the like, with sPath after it.
    std::string Url(const char* pcScheme, const std::string& sPath) const;
    // Whether a connection came, or comes within nWaitMs (a connection made during the call
    // under test is already waiting when it returns).
    bool WasConnected(int nWaitMs = 100) const;

private:
    int m_fd;
    int m_nPort;
};

// Arms a watchdog for the life of the object: a test still running after nSeconds is ended by
// SIGALRM, so that a hang fails it instead of stalling the run.
class CQarn_TestWatchdog
{
public:
    explicit CQarn_TestWatchdog(unsigned nSeconds);
    ~CQarn_TestWatchdog();
    CQarn_TestWatchdog(const CQarn_TestWatchdog&) = delete;
    CQarn_TestWatchdog& operator=(const CQarn_TestWatchdog&) = delete;
};
