// CQarn_FileSnapshot: the bytes of a day file, read in one piece under the shared lock.
#pragma once

#include <sys/types.h>

#include <cstddef>

#include "QarnPageBlock.h"

// Open reads the whole file into memory while it holds a shared lock on it, then lets the lock
// go and parses the copy: a writer waits only for the read, never for the parse, and it never
// shows a reader half an insertion (each insertion holds the exclusive lock).
class CQarn_FileSnapshot
{
public:
    CQarn_FileSnapshot() = default;
    CQarn_FileSnapshot(const CQarn_FileSnapshot&) = delete;
    CQarn_FileSnapshot& operator=(const CQarn_FileSnapshot&) = delete;

    // Reads the file at the path pcFileName whole: a name is a path and nothing else, whatever
    // it looks like ("file:x" is the file of that name in the current directory). Exactly the
    // bytes that its size gives once the shared lock is held are read, never more: what another
    // process appends meanwhile waits for the next read, and a file whose size says 0 is empty.
    // The lock is waited for at most nLockWaitMs. Every refusal throws std::runtime_error (or
    // std::system_error) with the reason as its text, before a byte is read:
    //   "unable to open primary document entity '<name>': <the system's reason>" (open failed)
    //   "Is a directory", "not a regular file" (the open of a FIFO does not wait)
    //   "locked by another process" (the lock was not had in time)
    //   "too large to read: <N> bytes" (about twice that would not fit this process's memory)
    // A read error throws std::system_error; memory, std::bad_alloc. A file of a few megabytes
    // or more is read by nReaders threads at once, each a share, all of them ended before Read
    // returns; a thread that cannot be started leaves its share to the calling thread.
    void Read(const char* pcFileName, std::size_t nReaders, int nLockWaitMs);
    // Gives the memory back.
    void Release();
    // Gives back the whole pages before byte nEnd, once there are enough of them to be worth
    // a call: their bytes are never read again (what lies in them reads as zero).
    void Drop(std::size_t nEnd);

    const unsigned char* Bytes() const { return m_block.Data(); }
    std::size_t Size() const { return m_nSize; }
    // The device and inode of the file that the last Read read (0 before).
    dev_t Device() const { return m_nDevice; }
    ino_t Inode() const { return m_nInode; }

private:
    CQarn_PageBlock m_block;  // its own pages: unmapped whole when the snapshot goes
    std::size_t m_nSize = 0;
    std::size_t m_nDropped = 0;  // the bytes before this were given back
    dev_t m_nDevice = 0;
    ino_t m_nInode = 0;
};
