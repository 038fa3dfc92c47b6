// CQarn_FileSnapshot: one read of a whole day file under its shared lock.
#include "QarnFileSnapshot.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <new>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#include "CQarn_FileDescriptor.h"
#include "CQarn_FileLock.h"
#include "QarnMemoryRoom.h"
#include "QarnThreadGroup.h"

namespace {
// A day file that is being replaced (deleted and created again) while Open waits for its lock
// is opened again, a few times at most.
constexpr int OPEN_ATTEMPTS = 4;
// The reader's peak is about this many times the file's size (the snapshot and the document).
constexpr std::uint64_t PEAK_FACTOR = 2;
// A file at least this large is read by several threads at once when the parse is to use
// several (below it the threads cost about what they save); each reads a share that begins on
// a large page.
constexpr std::size_t PARALLEL_READ_MINIMUM = std::size_t{4} * 1024 * 1024;
constexpr std::size_t READ_ALIGNMENT = std::size_t{2} * 1024 * 1024;

// Why the open of a name failed, as the reader says it; nError is the open's errno.
[[noreturn]] void RefuseOpen(const char* pcFileName, int nError)
{
    throw std::runtime_error(std::string("unable to open primary document entity '") + pcFileName +
                             "': " + std::strerror(nError));
}

// Refuses what is not a regular file, before a byte of it is read: a directory has no bytes
// to give, a FIFO or a device would keep the read waiting or feed it without end.
void CheckRegularFile(int fd)
{
    struct stat st = {};
    if (::fstat(fd, &st) != 0) {
        throw std::system_error(errno, std::generic_category());
    }
    if (S_ISDIR(st.st_mode)) {
        throw std::system_error(EISDIR, std::generic_category());
    }
    if (!S_ISREG(st.st_mode)) {
        throw std::runtime_error("not a regular file");
    }
}

// Reads bytes [0, nSize) of fd into pBytes with nReaders threads, each a share; returns how
// many bytes from the start were read (fewer when the file was shorter). Throws
// std::system_error on a read error. A thread that cannot be started leaves its share to the
// calling thread.
std::size_t ReadInParallel(int fd, unsigned char* pBytes, std::size_t nSize, std::size_t nReaders)
{
    struct Share
    {
        std::size_t nBegin;
        std::size_t nEnd;
        std::size_t nRead;  // of its bytes
        int nError;
    };
    const std::size_t nStep =
        (nSize / nReaders + READ_ALIGNMENT - 1) / READ_ALIGNMENT * READ_ALIGNMENT;
    std::vector<Share> shares;
    for (std::size_t nBegin = 0; nBegin < nSize; nBegin += nStep) {
        shares.push_back(Share{nBegin, std::min(nSize, nBegin + nStep), 0, 0});
    }
    const auto ReadShare = [fd, pBytes](Share& r) noexcept {
        while (r.nBegin + r.nRead < r.nEnd) {
            const std::size_t nAt = r.nBegin + r.nRead;
            const ssize_t n = ::pread(fd, pBytes + nAt, r.nEnd - nAt, static_cast<off_t>(nAt));
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n <= 0) {
                r.nError = n < 0 ? errno : 0;
                return;
            }
            r.nRead += static_cast<std::size_t>(n);
        }
    };
    // Each share that gets no thread of its own is read here, after the first.
    CQarn_ThreadGroup readers;
    std::vector<std::size_t> unstarted;
    unstarted.reserve(shares.size());
    for (std::size_t i = 1; i < shares.size(); ++i) {
        Share* const pShare = &shares[i];
        if (!readers.Start([pShare, &ReadShare] { ReadShare(*pShare); })) {
            unstarted.push_back(i);
        }
    }
    ReadShare(shares[0]);
    for (std::size_t i : unstarted) {
        ReadShare(shares[i]);
    }
    readers.JoinAll();
    // The bytes read from the start without a gap.
    std::size_t nDone = 0;
    for (const Share& r : shares) {
        if (r.nError != 0) {
            throw std::system_error(r.nError, std::generic_category());
        }
        nDone = r.nBegin + r.nRead;
        if (nDone < r.nEnd) {
            break;
        }
    }
    return nDone;
}

// Whether fd still is the file that pcFileName names (it was not replaced meanwhile).
bool NamesSameFile(int fd, const char* pcFileName)
{
    struct stat stOpen = {};
    struct stat stNamed = {};
    return ::fstat(fd, &stOpen) == 0 && ::stat(pcFileName, &stNamed) == 0 &&
           stOpen.st_dev == stNamed.st_dev && stOpen.st_ino == stNamed.st_ino;
}
}  // namespace

