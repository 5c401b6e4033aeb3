// The CPUs a process may run on, from its affinity mask.
#include <windows.h>

#include <algorithm>
#include <bitset>
#include <thread>

#include "core/platform/parallel.h"

namespace bookloom {

unsigned UsableCores() {
  DWORD_PTR process_mask = 0;
  DWORD_PTR system_mask = 0;
  if (::GetProcessAffinityMask(::GetCurrentProcess(), &process_mask, &system_mask) && process_mask != 0)
    return static_cast<unsigned>(std::bitset<sizeof(DWORD_PTR) * 8>(process_mask).count());
  return std::max(1u, std::thread::hardware_concurrency());
}

// The Windows heap is shared by the threads already.
void LimitThreadHeaps() {}

// A thread cannot have a handle table of its own on Windows.
void UseOwnDescriptorTable() {}

}  // namespace bookloom
