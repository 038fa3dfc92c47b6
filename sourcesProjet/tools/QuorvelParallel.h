// Running one piece of work on several threads at once, for scans and sorts over many rows,
// without Qt. The caller's thread takes part, and every thread started is joined before the
// call returns, whatever happened meanwhile.
#pragma once

#include <functional>

// The threads a scan over the rows uses: the processor's, at most QUORVEL_MAX_WORKERS, at
// least 1.
constexpr int QUORVEL_MAX_WORKERS = 8;
int QuorvelWorkers();

// Runs work(n) for each n from 0 to nWorkers - 1, work(0) on the caller's thread and the others
// on threads of their own, and returns when every one has ended. A thread that cannot be
// started leaves its share to the caller's thread, which runs it after work(0); so every n runs
// exactly once. work must not throw (one that does ends its own share there). Never throws.
void QuorvelRunWorkers(int nWorkers, const std::function<void(int nWorker)>& work);
