// CQarn_FollowMark: what Open remembers of a day file so that ReadAdded can read only the
// bytes inserted after it, and tell when the file is no longer the one that was read.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>
#include <vector>

// The cut is where the body of the file read so far ends: after the last markup or text of
// the root's content, before the white space and the root's end tag. Bytes [0, cut) are what
// the records handed out came from; a writer inserts its records at the cut, so a later file
// that keeps them unchanged is header + the same body + what follows the cut, and the records
// of "header, then bytes [cut, end of file)" are exactly those that a full read gives after
// the old ones. The mark keeps the header up to the end of the root's start tag and the last
// TAIL_BYTES before the cut to check that those bytes stayed, with the file's device and inode.
// Not copyable; one thread at a time; never throws except where said.
class CQarn_FollowMark
{
public:
    // The most bytes before the cut that are kept and compared.
    static constexpr std::size_t TAIL_BYTES = 64;

    enum Outcome
    {
        ADDED,      // rAdded holds bytes [cut, end of file) as the lock saw them
        CHANGED,    // replaced, cut, rewritten, gone: the caller reads the whole file again
        UNREADABLE  // locked too long, a read error, too large: try again later
    };

    CQarn_FollowMark() = default;
    CQarn_FollowMark(const CQarn_FollowMark&) = delete;
    CQarn_FollowMark& operator=(const CQarn_FollowMark&) = delete;

    // Forgets the file.
    void Clear();
    // Takes the mark of the nSize bytes at pcBytes, read from the file pcFileName (device and
    // inode as its descriptor gave them). A file without a header that a piece can repeat, or
    // whose bytes do not end with the root's end tag and white space, gets no mark: IsSet is
    // then false. Throws std::bad_alloc.
    void Take(const char* pcFileName, dev_t nDevice, ino_t nInode, const unsigned char* pcBytes,
              std::size_t nSize);
    bool IsSet() const { return m_bSet; }
    const char* FileName() const { return m_sFileName.c_str(); }
    const std::vector<unsigned char>& Header() const { return m_header; }

    // Under a shared lock on the file (waited for at most nLockWaitMs), checks that it is still
    // the file marked and reads its bytes from the cut to the size that fstat gives under the
    // lock into rAdded. UNREADABLE comes with the reason in pcReason (nReasonSize bytes).
    // Throws std::bad_alloc.
    Outcome Read(int nLockWaitMs, std::vector<unsigned char>& rAdded, char* pcReason,
                 std::size_t nReasonSize) const;
    // Moves the cut past the body of rAdded, bytes [cut, end) that parsed well-formed after the
    // header; a body whose end is not the root's end tag and white space, or that holds a zero
    // byte (after an end tag of the root, where it ends the document), unsets the mark.
    void Advance(const std::vector<unsigned char>& rAdded);

private:
    // Where the root's content ends in the nSize bytes at pcBytes, searched from nFrom on;
    // npos when they do not end with the root's end tag and white space.
    std::size_t ContentEnd(const unsigned char* pcBytes, std::size_t nSize,
                           std::size_t nFrom) const;

    bool m_bSet = false;
    std::string m_sFileName;
    dev_t m_nDevice = 0;
    ino_t m_nInode = 0;
    std::vector<unsigned char> m_header;  // bytes [0, end of the root's start tag)
    std::string m_sRootEnd;               // "</" and the root's name
    std::size_t m_nCut = 0;
    std::vector<unsigned char> m_tail;  // the bytes just before the cut, at most TAIL_BYTES
};
