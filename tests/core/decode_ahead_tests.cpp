#include "core/decode_ahead.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// Records which indices were decoded and how far ahead of the last one taken each decode
// started.
struct DecodeLog {
  std::atomic<int32_t> taken{0};
  std::atomic<int32_t> farthestAhead{0};
  std::mutex mutex;
  std::vector<int32_t> decoded;

  std::unique_ptr<int32_t> Decode(int32_t index) {
    const int32_t ahead = index - taken.load();
    int32_t seen = farthestAhead.load();
    while (ahead > seen && !farthestAhead.compare_exchange_weak(seen, ahead)) {
    }
    std::this_thread::sleep_for(std::chrono::microseconds(200 * (index % 3)));
    std::lock_guard lock(mutex);
    decoded.push_back(index);
    return std::make_unique<int32_t>(index * 10);
  }
};

TEST(DecodeAheadTest, HandsOverEveryResultInOrderWithinTheWindow) {
  struct Case {
    int32_t count;
    int32_t window;
  };
  for (const Case c : {Case{40, 3}, Case{5, 8}, Case{1, 1}, Case{0, 4}}) {
    SCOPED_TRACE(testing::Message() << c.count << " files, window " << c.window);
    DecodeLog log;
    {
      DecodeAhead<std::unique_ptr<int32_t>> ahead(
          c.count, [&log](int32_t i) { return log.Decode(i); }, c.window);
      for (int32_t i = 0; i < c.count; ++i) {
        if (i % 7 == 0) {
          std::this_thread::sleep_for(std::chrono::milliseconds(2));  // a slow step
        }
        EXPECT_EQ(*ahead.Take(i), i * 10);
        log.taken = i + 1;
      }
    }
    EXPECT_EQ(static_cast<int32_t>(log.decoded.size()), c.count);  // each index once
    EXPECT_LE(log.farthestAhead.load(), c.window);
  }
}

TEST(DecodeAheadTest, LeavingEarlyStopsTheDecodingAndDropsWhatWasNotTaken) {
  DecodeLog log;
  {
    DecodeAhead<std::unique_ptr<int32_t>> ahead(
        1000, [&log](int32_t i) { return log.Decode(i); }, 4);
    EXPECT_EQ(*ahead.Take(0), 0);
    log.taken = 1;
    EXPECT_EQ(*ahead.Take(1), 10);
    log.taken = 2;
  }
  // No more than the window beyond the last one taken was ever started.
  EXPECT_LE(log.decoded.size(), 6u);
}

}  // namespace
