#include "content/generator/parallel.h"

#include <algorithm>
#include <atomic>
#include <sched.h>
#include <cstdlib>
#include <system_error>
#include <thread>
#include <vector>

unsigned ContentThreads() {
  if (const char* text = std::getenv("DUNMARROW_CONTENT_THREADS")) {
    const long wanted = std::strtol(text, nullptr, 10);
    if (wanted > 0) return static_cast<unsigned>(std::min(wanted, 256L));
  }
  // The cores this process may run on (taskset, a container's CPU set), not
  // every core of the machine: more threads than that only take turns.
  cpu_set_t allowed;
  if (sched_getaffinity(0, sizeof allowed, &allowed) == 0) {
    const int count = CPU_COUNT(&allowed);
    if (count > 0) return static_cast<unsigned>(count);
  }
  return std::max(1u, std::thread::hardware_concurrency());
}

void ForEachOnAllCores(size_t count, const std::function<void(size_t)>& work) {
  const size_t threads = std::min<size_t>(ContentThreads(), count);
  if (threads <= 1) {
    for (size_t i = 0; i < count; ++i) work(i);
    return;
  }
  // Items are taken in order from a shared counter, so a long item listed
  // first starts first.
  std::atomic<size_t> next{0};
  auto run = [&] {
    for (size_t i = next++; i < count; i = next++) work(i);
  };
  std::vector<std::thread> helpers;
  try {
    for (size_t t = 1; t < threads; ++t) helpers.emplace_back(run);
  } catch (const std::system_error&) {
    // No more threads to be had: the ones started and this one share the rest.
  }
  run();
  for (std::thread& helper : helpers) helper.join();
}
