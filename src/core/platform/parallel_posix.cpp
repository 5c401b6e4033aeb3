// The CPUs a process may run on, from its affinity mask, and a thread's own
// descriptor table.
#include <sched.h>
#include <unistd.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#if defined(__linux__)
#include <linux/close_range.h>
#include <sys/syscall.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <thread>

#include "core/platform/parallel.h"

namespace bookloom {

unsigned UsableCores() {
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
  return std::max(1u, std::thread::hardware_concurrency());
}

void LimitThreadHeaps() {
#if defined(__GLIBC__)
  // A few heaps are enough for threads that mostly deflate: measured on a
  // compile of 36,000 pages (bench/README.md).
  constexpr int kHeaps = 4;
  if (std::getenv("MALLOC_ARENA_MAX") == nullptr) ::mallopt(M_ARENA_MAX, kHeaps);
#endif
}

void UseOwnDescriptorTable() {
#if defined(__linux__) && defined(CLOSE_RANGE_UNSHARE) && !defined(BOOKLOOM_SHARED_DESCRIPTOR_TABLE)
  // Unshares the table and closes the copies of every descriptor but the
  // standard streams in one step, so the thread holds no file of the process
  // open. A kernel without it leaves the table shared, which is only slower.
  ::syscall(SYS_close_range, 3u, ~0u, CLOSE_RANGE_UNSHARE);
#endif
}

}  // namespace bookloom
