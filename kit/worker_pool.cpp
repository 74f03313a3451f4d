#include "kit/worker_pool.h"

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// The processors this process may run on (taskset and container limits included).
int UsableProcessors() {
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) == 0) {
    return CPU_COUNT(&set);
  }
  return static_cast<int>(std::thread::hardware_concurrency());
}

class WorkerPool {
 public:
  WorkerPool() {
    const int workers = std::clamp(UsableProcessors(), 1, 8) - 1;
    for (int i = 0; i < workers; ++i) {
      m_threads.emplace_back([this] { WorkerLoop(); });
    }
  }

  ~WorkerPool() {
    {
      std::lock_guard lock(m_mutex);
      m_stopping = true;
    }
    m_wake.notify_all();
    for (std::thread& thread : m_threads) {
      thread.join();
    }
  }

  int ThreadCount() const { return static_cast<int>(m_threads.size()) + 1; }

  void Run(int count, const std::function<void(int)>& task) {
    std::lock_guard job(m_jobMutex);
    {
      std::lock_guard lock(m_mutex);
      m_task = &task;
      m_count = count;
      m_next.store(0);
      m_busyWorkers = static_cast<int>(m_threads.size());
      ++m_generation;
    }
    m_wake.notify_all();
    TakeTasks(task, count);
    std::unique_lock lock(m_mutex);
    m_finished.wait(lock, [this] { return m_busyWorkers == 0; });
    m_task = nullptr;
  }

 private:
  void TakeTasks(const std::function<void(int)>& task, int count) {
    for (int index = m_next.fetch_add(1); index < count; index = m_next.fetch_add(1)) {
      task(index);
    }
  }

  void WorkerLoop() {
    uint64_t seen = 0;
    for (;;) {
      const std::function<void(int)>* task = nullptr;
      int count = 0;
      {
        std::unique_lock lock(m_mutex);
        m_wake.wait(lock, [&] { return m_stopping || m_generation != seen; });
        if (m_stopping) {
          return;
        }
        seen = m_generation;
        task = m_task;
        count = m_count;
      }
      TakeTasks(*task, count);
      {
        std::lock_guard lock(m_mutex);
        --m_busyWorkers;
      }
      m_finished.notify_one();
    }
  }

  std::mutex m_jobMutex;  // one job at a time
  std::mutex m_mutex;     // guards everything below but m_next
  std::condition_variable m_wake;
  std::condition_variable m_finished;
  const std::function<void(int)>* m_task = nullptr;
  int m_count = 0;
  int m_busyWorkers = 0;
  uint64_t m_generation = 0;
  bool m_stopping = false;
  std::atomic<int> m_next{0};
  std::vector<std::thread> m_threads;
};

WorkerPool& Pool() {
  static WorkerPool pool;
  return pool;
}

}  // namespace

void RunOnWorkers(int count, const std::function<void(int)>& task) {
  WorkerPool& pool = Pool();
  if (pool.ThreadCount() == 1 || count <= 1) {
    for (int i = 0; i < count; ++i) {
      task(i);
    }
    return;
  }
  pool.Run(count, task);
}

int WorkerThreadCount() {
  return Pool().ThreadCount();
}
