#include "core/platform/parallel.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

namespace bookloom {
namespace {

// The count follows the affinity mask of the calling thread, as taskset sets
// it for a whole process.
TEST(Parallel, UsableCoresFollowsTheAffinityMask) {
  cpu_set_t saved;
  ASSERT_EQ(sched_getaffinity(0, sizeof saved, &saved), 0);
  const int allowed = CPU_COUNT(&saved);
  EXPECT_EQ(UsableCores(), static_cast<unsigned>(allowed));
  int first = 0;
  while (!CPU_ISSET(first, &saved)) ++first;
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(first, &one);
  ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
  EXPECT_EQ(UsableCores(), 1u);
  ASSERT_EQ(sched_setaffinity(0, sizeof saved, &saved), 0);
}

TEST(Parallel, EveryIndexRunsOnceOnAnyNumberOfThreads) {
  for (unsigned threads : {0u, 1u, 3u, 64u}) {
    for (std::size_t count : {std::size_t{0}, std::size_t{1}, std::size_t{1000}}) {
      std::vector<std::atomic<int>> runs(count);
      ParallelFor(count, threads, [&](std::size_t i) { ++runs[i]; });
      for (std::size_t i = 0; i < count; ++i) ASSERT_EQ(runs[i], 1) << threads << " threads, index " << i;
    }
  }
}

// The threads are shared by every call: calls made at once from several
// threads, and calls made inside a task, all finish with every index run
// once.
TEST(Parallel, CallsAtOnceAndCallsInsideTasksAllFinish) {
  constexpr std::size_t kOuter = 40, kInner = 300;
  std::vector<std::atomic<int>> runs(4 * kOuter * kInner);
  std::vector<std::thread> callers;
  for (std::size_t c = 0; c < 4; ++c) {
    callers.emplace_back([&, c] {
      ParallelFor(kOuter, 8, [&](std::size_t i) {
        ParallelFor(kInner, 8, [&](std::size_t j) { ++runs[(c * kOuter + i) * kInner + j]; });
      });
    });
  }
  for (std::thread& t : callers) t.join();
  for (std::size_t k = 0; k < runs.size(); ++k) ASSERT_EQ(runs[k], 1) << "index " << k;
}

TEST(Parallel, AFailingTaskIsRaisedAndLaterTasksDoNotStart) {
  std::atomic<std::size_t> ran{0};
  // The other tasks take a millisecond each, so that they cannot all have
  // run before the failure is seen, even on a loaded machine.
  EXPECT_THROW(ParallelFor(1000, 4,
                           [&](std::size_t i) {
                             ++ran;
                             if (i == 10) throw std::runtime_error("task 10");
                             std::this_thread::sleep_for(std::chrono::milliseconds(1));
                           }),
               std::runtime_error);
  EXPECT_LT(ran.load(), 1000u);
}

// Tasks that open files run on threads with descriptor tables of their own:
// a file the process holds open is not theirs to use, and their opens and
// closes leave it open for the process.
TEST(Parallel, TasksOpeningFilesRunOnceEachOnTablesOfTheirOwn) {
  const int held = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  ASSERT_GE(held, 0);
  const std::thread::id caller = std::this_thread::get_id();
  std::vector<std::atomic<int>> runs(200);
  std::atomic<int> on_helpers{0}, helpers_saw_held{0};
  ParallelForOpeningFiles(runs.size(), 4, [&](std::size_t i) {
    ++runs[i];
    if (std::this_thread::get_id() != caller) {
      ++on_helpers;
      if (::fcntl(held, F_GETFD) != -1) ++helpers_saw_held;
      const int fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
      if (fd >= 0) ::close(fd);
    }
    // Long enough that the helpers have started before the caller is done.
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  });
  for (std::size_t i = 0; i < runs.size(); ++i) ASSERT_EQ(runs[i], 1) << "index " << i;
  EXPECT_GT(on_helpers.load(), 0);
#if defined(BOOKLOOM_SHARED_DESCRIPTOR_TABLE)
  // Built without tables of their own (the ThreadSanitizer build): the
  // helpers share the process's.
  EXPECT_EQ(helpers_saw_held.load(), on_helpers.load());
#else
  EXPECT_EQ(helpers_saw_held.load(), 0);
#endif
  EXPECT_NE(::fcntl(held, F_GETFD), -1);
  ::close(held);

  EXPECT_THROW(ParallelForOpeningFiles(100, 3,
                                       [](std::size_t i) {
                                         if (i == 5) throw std::runtime_error("task 5");
                                       }),
               std::runtime_error);
}

// Waits until done() holds, for at most ten seconds; false when it never did.
template <typename Done>
bool WaitFor(Done done) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!done()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::microseconds(100));
  }
  return true;
}

