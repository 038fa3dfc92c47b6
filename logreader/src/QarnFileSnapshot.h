// CQarn_FileSnapshot: the bytes of a day file, read in one piece under the shared lock.
#pragma once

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

    // Reads pcFileName whole. False when it cannot be opened (missing, unreadable, or a URI):
    // the caller then lets the XML library resolve the name. A directory, a FIFO, a device or a
    // read error throws std::system_error or std::runtime_error, before the file is read for a
    // name that is no regular file (that open does not wait). May throw std::bad_alloc.
    // A file of tens of megabytes or more is read by nReaders threads at once, each a share,
    // all of them ended before Read returns.
    bool Read(const char* pcFileName, std::size_t nReaders = 1);
    // Gives the memory back.
    void Release();
    // Gives back the whole pages before byte nEnd, once there are enough of them to be worth
    // a call: their bytes are never read again (what lies in them reads as zero).
    void Drop(std::size_t nEnd);

    const unsigned char* Bytes() const { return m_block.Data(); }
    std::size_t Size() const { return m_nSize; }

private:
    CQarn_PageBlock m_block;  // its own pages: unmapped whole when the snapshot goes
    std::size_t m_nSize = 0;
    std::size_t m_nDropped = 0;  // the bytes before this were given back
};
