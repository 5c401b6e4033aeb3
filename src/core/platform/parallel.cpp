#include "core/platform/parallel.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <list>
#include <mutex>
#include <thread>
#include <vector>

namespace bookloom {

namespace {

// One ParallelFor call: its indexes are handed out in order to the calling
// thread and to the helpers that took a share of it.
struct Job {
  std::size_t count = 0;
  const std::function<void(std::size_t)>* task = nullptr;
  std::atomic<std::size_t> next{0};
  std::atomic<bool> failed{false};
  std::mutex error_mutex;
  std::exception_ptr error;
  // Guarded by the pool's mutex.
  std::size_t wanted = 0;  // helpers still welcome
  std::size_t active = 0;  // helpers running it

  void Run() {
    for (std::size_t i; !failed.load(std::memory_order_relaxed) && (i = next.fetch_add(1)) < count;) {
      try {
        (*task)(i);
      } catch (...) {
        std::lock_guard lock(error_mutex);
        if (!error) error = std::current_exception();
        failed = true;
      }
    }
  }
};

// Threads kept for ParallelFor from its first use on: a compile makes many
// short calls, and starting a thread per core for each would cost a good
// part of what the calls themselves take. A call takes as many idle threads as it may use and
// does its own share on the calling thread, so calls from several threads at
// once, or from inside a task, always finish, with fewer helpers at worst.
class Pool {
 public:
  // Never destroyed: its threads wait until the process ends, also in a
  // forked child, where they do not exist.
  static Pool& Instance() {
    static Pool* pool = new Pool;
    return *pool;
  }

  void Run(Job& job, std::size_t helpers) {
    {
      std::lock_guard lock(mutex_);
      try {
        while (threads_.size() < helpers) threads_.emplace_back([this] { Serve(); });
      } catch (...) {
        // Too few threads could be started: the ones there are do all the
        // work.
      }
      job.wanted = helpers;
      offers_.push_back(&job);
    }
    wake_.notify_all();
    job.Run();
    std::unique_lock lock(mutex_);
    offers_.remove(&job);
    job.wanted = 0;
    done_.wait(lock, [&] { return job.active == 0; });
  }

 private:
  Pool() = default;

  void Serve() {
    std::unique_lock lock(mutex_);
    for (;;) {
      wake_.wait(lock, [&] { return !offers_.empty(); });
      Job* job = offers_.front();
      if (--job->wanted == 0) offers_.pop_front();
      ++job->active;
      lock.unlock();
      job->Run();
      lock.lock();
      if (--job->active == 0) done_.notify_all();
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_;  // a job was offered
  std::condition_variable done_;  // a helper left its job
  std::list<Job*> offers_;        // jobs that welcome more helpers
  std::vector<std::thread> threads_;
};

}  // namespace

namespace {

// Runs count tasks on the calling thread and on the helpers run_on starts
// (one fewer than threads, at most one per task beyond the first), then
// raises the first failure.
template <typename RunOn>
void RunJob(std::size_t count, unsigned threads, const std::function<void(std::size_t)>& task, RunOn run_on) {
  if (count == 0) return;
  Job job;
  job.count = count;
  job.task = &task;
  run_on(job, std::min<std::size_t>(std::max(threads, 1u), count) - 1);
  if (job.error) std::rethrow_exception(job.error);
}

}  // namespace

void ParallelFor(std::size_t count, unsigned threads, const std::function<void(std::size_t)>& task) {
  RunJob(count, threads, task, [](Job& job, std::size_t helpers) {
    if (helpers == 0) job.Run();
    else Pool::Instance().Run(job, helpers);
  });
}

void ParallelForOpeningFiles(std::size_t count, unsigned threads, const std::function<void(std::size_t)>& task) {
  RunJob(count, threads, task, [](Job& job, std::size_t helpers) {
    std::vector<std::thread> started;
    try {
      for (std::size_t i = 0; i < helpers; ++i) started.emplace_back([&job] {
        UseOwnDescriptorTable();
        job.Run();
      });
    } catch (...) {
      // Fewer threads than asked: the ones there are do all the work.
    }
    job.Run();
    for (std::thread& t : started) t.join();
  });
}

}  // namespace bookloom
