// Decoding a sequence of image files ahead of the one thread that uses them, in their order.
// Decoding a PNG file costs far more than most of what is done with the result, so a few
// threads of its own decode the next files while the user of the sequence works on the
// current one. At most `window` results are being decoded or wait to be taken at any time,
// and together they take no more than a set amount of memory, so however long the sequence
// and however large its images, only a bounded part of memory is held ahead.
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

// The memory that the results being decoded or waiting to be taken may take by default: a
// fixed share of physical memory.
uint64_t DecodeAheadMemory();

// The memory that a PNG file takes decoded (4 bytes a pixel, as both the kit's images and
// RgbaRows hold it), from its header alone; 0 for a file that its header shows will not load.
uint64_t DecodedFileBytes(const char* path);

template <typename Decoded>
class DecodeAhead {
 public:
  // Starts decoding decode(0), decode(1) ... decode(count - 1) on up to `window` threads.
  // bytes(i) tells, before decode(i) starts, the memory its result will take; decode(i)
  // starts only when that fits into `memory` beside the results started and not yet taken,
  // or when there are none, so that a result larger than `memory` is still decoded, alone.
  // `decode` and `bytes` run on those threads, several calls at once, and may touch no state
  // that the user of the sequence changes meanwhile.
  DecodeAhead(int32_t count, std::function<Decoded(int32_t)> decode,
              std::function<uint64_t(int32_t)> bytes, int32_t window = DecodeAheadWindow(),
              uint64_t memory = DecodeAheadMemory())
      : decode_(std::move(decode)),
        bytes_(std::move(bytes)),
        results_(static_cast<size_t>(std::max(count, 0))),
        reserved_(results_.size(), 0),
        window_(std::max(window, 1)),
        memory_(memory) {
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
    held_ -= reserved_[static_cast<size_t>(index)];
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
      if (!Reserve(index, bytes_(index))) {
        return;
      }
      Decoded result = decode_(index);
      {
        std::lock_guard lock(mutex_);
        results_[static_cast<size_t>(index)] = std::move(result);
      }
      changed_.notify_all();
    }
  }

  // Waits until the memory of result `index` may be taken, and takes it; false when stopping.
  // Memory is given in index order: a later file never takes what an earlier one waits for,
  // so the file that Take waits for always gets it once every result before it is taken.
  bool Reserve(int32_t index, uint64_t bytes) {
    {
      std::unique_lock lock(mutex_);
      changed_.wait(lock, [&] {
        return stopping_ || (reservedUpTo_ == index &&
                             (held_ == 0 || (held_ <= memory_ && bytes <= memory_ - held_)));
      });
      if (stopping_) {
        return false;
      }
      reserved_[static_cast<size_t>(index)] = bytes;
      held_ += bytes;
      ++reservedUpTo_;
    }
    changed_.notify_all();
    return true;
  }

  std::function<Decoded(int32_t)> decode_;
  std::function<uint64_t(int32_t)> bytes_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::optional<Decoded>> results_;  // decoded, not yet taken
  std::vector<uint64_t> reserved_;               // by index: the memory taken for its result
  int32_t window_;
  uint64_t memory_;
  uint64_t held_ = 0;         // the memory of the results started and not yet taken
  int32_t next_ = 0;          // the next index to decode
  int32_t reservedUpTo_ = 0;  // every index below has its memory
  int32_t taken_ = 0;         // every index below has been taken
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};
