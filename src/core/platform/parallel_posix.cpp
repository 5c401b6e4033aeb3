// The CPUs a process may run on, from its affinity mask.
#include <sched.h>

#include <algorithm>
#include <cerrno>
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

}  // namespace bookloom
