// Running one piece of work on every core: the feature scans, the matcher's per-image
// preparation and its per-point searches are split this way. The worker threads are made once
// and wait between jobs, so a job costs a wake-up rather than thread start-ups.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>

// Calls `work` on the calling thread and on each worker thread (one per further hardware
// thread) that wakes before the caller's own call has returned, and returns when all these
// calls have returned. The calls share out the work through state of their own, such as a
// RowDealer, so the caller's call alone would do it all. Jobs from different threads run one
// after the other; `work` must not start another job itself.
void RunOnAllCores(const std::function<void()>& work);

// Hands out consecutive bands of rows (or of any other index range) to whichever thread asks
// next, so that threads that finish early take more.
class RowDealer {
 public:
  RowDealer(int32_t count, int32_t band) : count_(count), band_(band) {}

  // The next band [begin, end); false when every row has been handed out.
  bool Next(int32_t& begin, int32_t& end) {
    begin = next_.fetch_add(band_);
    if (begin >= count_) {
      return false;
    }
    end = begin + band_ < count_ ? begin + band_ : count_;
    return true;
  }

 private:
  int32_t count_;
  int32_t band_;
  std::atomic<int32_t> next_{0};
};
