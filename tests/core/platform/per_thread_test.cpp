#include "core/platform/per_thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <latch>
#include <set>
#include <thread>
#include <vector>

namespace bookloom {
namespace {

// Counts the objects alive, so that a test sees each made and deleted.
struct Tracked {
  static inline std::atomic<int> alive{0};
  Tracked() { ++alive; }
  ~Tracked() { --alive; }
  Tracked(const Tracked&) = delete;
  Tracked& operator=(const Tracked&) = delete;
  int uses = 0;
};

TEST(PerThread, EachThreadHasItsOwnObjectDeletedWhenTheThreadEnds) {
  static PerThread<Tracked> slot;
  const int before = Tracked::alive.load();
  constexpr int kThreads = 8;
  std::vector<const Tracked*> seen(kThreads, nullptr);
  std::vector<int> uses(kThreads, 0);
  // Every thread holds its object until all have one, so that no address
  // is reused.
  std::latch all_made(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      // The same object on every call of one thread.
      for (int k = 0; k < 100; ++k) ++slot.Get().uses;
      seen[static_cast<std::size_t>(t)] = &slot.Get();
      uses[static_cast<std::size_t>(t)] = slot.Get().uses;
      all_made.arrive_and_wait();
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(std::set<const Tracked*>(seen.begin(), seen.end()).size(), static_cast<std::size_t>(kThreads));
  for (const int n : uses) EXPECT_EQ(n, 100);
  // Every thread's object went with its thread.
  EXPECT_EQ(Tracked::alive.load(), before);

  // This thread's object is its own too, and stays while the thread lives.
  Tracked& mine = slot.Get();
  EXPECT_EQ(mine.uses, 0);
  EXPECT_EQ(&slot.Get(), &mine);
  EXPECT_EQ(Tracked::alive.load(), before + 1);
}

TEST(PerThread, TwoSlotsOfOneTypeHoldTwoObjects) {
  static PerThread<int> first, second;
  first.Get() = 1;
  second.Get() = 2;
  EXPECT_EQ(first.Get(), 1);
  EXPECT_EQ(second.Get(), 2);
}

}  // namespace
}  // namespace bookloom
