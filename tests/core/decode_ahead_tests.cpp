#include "core/decode_ahead.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tests/core/support/test_png.h"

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

uint64_t NoMemory(int32_t) {
  return 0;
}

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
          c.count, [&log](int32_t i) { return log.Decode(i); }, NoMemory, c.window);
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
        1000, [&log](int32_t i) { return log.Decode(i); }, NoMemory, 4);
    EXPECT_EQ(*ahead.Take(0), 0);
    log.taken = 1;
    EXPECT_EQ(*ahead.Take(1), 10);
    log.taken = 2;
  }
  // No more than the window beyond the last one taken was ever started.
  EXPECT_LE(log.decoded.size(), 6u);
}

// Results of these sizes, decoded ahead within 100 bytes on up to 8 threads while the user
// takes each one only once it is decoded. The results started and not yet taken never take
// more than the 100 bytes, unless one alone does (150 here); every result still comes, in
// order.
TEST(DecodeAheadTest, ResultsAheadStayWithinTheirMemory) {
  constexpr uint64_t kMemory = 100;
  const std::vector<uint64_t> sizes = {40, 40, 30,  60, 150, 10, 10, 10, 90, 20,
                                       0,  0,  100, 5,  70,  70, 30, 30, 30, 30};
  const auto count = static_cast<int32_t>(sizes.size());
  std::mutex mutex;
  std::condition_variable decoded;
  std::vector<bool> done(sizes.size(), false);
  std::vector<int32_t> ahead;  // started, not yet taken
  std::vector<std::vector<int32_t>> tooMuch;
  {
    DecodeAhead<std::unique_ptr<int32_t>> results(
        count,
        [&](int32_t i) {
          {
            std::lock_guard lock(mutex);
            ahead.push_back(i);
            uint64_t held = 0;
            for (const int32_t started : ahead) {
              held += sizes[static_cast<size_t>(started)];
            }
            if (held > kMemory && ahead.size() > 1) {
              tooMuch.push_back(ahead);
            }
          }
          std::this_thread::sleep_for(std::chrono::microseconds(300));  // others may start
          {
            std::lock_guard lock(mutex);
            done[static_cast<size_t>(i)] = true;
          }
          decoded.notify_all();
          return std::make_unique<int32_t>(i);
        },
        [&sizes](int32_t i) { return sizes[static_cast<size_t>(i)]; }, 8, kMemory);
    for (int32_t i = 0; i < count; ++i) {
      {
        // Counted as taken before Take hands it over, so that what is counted here is never
        // more than what the sequence holds.
        std::unique_lock lock(mutex);
        decoded.wait(lock, [&] { return done[static_cast<size_t>(i)]; });
        std::erase(ahead, i);
      }
      EXPECT_EQ(*results.Take(i), i);
    }
  }
  EXPECT_EQ(tooMuch, std::vector<std::vector<int32_t>>{});
}

// The memory a key image's file will take decoded is told from its header: 4 bytes a pixel
// whatever the file's own layout, and nothing for a file that will not load.
TEST(DecodeAheadTest, TheMemoryOfAFileIsToldByItsHeader) {
  const std::filesystem::path folder =
      std::filesystem::path(TWEENARY_TEST_BINARY_DIR) / "decode_ahead_tests";
  std::filesystem::create_directories(folder);
  const std::string grey = (folder / "grey16.png").string();
  TestPng png;
  png.width = 5;
  png.height = 3;
  png.colorType = PNG_COLOR_TYPE_GRAY;
  png.bitDepth = 16;
  png.data.assign(30, 7);
  ASSERT_TRUE(WriteTestPng(grey, png));
  const std::string text = (folder / "text.png").string();
  std::ofstream(text) << "no image\n";

  EXPECT_EQ(DecodedFileBytes(grey.c_str()), 5u * 3u * 4u);
  EXPECT_EQ(DecodedFileBytes(text.c_str()), 0u);
  EXPECT_EQ(DecodedFileBytes((folder / "missing.png").c_str()), 0u);
}

}  // namespace
