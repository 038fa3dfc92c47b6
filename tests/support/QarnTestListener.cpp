// CQarn_TestListener and CQarn_TestWatchdog: a socket that only listens, and alarm().
#include "QarnTestListener.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

// Holds a loopback socket that listens without accepting, so that the kernel completes incoming
// connections and leaves them queued. WasConnected then only has to ask whether the queue holds
// one.
CQarn_TestListener::CQarn_TestListener() : m_fd(-1), m_nPort(0)
{
    m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_fd < 0) {
        ADD_FAILURE() << "socket: " << std::strerror(errno);
        return;
    }
    sockaddr_in stAddress{};
    stAddress.sin_family = AF_INET;
    stAddress.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    stAddress.sin_port = 0;  // any free port
    socklen_t nLength = sizeof stAddress;
    // getsockname overwrites stAddress with the port the kernel picked in place of 0.
    if (::bind(m_fd, reinterpret_cast<sockaddr*>(&stAddress), sizeof stAddress) != 0 ||
        ::listen(m_fd, 16) != 0 ||
        ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&stAddress), &nLength) != 0) {
        ADD_FAILURE() << "listen on 127.0.0.1: " << std::strerror(errno);
        return;
    }
    m_nPort = ntohs(stAddress.sin_port);
}

CQarn_TestListener::~CQarn_TestListener()
{
    if (m_fd >= 0) {
        ::close(m_fd);
    }
}

std::string CQarn_TestListener::Url(const char* pcScheme, const std::string& sPath) const
{
    return std::string(pcScheme) + "://127.0.0.1:" + std::to_string(m_nPort) + sPath;
}

bool CQarn_TestListener::WasConnected(int nWaitMs) const
{
    // A waiting connection makes a listening socket readable. Polling does not take it off the
    // queue, so a later call still sees it.
    pollfd stPoll{m_fd, POLLIN, 0};
    int nReady;
    do {
        // A signal restarts the wait with the full nWaitMs.
        nReady = ::poll(&stPoll, 1, nWaitMs);
    } while (nReady < 0 && errno == EINTR);
    return nReady > 0 && (stPoll.revents & POLLIN) != 0;
}

// A process has one alarm: a second watchdog replaces the first one's.
CQarn_TestWatchdog::CQarn_TestWatchdog(unsigned nSeconds) { ::alarm(nSeconds); }

CQarn_TestWatchdog::~CQarn_TestWatchdog() { ::alarm(0); }
