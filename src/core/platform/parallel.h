#pragma once
// Work spread over the cores the process may run on.
#include <cstddef>
#include <functional>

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

// Gives the calling thread a descriptor table of its own, for a thread that
// opens and closes many files: on Linux each open and close takes the lock
// of the table, which threads sharing it contend for on every core. The new
// table holds only the standard streams, so the thread must use no
// descriptor opened elsewhere. Does nothing where a thread cannot have one,
// and in builds made with BOOKLOOM_OWN_DESCRIPTOR_TABLES off.
void UseOwnDescriptorTable();

// As ParallelFor, for tasks that open files: on threads started for the call
// (the calling thread among them), each of the others with a descriptor
// table of its own.
void ParallelForOpeningFiles(std::size_t count, unsigned threads, const std::function<void(std::size_t)>& task);

}  // namespace bookloom
