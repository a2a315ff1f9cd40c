// Running the generator's independent pieces of work on every core.
#pragma once

#include <cstddef>
#include <functional>

// Calls work(0) … work(count - 1), each exactly once, on up to as many
// threads as the machine has cores; returns when all have returned. The work
// items must not depend on one another; their order is not kept.
void ForEachOnAllCores(size_t count, const std::function<void(size_t)>& work);

// Threads to use: DUNMARROW_CONTENT_THREADS when set to a positive number
// (for measuring), else the cores this process may run on, at least 1.
unsigned ContentThreads();
