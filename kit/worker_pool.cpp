#include "kit/worker_pool.h"

#include <immintrin.h>
#include <sched.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// How long a thread polls before it sleeps, when a worker waits for the next job or the
// caller for the workers: the two triangle lists of a layer follow each other within
// microseconds, and waking a sleeping thread costs tens of them.
constexpr int kSpinRounds = 512;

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
      m_stopping.store(true);
    }
    m_wake.notify_all();
    for (std::thread& thread : m_threads) {
      thread.join();
    }
  }

  int ThreadCount() const { return static_cast<int>(m_threads.size()) + 1; }

  void Run(int count, const std::function<void(int)>& task) {
    std::lock_guard job(m_jobMutex);
    m_task = &task;
    m_count = count;
    m_next.store(0);
    m_busyWorkers.store(static_cast<int>(m_threads.size()));
    {
      std::lock_guard lock(m_mutex);
      m_generation.fetch_add(1);
    }
    m_wake.notify_all();
    TakeTasks(task, count);
    for (int round = 0; m_busyWorkers.load() != 0; ++round) {
      if (round < kSpinRounds) {
        _mm_pause();
        continue;
      }
      std::unique_lock lock(m_mutex);
      m_finished.wait(lock, [this] { return m_busyWorkers.load() == 0; });
    }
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
      uint64_t generation = m_generation.load();
      for (int round = 0; generation == seen && round < kSpinRounds; ++round) {
        _mm_pause();
        generation = m_generation.load();
      }
      if (generation == seen) {
        std::unique_lock lock(m_mutex);
        m_wake.wait(lock, [&] { return m_stopping.load() || m_generation.load() != seen; });
        generation = m_generation.load();
      }
      if (m_stopping.load()) {
        return;
      }
      seen = generation;
      TakeTasks(*m_task, m_count);
      if (m_busyWorkers.fetch_sub(1) == 1) {
        std::lock_guard lock(m_mutex);
        m_finished.notify_one();
      }
    }
  }

  std::mutex m_jobMutex;  // one job at a time
  std::mutex m_mutex;     // pairs with the condition variables
  std::condition_variable m_wake;
  std::condition_variable m_finished;
  // The job: written by Run before the generation changes, read by the workers after.
  const std::function<void(int)>* m_task = nullptr;
  int m_count = 0;
  std::atomic<uint64_t> m_generation{0};
  std::atomic<int> m_next{0};
  std::atomic<int> m_busyWorkers{0};
  std::atomic<bool> m_stopping{false};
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
