// CQarn_FollowMark: the checks and the read of a day file's added bytes.
#include "QarnFollowMark.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "CQarn_FileDescriptor.h"
#include "CQarn_FileLock.h"
#include "QarnMemoryRoom.h"
#include "QarnSplitPlan.h"

namespace {
bool IsSpace(unsigned char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

void SayReason(char* pcReason, std::size_t nSize, const char* pcText)
{
    if (pcReason == nullptr || nSize == 0) {
        return;
    }
    const int n = std::snprintf(pcReason, nSize, "%s", pcText);
    if (n < 0) {
        pcReason[0] = '\0';
    }
    // A reason cut by the buffer keeps its start.
}

// Reads nSize bytes at nOffset of fd into pcDest; the bytes read (fewer at the end of the
// file), or -1 with errno on a read error.
long long ReadAt(int fd, unsigned char* pcDest, std::size_t nSize, std::uint64_t nOffset)
{
    std::size_t nDone = 0;
    while (nDone < nSize) {
        const ssize_t n =
            ::pread(fd, pcDest + nDone, nSize - nDone, static_cast<off_t>(nOffset + nDone));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            return -1;
        }
        if (n == 0) {
            break;
        }
        nDone += static_cast<std::size_t>(n);
    }
    return static_cast<long long>(nDone);
}

// Whether the nSize bytes at nOffset of fd are those of rExpected (read errors say no).
bool SameBytes(int fd, const std::vector<unsigned char>& rExpected, std::uint64_t nOffset)
{
    std::vector<unsigned char> bytes(rExpected.size());
    return ReadAt(fd, bytes.data(), bytes.size(), nOffset) ==
               static_cast<long long>(bytes.size()) &&
           bytes == rExpected;
}
}  // namespace

void CQarn_FollowMark::Clear()
{
    m_bSet = false;
    m_sFileName.clear();
    m_nDevice = 0;
    m_nInode = 0;
    m_header.clear();
    m_sRootEnd.clear();
    m_nCut = 0;
    m_tail.clear();
}

std::size_t CQarn_FollowMark::ContentEnd(const unsigned char* pcBytes, std::size_t nSize,
                                         std::size_t nFrom) const
{
    const std::string_view text(reinterpret_cast<const char*>(pcBytes), nSize);
    const std::size_t nTag = text.rfind(m_sRootEnd);
    if (nTag == std::string_view::npos || nTag < nFrom) {
        return std::string_view::npos;
    }
    // "</messages" S? ">" S? and the end: the root's end tag, as nothing else can be in a
    // well-formed file (a comment or a section holding it would be left open).
    std::size_t n = nTag + m_sRootEnd.size();
    while (n < nSize && IsSpace(pcBytes[n])) {
        ++n;
    }
    if (n >= nSize || pcBytes[n] != '>') {
        return std::string_view::npos;
    }
    for (++n; n < nSize; ++n) {
        if (!IsSpace(pcBytes[n])) {
            return std::string_view::npos;
        }
    }
    // Back over the white space before it: content of the root, which a later insertion may
    // replace with a record and white space of its own.
    std::size_t nEnd = nTag;
    while (nEnd > nFrom && IsSpace(pcBytes[nEnd - 1])) {
        --nEnd;
    }
    return nEnd;
}

void CQarn_FollowMark::Take(const char* pcFileName, dev_t nDevice, ino_t nInode,
                            const unsigned char* pcBytes, std::size_t nSize)
{
    Clear();
    const QarnSplitPlan plan = QarnPlanHeader(pcBytes, nSize);
    if (plan.nHeaderEnd == 0 || pcFileName == nullptr) {
        return;
    }
    m_sRootEnd =
        "</" + std::string(reinterpret_cast<const char*>(plan.pcRootName), plan.nRootLength);
    const std::size_t nCut = ContentEnd(pcBytes, nSize, plan.nHeaderEnd);
    if (nCut == std::string_view::npos) {
        m_sRootEnd.clear();
        return;
    }
    m_sFileName = pcFileName;
    m_nDevice = nDevice;
    m_nInode = nInode;
    m_header.assign(pcBytes, pcBytes + plan.nHeaderEnd);
    m_nCut = nCut;
    const std::size_t nTail = std::min(TAIL_BYTES, nCut);
    m_tail.assign(pcBytes + nCut - nTail, pcBytes + nCut);
    m_bSet = true;
}