// Background tasks run beside the caller, each on a thread of its own, so
// tasks that wait for the caller all start; while they hold their threads a
// ParallelFor still gets helpers of its own.
TEST(Parallel, BackgroundTasksRunBesideTheCallerAndLeaveParallelForItsHelpers) {
  constexpr std::size_t kTasks = 6;
  std::atomic<std::size_t> started{0};
  std::atomic<bool> go{false};
  std::vector<std::atomic<int>> runs(kTasks);
  BackgroundTasks tasks(kTasks, [&](std::size_t i) {
    ++started;
    ++runs[i];
    while (!go) std::this_thread::sleep_for(std::chrono::microseconds(50));
  });
  EXPECT_TRUE(WaitFor([&] { return started == kTasks; })) << started << " of " << kTasks << " started";

  std::mutex mutex;
  std::set<std::thread::id> helpers;
  ParallelFor(200, 4, [&](std::size_t) {
    {
      std::lock_guard lock(mutex);
      helpers.insert(std::this_thread::get_id());
    }
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  });
  EXPECT_GT(helpers.size(), 1u);

  go = true;
  tasks.Wait();
  for (std::size_t i = 0; i < kTasks; ++i) EXPECT_EQ(runs[i], 1) << "task " << i;
}

// The first failure is raised by Wait, again on a second call; a failure
// nobody waited for goes with the tasks.
TEST(Parallel, BackgroundTasksRaiseTheirFailureAtWait) {
  BackgroundTasks failing(3, [](std::size_t i) {
    if (i == 1) throw std::runtime_error("task 1");
  });
  EXPECT_THROW(failing.Wait(), std::runtime_error);
  EXPECT_THROW(failing.Wait(), std::runtime_error);
  EXPECT_NO_THROW({ BackgroundTasks dropped(2, [](std::size_t) { throw std::runtime_error("dropped"); }); });

  std::atomic<int> ran{0};
  BackgroundTasks none(0, [&](std::size_t) { ++ran; });
  none.Wait();
  EXPECT_EQ(ran.load(), 0);
}

// Background tasks that open files run on threads with tables of their own,
// those that do not on threads that share the process's table.
TEST(Parallel, BackgroundTasksUseTheTableTheyAskFor) {
  const int held = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  ASSERT_GE(held, 0);
  std::atomic<int> saw_own{-1}, saw_shared{-1};
  BackgroundTasks own(1, [&](std::size_t) { saw_own = ::fcntl(held, F_GETFD) != -1; }, TaskFiles::kOwn);
  BackgroundTasks shared(1, [&](std::size_t) { saw_shared = ::fcntl(held, F_GETFD) != -1; }, TaskFiles::kShared);
  // Waited for only once they ran: Wait would run a task no thread has
  // taken yet on the caller, which sees the file.
  EXPECT_TRUE(WaitFor([&] { return saw_own != -1 && saw_shared != -1; }));
  own.Wait();
  shared.Wait();
  ::close(held);
  EXPECT_EQ(saw_shared.load(), 1);
#if defined(BOOKLOOM_SHARED_DESCRIPTOR_TABLE)
  // Built without tables of their own (the ThreadSanitizer build): every
  // task sees the process's.
  EXPECT_EQ(saw_own.load(), 1);
#else
  EXPECT_EQ(saw_own.load(), 0);
#endif
}

}  // namespace
}  // namespace bookloom
