// Decoding a sequence of image files ahead of the one thread that uses them, in their order.
// Decoding a PNG file costs far more than most of what is done with the result, so a few
// threads of its own decode the next files while the user of the sequence works on the
// current one. At most `window` results are being decoded or wait to be taken at any time,
// so however long the sequence, only a few decoded images are held in memory.
#pragma once

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

// The number of decodes that run at once by default: one per hardware thread, but at most 8,
// which keeps the memory held ahead to a few images on a large machine.
inline int32_t DecodeAheadWindow() {
  return static_cast<int32_t>(std::clamp(std::thread::hardware_concurrency(), 1u, 8u));
}

template <typename Decoded>
class DecodeAhead {
 public:
  // Starts decoding decode(0), decode(1) ... decode(count - 1) on up to `window` threads.
  // `decode` runs on those threads, several calls at once, and may touch no state that the
  // user of the sequence changes meanwhile.
  DecodeAhead(int32_t count, std::function<Decoded(int32_t)> decode,
              int32_t window = DecodeAheadWindow())
      : decode_(std::move(decode)),
        results_(static_cast<size_t>(std::max(count, 0))),
        window_(std::max(window, 1)) {
    const int32_t threads = std::min(window_, static_cast<int32_t>(results_.size()));
    for (int32_t i = 0; i < threads; ++i) {
      threads_.emplace_back([this] { Serve(); });
    }
  }

  // Stops handing out further files, waits for the decodes under way and drops every result
  // that was not taken.
  ~DecodeAhead() {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    changed_.notify_all();
    for (std::thread& thread : threads_) {
      thread.join();
    }
  }

  DecodeAhead(const DecodeAhead&) = delete;
  DecodeAhead& operator=(const DecodeAhead&) = delete;

  // Waits for result `index` and hands it over. Every index is taken once, in increasing
  // order (0, 1, 2 ...); only then does the window move on.
  Decoded Take(int32_t index) {
    std::unique_lock lock(mutex_);
    std::optional<Decoded>& slot = results_[static_cast<size_t>(index)];
    changed_.wait(lock, [&] { return slot.has_value(); });
    Decoded result = std::move(*slot);
    slot.reset();
    taken_ = index + 1;
    lock.unlock();
    changed_.notify_all();
    return result;
  }

 private:
  void Serve() {
    const auto count = static_cast<int32_t>(results_.size());
    for (;;) {
      int32_t index = 0;
      {
        std::unique_lock lock(mutex_);
        changed_.wait(lock,
                      [&] { return stopping_ || next_ >= count || next_ < taken_ + window_; });
        if (stopping_ || next_ >= count) {
          return;
        }
        index = next_++;
      }
      Decoded result = decode_(index);
      {
        std::lock_guard lock(mutex_);
        results_[static_cast<size_t>(index)] = std::move(result);
      }
      changed_.notify_all();
    }
  }

  std::function<Decoded(int32_t)> decode_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::optional<Decoded>> results_;  // decoded, not yet taken
  int32_t window_;
  int32_t next_ = 0;   // the next index to decode
  int32_t taken_ = 0;  // every index below has been taken
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};
