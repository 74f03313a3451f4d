#include <gtest/gtest.h>

#include <string>

#include "core/current_selection.h"
#include "core/records.h"
#include "editor/manual_options.h"
#include "editor/preview_thread.h"
#include "kit/kit.h"
#include "support/document_builder.h"
#include "support/temp_folder.h"

namespace {

// Draws preview frames into an 800 x 800 render target instead of the kit window.
class PreviewFrameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    StartWithOneEmptyLayer();
    currentLayer = 0;
    currentKeyImage = 0;
    previewMode = PreviewStill;
    target = CreateRenderTarget(800, 800, 1);
    SetDrawTarget(target);
    state.grey = MakeColorCode(128, 128, 128);
    state.white = MakeColorCode(255, 255, 255);
  }
  void TearDown() override {
    previewMode = PreviewStill;
    DeleteImage(target);
  }

  void AddKeyImage(const char* name) {
    const std::string path = (folder.path() / name).string();
    WriteKeyImagePng(path, 40, 20);
    AppendKeyImageFromFile(*layerTable[0], path);
    layerTable[0]->width = 40;
    layerTable[0]->height = 20;
  }

  // Red of the pixel; the key images are gradients, the checkerboard grey or white.
  int Pixel(int x, int y, int* green = nullptr) {
    const std::string path = (folder.path() / "frame.png").string();
    SaveDrawTargetAsPng(0, 0, 800, 800, path.c_str());
    const int image = LoadPixelImage(path.c_str());
    int red = -1;
    GetPixelImagePixel(image, x, y, &red, green, nullptr, nullptr);
    DeletePixelImage(image);
    return red;
  }

  TempFolder folder;
  int target = -1;
  PreviewState state;
  PreviewVertexBuffers buffers{};
  unsigned char keys[kKeyCount] = {};
};

TEST_F(PreviewFrameTest, CheckerboardDriftsAndCoversTheWholeFrame) {
  DrawPreviewFrame(state, buffers, keys);
  EXPECT_DOUBLE_EQ(state.phase, 0.005);
  EXPECT_NEAR(state.offsetX, 2.0, 1e-4);
  for (const auto& [x, y] : {std::pair{0, 0}, {799, 0}, {0, 799}, {799, 799}, {400, 400}}) {
    const int red = Pixel(x, y);
    EXPECT_TRUE(red == 128 || red == 255) << x << "," << y << ": " << red;
  }
}

TEST_F(PreviewFrameTest, StillModeFitsTheKeyImageAndOtherModesNeedOne) {
  // Without key images every mode shows only the checkerboard and the animation stays put.
  for (const int32_t mode : {PreviewStill, PreviewPair, PreviewLayerAnimation}) {
    previewMode = mode;
    DrawPreviewFrame(state, buffers, keys);
  }
  EXPECT_EQ(state.animationPosition, 0.0f);

  AddKeyImage("a.png");
  previewMode = PreviewStill;
  DrawPreviewFrame(state, buffers, keys);
  // A 40 x 20 image fills the width: 800 x 400, centred vertically.
  int green = -1;
  const int red = Pixel(400, 400, &green);
  EXPECT_FALSE((red == 128 && green == 128) || (red == 255 && green == 255));
  EXPECT_GT(state.counts[0], 0);

  previewMode = PreviewLayerAnimation;
  for (int frame = 0; frame < 101; ++frame) {
    DrawPreviewFrame(state, buffers, keys);
  }
  // One key image: p wraps at 1.
  EXPECT_LT(state.animationPosition, 1.0f);
  EXPECT_GT(state.animationPosition, 0.0f);
}

TEST_F(PreviewFrameTest, PairModeStepsAndWrapsTheFraction) {
  AddKeyImage("a.png");
  AddKeyImage("b.png");
  previewMode = PreviewPair;
  keys[kKeyB] = 1;
  keys[kKeyN] = 1;
  for (int frame = 0; frame < 100; ++frame) {
    DrawPreviewFrame(state, buffers, keys);
  }
  EXPECT_NEAR(state.pairFraction, 1.0f, 0.01f);
  DrawPreviewFrame(state, buffers, keys);
  EXPECT_LT(state.pairFraction, 0.05f);
  // Both lists hidden: only the checkerboard shows.
  const int red = Pixel(400, 400);
  EXPECT_TRUE(red == 128 || red == 255) << red;
}

}  // namespace
