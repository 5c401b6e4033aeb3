#pragma once
// Work spread over the cores the process may run on.
#include <cstddef>
#include <functional>
#include <memory>

namespace bookloom {

// The number of CPUs this process may run on (its affinity mask), at least 1.
// Unlike std::thread::hardware_concurrency it follows `taskset` and cgroup
// CPU sets.
unsigned UsableCores();

// Calls task(i) for every i in 0 .. count - 1 on up to threads threads (the
// calling thread among them); indexes are handed out in order, so early
// tasks start first. The first exception thrown by a task is raised once all
// threads have stopped; tasks not yet started then do not run.
void ParallelFor(std::size_t count, unsigned threads, const std::function<void(std::size_t)>& task);

// Keeps the allocator from giving each thread a heap of its own (glibc makes
// up to eight per core): the pool's threads allocate and free in bursts, and
// every heap keeps what was freed in it, which on many cores came to more
// than a compile holds at any one time. Called at the start of main, before
// any thread starts; an arena count the user set (MALLOC_ARENA_MAX) stays.
// Does nothing where the allocator has no such heaps.
void LimitThreadHeaps();

// Gives the calling thread a descriptor table of its own, for a thread that
// opens and closes many files: on Linux each open and close takes the lock
// of the table, which threads sharing it contend for on every core. The new
// table holds only the standard streams, so the thread must use no
// descriptor opened elsewhere. Does nothing where a thread cannot have one,
// and in builds made with BOOKLOOM_OWN_DESCRIPTOR_TABLES off.
void UseOwnDescriptorTable();

// As ParallelFor, for tasks that open files: the calling thread and threads
// that each have a descriptor table of their own. Those threads are kept
// apart from ParallelFor's, which share the process's table.
void ParallelForOpeningFiles(std::size_t count, unsigned threads, const std::function<void(std::size_t)>& task);

// What a task of BackgroundTasks may do with files.
enum class TaskFiles {
  kShared,  // uses descriptors of the process, such as a file being written
  kOwn,     // opens and closes its own files only (see UseOwnDescriptorTable)
};

// Tasks that run on the threads ParallelFor keeps while the calling thread
// goes on with other work: task(i) for every i in 0 .. count - 1, handed out
// in order, each on a thread of its own as long as threads can be had (a
// thread is started when none is idle). The tasks may therefore wait for
// each other and for the caller. Wait() runs on the calling thread, one
// after the other, the tasks no thread has taken, then waits for the others
// and raises the first failure; so a task that must make progress while the
// caller waits for it may not rely on a thread of its own.
class BackgroundTasks {
 public:
  BackgroundTasks(std::size_t count, std::function<void(std::size_t)> task, TaskFiles files = TaskFiles::kShared);
  // Waits as Wait() does; a failure is then dropped.
  ~BackgroundTasks();
  BackgroundTasks(const BackgroundTasks&) = delete;
  BackgroundTasks& operator=(const BackgroundTasks&) = delete;

  void Wait();

  struct State;

 private:
  std::unique_ptr<State> state_;
};

}  // namespace bookloom
