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

  void Run(const std::function<void()>& work) {
    std::lock_guard oneJobAtATime(jobMutex_);
    {
      std::lock_guard lock(mutex_);
      job_ = &work;
      ++generation_;
      busy_ = workers_.size();
    }
    wake_.notify_all();
    work();
    std::unique_lock lock(mutex_);
    done_.wait(lock, [this] { return busy_ == 0; });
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
        job = job_;
      }
      (*job)();
      std::lock_guard lock(mutex_);
      if (--busy_ == 0) {
        done_.notify_one();
      }
    }
  }

  std::mutex jobMutex_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable done_;
  const std::function<void()>* job_ = nullptr;
  uint64_t generation_ = 0;
  size_t busy_ = 0;
  bool ending_ = false;
  std::vector<std::thread> workers_;
};

}  // namespace

void RunOnAllCores(const std::function<void()>& work) {
  static WorkerPool pool;
  pool.Run(work);
}
