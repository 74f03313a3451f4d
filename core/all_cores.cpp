#include "core/all_cores.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// One worker per hardware thread but the caller's. Made on first use; the workers are told to
// end and joined when the program exits.
class WorkerPool {
 public:
  WorkerPool() {
    const unsigned threads = std::max(1u, std::thread::hardware_concurrency());
    for (unsigned i = 1; i < threads; ++i) {
      workers_.emplace_back([this] { Serve(); });
    }
  }

  ~WorkerPool() {
    {
      std::lock_guard lock(mutex_);
      ending_ = true;
    }
    wake_.notify_all();
    for (std::thread& worker : workers_) {
      worker.join();
    }
  }

  // The caller works too, and once it has finished waits only for the workers that joined the
  // job: a worker that wakes after that (a busy machine may be slow to run it) finds the job
  // closed and leaves it, since the work has been handed out by then.
  void Run(const std::function<void()>& work) {
    std::lock_guard oneJobAtATime(jobMutex_);
    {
      std::lock_guard lock(mutex_);
      job_ = &work;
      ++generation_;
      open_ = true;
      joined_ = 0;
      finished_ = 0;
    }
    wake_.notify_all();
    work();
    std::unique_lock lock(mutex_);
    open_ = false;
    done_.wait(lock, [this] { return finished_ == joined_; });
    job_ = nullptr;
  }

 private:
  void Serve() {
    uint64_t seen = 0;
    for (;;) {
      const std::function<void()>* job = nullptr;
      {
        std::unique_lock lock(mutex_);
        wake_.wait(lock, [&] { return ending_ || generation_ != seen; });
        if (ending_) {
          return;
        }
        seen = generation_;
        if (!open_) {
          continue;
        }
        ++joined_;
        job = job_;
      }
      (*job)();
      {
        std::lock_guard lock(mutex_);
        ++finished_;
      }
      done_.notify_one();
    }
  }

  std::mutex jobMutex_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable done_;
  const std::function<void()>* job_ = nullptr;
  uint64_t generation_ = 0;
  bool open_ = false;  // the current job may still be joined
  size_t joined_ = 0;
  size_t finished_ = 0;
  bool ending_ = false;
  std::vector<std::thread> workers_;
};

}  // namespace

void RunOnAllCores(const std::function<void()>& work) {
  static WorkerPool pool;
  pool.Run(work);
}
