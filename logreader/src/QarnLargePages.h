// A hint that a large block of memory be backed by large pages.
#pragma once

#include <cstddef>

// Asks the system to back the whole pages of the block at pBlock (nSize bytes) with large pages
// when it is at least a few megabytes: filling a block of hundreds of megabytes then faults in
// hundreds of pages instead of tens of thousands. Only a hint: without large pages, or on a
// smaller block, nothing changes.
void QarnAdviseLargePages(void* pBlock, std::size_t nSize) noexcept;
