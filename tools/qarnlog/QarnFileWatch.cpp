// CQarn_FileWatch: inotify on a day file and its directory, signals through a signalfd.
#include "QarnFileWatch.h"

#include <poll.h>
#include <sys/inotify.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>

namespace {
// The file's content: the writer's pwrite and ftruncate give IN_MODIFY, its close
// IN_CLOSE_WRITE. IN_ATTRIB comes with a deletion (link count) and with the creation time that
// the writer records on a new file. The other two say that the path must be watched again.
constexpr std::uint32_t FILE_EVENTS =
    IN_MODIFY | IN_CLOSE_WRITE | IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF;
// The directory: the name appearing again after a replacement, or going away.
constexpr std::uint32_t DIRECTORY_EVENTS =
    IN_CREATE | IN_MOVED_TO | IN_DELETE | IN_MOVED_FROM | IN_ONLYDIR;
constexpr std::uint32_t FILE_GONE = IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED;

void CloseDescriptor(int& rfd)
{
    if (rfd >= 0) {
        static_cast<void>(::close(rfd));  // nothing written through these descriptors
        rfd = -1;
    }
}
}  // namespace

CQarn_FileWatch::CQarn_FileWatch()
    : m_fdNotify(-1),
      m_fdSignal(-1),
      m_wdFile(-1),
      m_wdDirectory(-1),
      m_nError(0),
      m_bMaskChanged(false),
      m_bRecreated(false),
      m_oldMask{}
{
}

CQarn_FileWatch::~CQarn_FileWatch()
{
    CloseDescriptor(m_fdNotify);
    CloseDescriptor(m_fdSignal);
    if (m_bMaskChanged) {
        static_cast<void>(sigprocmask(SIG_SETMASK, &m_oldMask, nullptr));
    }
}

int CQarn_FileWatch::Start(const std::string& sPath)
{
    m_sPath = sPath;
    const std::size_t nSlash = sPath.rfind('/');
    if (nSlash == std::string::npos) {
        m_sDirectory = ".";
        m_sBaseName = sPath;
    } else {
        m_sDirectory = nSlash == 0 ? "/" : sPath.substr(0, nSlash);
        m_sBaseName = sPath.substr(nSlash + 1);
    }

    m_fdNotify = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    if (m_fdNotify < 0) {
        return m_nError = errno;
    }
    m_wdFile = inotify_add_watch(m_fdNotify, m_sPath.c_str(), FILE_EVENTS);
    if (m_wdFile < 0) {
        return m_nError = errno;
    }
    // Without the directory the file is still followed until it is replaced.
    m_wdDirectory = inotify_add_watch(m_fdNotify, m_sDirectory.c_str(), DIRECTORY_EVENTS);
    return 0;
}

int CQarn_FileWatch::CatchStopSignals()
{
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    if (sigprocmask(SIG_BLOCK, &stopSignals, &m_oldMask) != 0) {
        return m_nError = errno;
    }
    m_bMaskChanged = true;
    m_fdSignal = signalfd(-1, &stopSignals, SFD_CLOEXEC | SFD_NONBLOCK);
    if (m_fdSignal < 0) {
        return m_nError = errno;
    }
    return 0;
}

bool CQarn_FileWatch::WatchFile()
{
    const int wd = inotify_add_watch(m_fdNotify, m_sPath.c_str(), FILE_EVENTS);
    if (wd < 0) {
        m_wdFile = -1;  // the directory's IN_CREATE brings it back
        return false;
    }
    if (m_wdFile >= 0 && wd != m_wdFile) {
        // The old file is still open somewhere: stop hearing about it.
        static_cast<void>(inotify_rm_watch(m_fdNotify, m_wdFile));
    }
    m_wdFile = wd;
    return true;
}

bool CQarn_FileWatch::DrainEvents()
{
    bool bChanged = false;
    bool bWatchAgain = false;
    alignas(struct inotify_event) char pcEvents[16 * (sizeof(struct inotify_event) + NAME_MAX + 1)];
    while (true) {
        const ssize_t nRead = ::read(m_fdNotify, pcEvents, sizeof pcEvents);
        if (nRead < 0 && errno == EINTR) {
            continue;
        }
        if (nRead <= 0) {
            break;  // EAGAIN: nothing more pending
        }
        for (ssize_t nOffset = 0; nOffset < nRead;) {
            const auto* pEvent = reinterpret_cast<const struct inotify_event*>(pcEvents + nOffset);
            nOffset += static_cast<ssize_t>(sizeof(struct inotify_event) + pEvent->len);
            if (pEvent->mask & IN_Q_OVERFLOW) {
                bChanged = true;  // events were lost: look at the file as it is now
                bWatchAgain = true;
            } else if (pEvent->wd == m_wdFile && m_wdFile >= 0) {
                bChanged = true;
                if (pEvent->mask & (FILE_GONE | IN_ATTRIB)) {
                    bWatchAgain = true;
                }
            } else if (pEvent->wd == m_wdDirectory && pEvent->len > 0 &&
                       m_sBaseName == pEvent->name) {
                bChanged = true;
                bWatchAgain = true;
                if (pEvent->mask & (IN_CREATE | IN_MOVED_TO)) {
                    m_bRecreated = true;
                }
            }
            // Anything else concerns a file that has been replaced, or another name.
        }
    }
    if (bWatchAgain) {
        WatchFile();
    }
    return bChanged;
}

bool CQarn_FileWatch::TakeRecreated()
{
    const bool bRecreated = m_bRecreated;
    m_bRecreated = false;
    return bRecreated;
}

CQarn_FileWatch::Event CQarn_FileWatch::Wait()
{
    while (true) {
        struct pollfd pfds[2] = {{m_fdSignal, POLLIN, 0}, {m_fdNotify, POLLIN, 0}};
        if (::poll(pfds, 2, -1) < 0) {
            if (errno == EINTR) {
                continue;
            }
            m_nError = errno;
            return FAILED;
        }
        if (pfds[0].revents != 0) {
            signalfd_siginfo stInfo = {};
            static_cast<void>(::read(m_fdSignal, &stInfo, sizeof stInfo));  // what came is enough
            return STOPPED;
        }
        if (pfds[1].revents & (POLLERR | POLLNVAL)) {
            m_nError = EIO;
            return FAILED;
        }
        if (pfds[1].revents != 0 && DrainEvents()) {
            return CHANGED;
        }
    }
}
