// Counts the heap allocations that the calling thread makes while a piece of code runs.
#pragma once

#include <functional>

int CountAllocations(const std::function<void()>& fnRun);
