#include "core/platform/interrupt_cleanup.h"

#include <atomic>
#include <cstring>

#ifndef _WIN32
#include <signal.h>
#include <unistd.h>
#endif

namespace bookloom {

namespace {

// A fixed table the signal handler can read without taking a lock or
// touching the heap: a slot is free, being written, or holds a path.
constexpr int kSlots = 16;
constexpr std::size_t kPathBytes = 4096;
enum : int { kFree = 0, kWriting = 1, kHeld = 2 };

struct Slot {
  std::atomic<int> state{kFree};
  char path[kPathBytes];
};

Slot g_slots[kSlots];

#ifndef _WIN32
extern "C" void RemoveAndDie(int signal_number) {
  for (Slot& slot : g_slots)
    if (slot.state.load() == kHeld) ::unlink(slot.path);
  // SA_RESETHAND put the default action back: the signal raised again ends
  // the process once this handler returns.
  ::raise(signal_number);
}
#endif

}  // namespace

void InstallInterruptCleanup() {
#ifndef _WIN32
  for (const int signal_number : {SIGINT, SIGTERM}) {
    struct sigaction current {};
    if (::sigaction(signal_number, nullptr, &current) != 0 || current.sa_handler != SIG_DFL) continue;
    struct sigaction action {};
    action.sa_handler = RemoveAndDie;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESETHAND;
    ::sigaction(signal_number, &action, nullptr);
  }
#endif
}

RemoveOnInterrupt::RemoveOnInterrupt(const std::string& path) {
  if (path.empty() || path.size() >= kPathBytes) return;
  for (int i = 0; i < kSlots; ++i) {
    int expected = kFree;
    if (!g_slots[i].state.compare_exchange_strong(expected, kWriting)) continue;
    std::memcpy(g_slots[i].path, path.c_str(), path.size() + 1);
    g_slots[i].state.store(kHeld);
    slot_ = i;
    return;
  }
}

RemoveOnInterrupt::~RemoveOnInterrupt() {
  if (slot_ >= 0) g_slots[slot_].state.store(kFree);
}

}  // namespace bookloom