void CQarn_FileSnapshot::Read(const char* pcFileName, std::size_t nReaders, int nLockWaitMs)
{
    Release();
    m_nDevice = 0;
    m_nInode = 0;
    // One wait for the lock in all, however often the file is opened again.
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(nLockWaitMs, 0));
    for (int nAttempt = 1; nAttempt <= OPEN_ATTEMPTS; ++nAttempt) {
        // The name is opened as a path, here and nowhere else. The open does not wait: a FIFO
        // without a writer would block it for good.
        CQarn_FileDescriptor file(::open(pcFileName, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
        if (file.Get() < 0) {
            RefuseOpen(pcFileName, errno);
        }
        CheckRegularFile(file.Get());
        // The writer holds an exclusive lock for each insertion: waiting for a shared one
        // means never reading a half-inserted record. Any process that can read the file can
        // hold a lock on it, so the wait is bounded. Without the lock (a file system that
        // refuses it) the read goes on; a torn record then only makes the file refused. The
        // lock goes with the descriptor.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        const int nLock =
            CQarn_FileLock::AcquireWithin(file.Get(), CQarn_FileLock::SHARED,
                                          static_cast<int>(std::max<long long>(left.count(), 0)));
        if (nLock == ETIMEDOUT) {
            throw std::runtime_error("locked by another process");
        }
        if (nAttempt < OPEN_ATTEMPTS && !NamesSameFile(file.Get(), pcFileName)) {
            continue;  // replaced while we waited: take the new file
        }
        struct stat st = {};
        if (::fstat(file.Get(), &st) != 0) {
            throw std::system_error(errno, std::generic_category());
        }
        m_nDevice = st.st_dev;
        m_nInode = st.st_ino;
        // The size now is all that is read: bytes appended by a writer that does not lock wait
        // for the next read, and a file whose size says 0 (as some of /proc) is empty.
        const auto nSize = static_cast<std::uint64_t>(std::max<off_t>(st.st_size, 0));
        const std::uint64_t nRoom = QarnMemoryRoom();
        if (nSize > nRoom / PEAK_FACTOR) {
            throw std::runtime_error("too large to read: " + std::to_string(nSize) + " bytes");
        }
        if (nSize == 0) {
            return;
        }
        m_block.Reserve(static_cast<std::size_t>(nSize));
        if (nReaders > 1 && nSize >= PARALLEL_READ_MINIMUM) {
            m_nSize = ReadInParallel(file.Get(), m_block.Data(), static_cast<std::size_t>(nSize),
                                     nReaders);
        }
        // The rest (all of a smaller file); a file cut meanwhile ends where it ends now.
        while (m_nSize < nSize) {
            const ssize_t nRead =
                ::pread(file.Get(), m_block.Data() + m_nSize,
                        static_cast<std::size_t>(nSize) - m_nSize, static_cast<off_t>(m_nSize));
            if (nRead < 0 && errno == EINTR) {
                continue;
            }
            if (nRead < 0) {
                const int nError = errno;
                Release();
                throw std::system_error(nError, std::generic_category());
            }
            if (nRead == 0) {
                break;
            }
            m_nSize += static_cast<std::size_t>(nRead);
        }
        return;
    }
}

void CQarn_FileSnapshot::Release()
{
    m_block.Release();
    m_nSize = 0;
    m_nDropped = 0;
}

void CQarn_FileSnapshot::Drop(std::size_t nEnd)
{
    // At most one call per this many bytes.
    constexpr std::size_t STEP = std::size_t{4} * 1024 * 1024;
    if (m_block.Data() == nullptr || nEnd > m_nSize || nEnd < m_nDropped + STEP) {
        return;
    }
    const auto nPage = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    auto* const pBytes = m_block.Data();
    const auto nBase = reinterpret_cast<std::uintptr_t>(pBytes);
    // Only pages wholly inside the block: the allocator's own bytes before it stay. Offsets
    // from the block's start (nEnd >= STEP keeps nTo above it).
    const std::uintptr_t nFrom = (nBase + m_nDropped + nPage - 1) / nPage * nPage - nBase;
    const std::uintptr_t nTo = (nBase + nEnd) / nPage * nPage - nBase;
    if (nTo > nFrom) {
        // Only whether the pages went back: they are never read again either way.
        static_cast<void>(::madvise(pBytes + nFrom, nTo - nFrom, MADV_DONTNEED));
    }
    m_nDropped = nEnd;
}
