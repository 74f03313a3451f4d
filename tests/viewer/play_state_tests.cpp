#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "kit/kit.h"
#include "viewer/play_state.h"
#include "viewer/viewer_keys.h"

namespace {

struct Step {
  std::uint8_t state;
  float position;
  std::uint8_t expectedState;
  float expectedPosition;
};

// Four key images at the start speed 0.25, single precision throughout.
TEST(PlayState, TurnsAroundAndWrapsAsTheFormulasSay) {
  const Step steps[] = {
      {PlayLoopForward, 3.9f, PlayLoopForward, 4.15f},
      {PlayLoopForward, -0.5f, PlayLoopForward, 0.0f},
      {PlayPingPongForward, 1.0f, PlayPingPongForward, 1.25f},
      {PlayPingPongForward, 2.8f, PlayPingPongBackward, 2.85f},
      {PlayPingPongForward, 2.9f, PlayPingPongBackward, 3.0f},
      {PlayPingPongBackward, 1.0f, PlayPingPongBackward, 0.75f},
      {PlayPingPongBackward, 0.2f, PlayPingPongForward, 0.15f},
      {PlayPingPongBackward, 0.1f, PlayPingPongForward, 0.0f},
      {PlayLoopBackward, 0.1f, PlayLoopBackward, -0.15f},
      {PlayLoopBackward, -0.15f, PlayLoopBackward, 3.9f},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(testing::Message() << int{step.state} << " at " << step.position);
    std::uint8_t state = step.state;
    float position = step.position;
    AdvancePlayPosition(state, position, 0.25, 4);
    EXPECT_EQ(state, step.expectedState);
    EXPECT_FLOAT_EQ(position, step.expectedPosition);
  }
}

TEST(PlayState, PingPongRunsBetweenTheFirstAndLastKeyImage) {
  std::uint8_t state = PlayPingPongForward;
  float position = 0.0f;
  float lowest = 0.0f;
  float highest = 0.0f;
  std::set<std::uint8_t> states;
  for (int frame = 0; frame < 200; ++frame) {
    AdvancePlayPosition(state, position, 0.3, 4);
    lowest = std::min(lowest, position);
    highest = std::max(highest, position);
    states.insert(state);
  }
  EXPECT_EQ(lowest, 0.0f);
  EXPECT_GT(highest, 2.5f);
  EXPECT_LE(highest, 3.0f);
  EXPECT_EQ(states, (std::set<std::uint8_t>{PlayPingPongForward, PlayPingPongBackward}));
}

// Held keys, frame by frame.
class HeldKeys {
 public:
  explicit HeldKeys(std::set<int> keys) : keys_(std::move(keys)) {}
  ViewerKeyRequest frame(ViewerControls& controls) const {
    return HandleViewerKeys(controls, !keys_.empty(),
                            [this](int code) { return keys_.count(code) != 0; });
  }

 private:
  std::set<int> keys_;
};

TEST(ViewerKeys, DownStopsAtTheSpeedFloorAndUpAddsFromThere) {
  ViewerControls controls;
  const HeldKeys down({kKeyDown});
  for (int frame = 1; frame <= 24; ++frame) {
    down.frame(controls);
  }
  EXPECT_NEAR(controls.playSpeed, 0.01, 1e-9);
  down.frame(controls);  // the 25th frame takes it just below 0
  EXPECT_EQ(controls.playSpeed, 0.001);
  down.frame(controls);
  EXPECT_EQ(controls.playSpeed, 0.001);
  HeldKeys({kKeyUp}).frame(controls);
  EXPECT_DOUBLE_EQ(controls.playSpeed, 0.011);
}

TEST(ViewerKeys, AFileStepBlocksEveryKeyUntilAllInputIsReleased) {
  ViewerControls controls;
  const HeldKeys right({kKeyRight});
  EXPECT_TRUE(right.frame(controls).stepNext);
  EXPECT_FALSE(right.frame(controls).stepNext);  // still held: no second step
  // Escape while Right is still held is ignored, and so is any other key.
  const ViewerKeyRequest blocked = HeldKeys({kKeyRight, kKeyEscape, kKeyUp}).frame(controls);
  EXPECT_FALSE(blocked.quit);
  EXPECT_EQ(controls.playSpeed, 0.25);
  HeldKeys({}).frame(controls);
  EXPECT_TRUE(HeldKeys({kKeyEscape}).frame(controls).quit);
  EXPECT_TRUE(right.frame(controls).stepNext);

  ViewerControls both;
  const ViewerKeyRequest request = HeldKeys({kKeyRight, kKeyLeft}).frame(both);
  EXPECT_TRUE(request.stepNext);
  EXPECT_TRUE(request.stepPrevious);
}

TEST(ViewerKeys, DigitsChooseThePlayState) {
  const std::pair<int, std::uint8_t> digits[] = {
      {kKey2, PlayPingPongForward}, {kKey3, PlayLoopBackward}, {kKey1, PlayLoopForward}};
  ViewerControls controls;
  controls.playState = PlayPingPongBackward;
  for (const auto& [key, state] : digits) {
    HeldKeys({key}).frame(controls);
    EXPECT_EQ(controls.playState, state);
  }
}

}  // namespace
