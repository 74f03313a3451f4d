#include "editor/frame_encoders.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <vector>

#include "kit/kit.h"

namespace {

// Saves that the test holds at chosen frames: a held save waits until the test releases it
// with its outcome; every other save succeeds at once. Records which frames were started.
class HeldSaves {
 public:
  explicit HeldSaves(std::vector<int32_t> held) {
    for (int32_t number : held) {
      outcomes_[number] = Outcome::Held;
    }
  }

  void FailAtOnce(int32_t number) { outcomes_[number] = Outcome::Failed; }

  FrameEncoders::SaveFrame Save() {
    return [this](const FrameJob& job) {
      std::unique_lock lock(mutex_);
      started_.push_back(job.number);
      changed_.notify_all();
      changed_.wait(lock, [&] { return Get(job.number) != Outcome::Held; });
      return Get(job.number) == Outcome::Saved;
    };
  }

  void Release(int32_t number, bool saved) {
    {
      std::lock_guard lock(mutex_);
      outcomes_[number] = saved ? Outcome::Saved : Outcome::Failed;
    }
    changed_.notify_all();
  }

  void WaitUntilStarted(int32_t number) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] {
      return std::find(started_.begin(), started_.end(), number) != started_.end();
    });
  }

  std::vector<int32_t> Started() {
    std::lock_guard lock(mutex_);
    std::vector<int32_t> started = started_;
    std::sort(started.begin(), started.end());
    return started;
  }

 private:
  enum class Outcome { Saved, Held, Failed };

  Outcome Get(int32_t number) const {
    const auto it = outcomes_.find(number);
    return it == outcomes_.end() ? Outcome::Saved : it->second;
  }

  std::mutex mutex_;
  std::condition_variable changed_;
  std::map<int32_t, Outcome> outcomes_;
  std::vector<int32_t> started_;
};

// Takes a target and submits frame `number` drawn into it, as the rendering thread does.
void SubmitFrame(FrameEncoders& encoders, int32_t number) {
  const int target = encoders.TakeTarget(true);
  ASSERT_NE(target, kInvalidImage) << number;
  FrameJob job;
  job.number = number;
  job.target = target;
  encoders.Submit(job);
}

std::vector<int32_t> Numbers(const std::vector<FrameJob>& jobs) {
  std::vector<int32_t> numbers;
  for (const FrameJob& job : jobs) {
    numbers.push_back(job.number);
  }
  return numbers;
}

// Two encoders and four targets: while one encoder is held on frame 0, the other saves the
// frames after it, and their targets come back, but no frame 4 or later may be drawn before
// frame 0 is on disk.
TEST(FrameEncodersTest, AFrameBeingSavedHoldsBackEveryFrameTooFarAfterIt) {
  HeldSaves saves({0, 3});
  FrameEncoders encoders(2, {11, 12, 13, 14}, saves.Save());
  for (int32_t number = 0; number < 3; ++number) {
    SubmitFrame(encoders, number);
  }
  saves.WaitUntilStarted(0);
  SubmitFrame(encoders, 3);
  // The encoder that saves frame 3 has handed back frames 1 and 2 before it took frame 3.
  saves.WaitUntilStarted(3);
  EXPECT_EQ(encoders.TakeTarget(false), kInvalidImage);
  EXPECT_TRUE(encoders.TakeWritten().empty());

  saves.Release(3, true);
  saves.Release(0, true);
  EXPECT_TRUE(encoders.Finish());
  EXPECT_EQ(Numbers(encoders.TakeWritten()), (std::vector<int32_t>{0, 1, 2, 3}));
  EXPECT_NE(encoders.TakeTarget(false), kInvalidImage);
}

// Frame 1 cannot be saved while frame 0 is still being saved: nothing more is drawn from then
// on, the frames already waiting are not started, and frame 0 still comes out.
TEST(FrameEncodersTest, TheOutputStopsAsSoonAsAnyFrameCannotBeSaved) {
  HeldSaves saves({0, 1});
  FrameEncoders encoders(2, {11, 12, 13, 14}, saves.Save());
  for (int32_t number = 0; number < 4; ++number) {
    SubmitFrame(encoders, number);
  }
  saves.WaitUntilStarted(0);
  saves.WaitUntilStarted(1);
  saves.Release(1, false);
  EXPECT_EQ(encoders.TakeTarget(true), kInvalidImage);
  EXPECT_TRUE(encoders.TakeWritten().empty());

  saves.Release(0, true);
  EXPECT_FALSE(encoders.Finish());
  EXPECT_EQ(saves.Started(), (std::vector<int32_t>{0, 1}));
  EXPECT_EQ(Numbers(encoders.TakeWritten()), (std::vector<int32_t>{0}));
  EXPECT_EQ(encoders.TakeTarget(true), kInvalidImage);
}

}  // namespace
