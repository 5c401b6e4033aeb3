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

// Threads kept from their first use on: a compile makes many short calls,
// and starting a thread per core for each would cost a good part of what
// the calls themselves take. A call takes as many idle threads as it may
// use, and threads are started when too few are idle, so calls from several
// threads at once, from inside a task, or beside BackgroundTasks that hold
// threads for long, all get their helpers. A call does its own share on the
// calling thread, so it finishes also with fewer helpers (when no thread
// could be started).
class Pool {
 public:
  // Threads that share the process's descriptor table.
  static Pool& Shared() {
    // Never destroyed: its threads wait until the process ends, also in a
    // forked child, where they do not exist.
    static Pool* pool = new Pool(false);
    return *pool;
  }
  // Threads that each have a descriptor table of their own.
  static Pool& OwnTables() {
    static Pool* pool = new Pool(true);
    return *pool;
  }

  // Offers job to up to helpers threads of the pool.
  void Offer(Job& job, std::size_t helpers) {
    if (helpers == 0) return;
    bool grow = false;
    {
      std::lock_guard lock(mutex_);
      job.wanted = helpers;
      offers_.push_back(&job);
      wanted_ += helpers;
      grow = ReserveThread();
    }
    if (grow) StartThread();
    if (helpers == 1) {
      wake_.notify_one();
    } else {
      wake_.notify_all();
    }
  }

  // Runs on the calling thread what no helper has taken, withdraws the
  // offer and waits for the helpers to leave the job.
  void Finish(Job& job) {
    job.Run();
    std::unique_lock lock(mutex_);
    if (job.wanted > 0) {
      offers_.remove(&job);
      wanted_ -= job.wanted;
      job.wanted = 0;
    }
    done_.wait(lock, [&] { return job.active == 0; });
  }

 private:
  explicit Pool(bool own_tables) : own_tables_(own_tables) {}

  // Counts a thread about to be started when the offers want more helpers
  // than are idle. Called with mutex_ held.
  bool ReserveThread() {
    if (idle_ >= wanted_ || threads_ >= kMaxThreads) return false;
    ++threads_;
    ++idle_;
    return true;
  }

  // Threads are started one after the other, each new one starting the
  // next while more are wanted, so that a caller never waits for a dozen
  // threads to start: it gets on with its share, and the helpers join as
  // they come.
  void StartThread() {
    try {
      std::thread([this] { Serve(); }).detach();
    } catch (...) {
      // Too few threads could be started: the ones there are, and the
      // callers, do all the work.
      std::lock_guard lock(mutex_);
      --threads_;
      --idle_;
    }
  }

  void Serve() {
    if (own_tables_) UseOwnDescriptorTable();
    std::unique_lock lock(mutex_);
    if (ReserveThread()) {
      lock.unlock();
      StartThread();
      lock.lock();
    }
    for (;;) {
      wake_.wait(lock, [&] { return !offers_.empty(); });
      Job* job = offers_.front();
      if (--job->wanted == 0) offers_.pop_front();
      --wanted_;
      --idle_;
      ++job->active;
      lock.unlock();
      job->Run();
      lock.lock();
      ++idle_;
      if (--job->active == 0) done_.notify_all();
    }
  }

  // A bound far above any need, against a runaway caller.
  static constexpr std::size_t kMaxThreads = 1024;
  const bool own_tables_;
  std::mutex mutex_;
  std::condition_variable wake_;  // a job was offered
  std::condition_variable done_;  // a helper left its job
  std::list<Job*> offers_;        // jobs that welcome more helpers
  std::size_t threads_ = 0;
  std::size_t idle_ = 0;    // threads not running a job, or about to start
  std::size_t wanted_ = 0;  // helpers the offers still welcome
};

// Runs count tasks on the calling thread and on up to threads - 1 helpers of
// pool (at most one per task beyond the first), then raises the first
// failure.
void RunJob(Pool& pool, std::size_t count, unsigned threads, const std::function<void(std::size_t)>& task) {
  if (count == 0) return;
  Job job;
  job.count = count;
  job.task = &task;
  pool.Offer(job, std::min<std::size_t>(std::max(threads, 1u), count) - 1);
  pool.Finish(job);
  if (job.error) std::rethrow_exception(job.error);
}

}  // namespace

void ParallelFor(std::size_t count, unsigned threads, const std::function<void(std::size_t)>& task) {
  RunJob(Pool::Shared(), count, threads, task);
}

void ParallelForOpeningFiles(std::size_t count, unsigned threads, const std::function<void(std::size_t)>& task) {
  RunJob(Pool::OwnTables(), count, threads, task);
}

struct BackgroundTasks::State {
  std::function<void(std::size_t)> task;
  Job job;
  Pool* pool = nullptr;
  bool finished = false;
};

BackgroundTasks::BackgroundTasks(std::size_t count, std::function<void(std::size_t)> task, TaskFiles files)
    : state_(std::make_unique<State>()) {
  state_->task = std::move(task);
  state_->job.count = count;
  state_->job.task = &state_->task;
  state_->pool = files == TaskFiles::kOwn ? &Pool::OwnTables() : &Pool::Shared();
  state_->pool->Offer(state_->job, count);
}

BackgroundTasks::~BackgroundTasks() {
  try {
    Wait();
  } catch (...) {
    // The owner did not ask for the failure; it goes with the tasks.
  }
}

void BackgroundTasks::Wait() {
  if (!state_->finished) {
    state_->pool->Finish(state_->job);
    state_->finished = true;
  }
  if (state_->job.error) std::rethrow_exception(state_->job.error);
}

}  // namespace bookloom
