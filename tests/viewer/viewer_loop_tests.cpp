#include <gtest/gtest.h>

#include <string>

#include "tests/viewer/support/playback_fixture.h"
#include "viewer/play_state.h"
#include "viewer/viewer_loop.h"

namespace {

// A playback file of one layer of the given size with count key images.
std::string WriteDocument(const TempFolder& folder, const std::string& name, int32_t width,
                          int32_t height, int count = 1) {
  auto layer = MakeTestLayer(width, height);
  for (int j = 0; j < count; ++j) {
    AddTestKeyImage(*layer, {0, 0, width, height}, 0, 0);
  }
  UpdateTestMaxima(*layer);
  const std::string path = folder.file(name);
  EXPECT_TRUE(WriteFileBytes(path, PlaybackBytes({layer.get()})));
  return path;
}

TEST(ViewerLoop, FitsLayerZeroIntoTheWindowByItsHalvedSize) {
  const struct {
    int32_t width, height;
    double scale;
    int32_t halfWidth, halfHeight;
  } cases[] = {
      {1920, 1080, 1280.0 / 1920, 960, 540},
      {640, 480, 1.5, 320, 240},
      {1281, 720, 1.0, 640, 360},  // the odd pixel is dropped by the halving
      {101, 50, 1280.0 / 100, 50, 25},
      {2, 2, 360.0, 1, 1},
  };
  TempFolder folder;
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
    ViewTransform view;
    int32_t count = 0;
    OpenPlayback(WriteDocument(folder, "fit.tnd", c.width, c.height, 3), view, count);
    ASSERT_NE(view.document, nullptr);
    EXPECT_DOUBLE_EQ(view.scaleX, c.scale);
    EXPECT_DOUBLE_EQ(view.scaleY, c.scale);
    EXPECT_EQ(view.halfWidth, c.halfWidth);
    EXPECT_EQ(view.halfHeight, c.halfHeight);
    EXPECT_EQ(view.centreX, 640);
    EXPECT_EQ(view.centreY, 360);
    EXPECT_EQ(count, 3);
  }
}

TEST(ViewerLoop, SwitchesOnlyWhenTheBlockNamesAnotherPath) {
  TempFolder folder;
  const std::string first = WriteDocument(folder, "first.tnd", 64, 36, 4);
  const std::string second = WriteDocument(folder, "second.tnd", 64, 36, 2);

  ViewerLoopState state;
  state.currentPath = first;
  OpenPlayback(state.currentPath, state.view, state.keyImageCount);
  state.controls.playState = PlayPingPongBackward;
  state.controls.playSpeed = 0.5;
  state.view.position = 2.5f;

  SwitchToBlockPath(state, first);  // the path already shown: nothing changes
  EXPECT_EQ(state.view.position, 2.5f);

  SwitchToBlockPath(state, second);
  ASSERT_NE(state.view.document, nullptr);
  EXPECT_EQ(state.currentPath, second);
  EXPECT_EQ(state.folderPath, folder.path() + "/");
  EXPECT_EQ(state.keyImageCount, 2);
  EXPECT_EQ(state.view.position, 0.0f);
  EXPECT_EQ(state.controls.playState, PlayPingPongBackward);
  EXPECT_EQ(state.controls.playSpeed, 0.5);

  // An empty block (a second start without a file) or an unreadable file leaves only the
  // background until a readable path arrives.
  for (const std::string& unreadable : {std::string(), folder.file("missing.tnd")}) {
    SwitchToBlockPath(state, unreadable);
    EXPECT_EQ(state.view.document, nullptr);
    EXPECT_EQ(state.currentPath, unreadable);
  }
  SwitchToBlockPath(state, first);
  ASSERT_NE(state.view.document, nullptr);
  EXPECT_EQ(state.keyImageCount, 4);
}

}  // namespace
