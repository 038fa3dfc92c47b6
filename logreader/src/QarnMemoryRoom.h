// How much more memory this process can take, as the machine, its control group and its own
// address-space limit allow.
#pragma once

#include <cstdint>

// The smallest of: the machine's available memory (MemAvailable), the room under the memory
// limit of this process's control group and of each group above it (version 2 or 1, where
// readable), and the room under RLIMIT_AS when one is set. UINT64_MAX when none can be read.
// Reads a few small files of /proc and /sys; allocates nothing; never throws.
std::uint64_t QarnMemoryRoom() noexcept;
