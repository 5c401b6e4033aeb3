#include "core/platform/parallel.h"

#ifdef __linux__
#include <sched.h>
#endif

#include <cerrno>

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace bookloom {

unsigned UsableCores() {
#ifdef __linux__
  // The mask may be larger than the default cpu_set_t on machines with many
  // CPUs; grow it until the call accepts it.
  for (int cpus = CPU_SETSIZE; cpus <= (1 << 16); cpus *= 2) {
    cpu_set_t* set = CPU_ALLOC(static_cast<unsigned>(cpus));
    if (set == nullptr) break;
    const std::size_t size = CPU_ALLOC_SIZE(static_cast<unsigned>(cpus));
    CPU_ZERO_S(size, set);
    if (sched_getaffinity(0, size, set) == 0) {
      const int count = CPU_COUNT_S(size, set);
      CPU_FREE(set);
      return static_cast<unsigned>(std::max(1, count));
    }
    CPU_FREE(set);
    if (errno != EINVAL) break;
  }
#endif
  return std::max(1u, std::thread::hardware_concurrency());
}

void ParallelFor(std::size_t count, unsigned threads, const std::function<void(std::size_t)>& task) {
  if (count == 0) return;
  const std::size_t helpers = std::min<std::size_t>(std::max(threads, 1u), count) - 1;
  std::atomic<std::size_t> next{0};
  std::atomic<bool> failed{false};
  std::exception_ptr error;
  std::mutex error_mutex;
  const auto run = [&] {
    for (std::size_t i; !failed.load(std::memory_order_relaxed) && (i = next.fetch_add(1)) < count;) {
      try {
        task(i);
      } catch (...) {
        std::lock_guard lock(error_mutex);
        if (!error) error = std::current_exception();
        failed = true;
      }
    }
  };
  std::vector<std::thread> workers;
  workers.reserve(helpers);
  try {
    for (std::size_t i = 0; i < helpers; ++i) workers.emplace_back(run);
  } catch (...) {
    // Too few threads could be started: the ones there are do all the work.
  }
  run();
  for (std::thread& t : workers) t.join();
  if (error) std::rethrow_exception(error);
}

}  // namespace bookloom
