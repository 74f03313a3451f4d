#include "kit/frame_pacing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <vector>

namespace {

using kit::Clock;
using kit::FramePace;
using kit::PaceFrame;
using std::chrono::milliseconds;

const Clock::time_point kStart{std::chrono::seconds(100)};

Clock::duration Period(int refreshRate) {
  return std::chrono::duration_cast<Clock::duration>(
      std::chrono::duration<double>(1.0 / refreshRate));
}

TEST(FramePacingTest, AFrameWaitsForItsDeadlineUnlessItComesLate) {
  const struct {
    Clock::duration now;  // after the deadline; negative: before it
    int refreshRate;
    Clock::duration wakeAt;  // after the deadline
    Clock::duration next;
  } cases[] = {
      {-milliseconds(5), 60, {}, Period(60)},   // early: waits
      {-milliseconds(30), 30, {}, Period(30)},  //
      {{}, 60, {}, Period(60)},                 // on time: goes at once
      {milliseconds(40), 60, milliseconds(40), milliseconds(40) + Period(60)},  // late: anew
      {-milliseconds(1), 0, {}, Period(60)},                                    // no rate: 60
      {-milliseconds(1), -5, {}, Period(60)},                                   //
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "now " << c.now.count() << ", rate " << c.refreshRate);
    const FramePace pace = PaceFrame(kStart + c.now, kStart, c.refreshRate);
    EXPECT_EQ(pace.wakeAt, kStart + c.wakeAt);
    EXPECT_EQ(pace.next, kStart + c.next);
  }
}

// Frames that take 2 ms to draw are shown one period apart, at 60 per second; a frame that
// takes 50 ms is shown at once and the frames after it keep one period from it.
TEST(FramePacingTest, FramesFollowOnePeriodApartHoweverFastTheyAreDrawn) {
  const Clock::duration period = Period(60);
  Clock::time_point now = kStart;
  Clock::time_point deadline = kStart;
  std::vector<Clock::duration> shown;
  for (int frame = 0; frame < 6; ++frame) {
    now += frame == 3 ? milliseconds(50) : milliseconds(2);
    const FramePace pace = PaceFrame(now, deadline, 60);
    now = std::max(now, pace.wakeAt);
    deadline = pace.next;
    shown.push_back(now - kStart);
  }
  const Clock::duration late = shown[2] + milliseconds(50);
  EXPECT_EQ(shown, (std::vector<Clock::duration>{milliseconds(2), milliseconds(2) + period,
                                                 milliseconds(2) + 2 * period, late, late + period,
                                                 late + 2 * period}));
}

}  // namespace