CQarn_FollowMark::Outcome CQarn_FollowMark::Read(int nLockWaitMs,
                                                 std::vector<unsigned char>& rAdded, char* pcReason,
                                                 std::size_t nReasonSize) const
{
    rAdded.clear();
    if (!m_bSet) {
        return CHANGED;
    }
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(nLockWaitMs, 0));
    CQarn_FileDescriptor file(
        ::open(m_sFileName.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    if (file.Get() < 0) {
        if (errno == ENOENT || errno == ENOTDIR) {
            return CHANGED;  // gone: a full read says what is there now
        }
        SayReason(pcReason, nReasonSize, std::strerror(errno));
        return UNREADABLE;
    }
    struct stat st = {};
    if (::fstat(file.Get(), &st) != 0) {
        SayReason(pcReason, nReasonSize, std::strerror(errno));
        return UNREADABLE;
    }
    if (!S_ISREG(st.st_mode) || st.st_dev != m_nDevice || st.st_ino != m_nInode) {
        return CHANGED;
    }
    // The writer holds the exclusive lock for each insertion: under the shared one no record
    // is half inserted. Without a lock (a file system that refuses it) the read goes on, as
    // Open's does, and a torn record only makes the piece fail.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (CQarn_FileLock::AcquireWithin(file.Get(), CQarn_FileLock::SHARED,
                                      static_cast<int>(std::max<long long>(left.count(), 0))) ==
        ETIMEDOUT) {
        SayReason(pcReason, nReasonSize, "locked by another process");
        return UNREADABLE;
    }
    // Renamed over or re-created while the lock was waited for.
    struct stat stNamed = {};
    if (::stat(m_sFileName.c_str(), &stNamed) != 0 || stNamed.st_dev != m_nDevice ||
        stNamed.st_ino != m_nInode) {
        return CHANGED;
    }
    if (::fstat(file.Get(), &st) != 0) {
        SayReason(pcReason, nReasonSize, std::strerror(errno));
        return UNREADABLE;
    }
    const auto nSize = static_cast<std::uint64_t>(std::max<off_t>(st.st_size, 0));
    if (nSize < m_nCut || !SameBytes(file.Get(), m_header, 0) ||
        !SameBytes(file.Get(), m_tail, m_nCut - m_tail.size())) {
        return CHANGED;
    }
    const std::uint64_t nAdded = nSize - m_nCut;
    if (nAdded > QarnMemoryRoom() / 2) {
        char pcText[64];
        const int n = std::snprintf(pcText, sizeof pcText, "too large to read: %llu bytes",
                                    static_cast<unsigned long long>(nAdded));
        SayReason(pcReason, nReasonSize,
                  n > 0 && n < static_cast<int>(sizeof pcText) ? pcText : "too large");
        return UNREADABLE;
    }
    rAdded.resize(static_cast<std::size_t>(nAdded));
    const long long nRead = ReadAt(file.Get(), rAdded.data(), rAdded.size(), m_nCut);
    if (nRead < 0) {
        SayReason(pcReason, nReasonSize, std::strerror(errno));
        rAdded.clear();
        return UNREADABLE;
    }
    // A file cut meanwhile by a writer that does not lock ends where it ends now.
    rAdded.resize(static_cast<std::size_t>(nRead));
    return ADDED;
}

void CQarn_FollowMark::Advance(const std::vector<unsigned char>& rAdded)
{
    const std::size_t nEnd = ContentEnd(rAdded.data(), rAdded.size(), 0);
    // A zero byte, which only an end of the document element can precede in bytes that
    // parsed, ends the document there: the bytes after it, up to the last end tag and beyond,
    // are no part of it.
    if (!m_bSet || nEnd == std::string_view::npos ||
        std::memchr(rAdded.data(), 0, rAdded.size()) != nullptr) {
        Clear();
        return;
    }
    const std::size_t nFrom = nEnd > TAIL_BYTES ? nEnd - TAIL_BYTES : 0;
    m_tail.insert(m_tail.end(), rAdded.begin() + static_cast<long>(nFrom),
                  rAdded.begin() + static_cast<long>(nEnd));
    if (m_tail.size() > TAIL_BYTES) {
        m_tail.erase(m_tail.begin(), m_tail.end() - static_cast<long>(TAIL_BYTES));
    }
    m_nCut += nEnd;
}
