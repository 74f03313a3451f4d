// The manual editor's edits while the real preview thread draws the pair they change, on SDL's
// offscreen driver. Under the thread-sanitized build this is where a race between the two
// shows: every edit but the arrow-key nudge parks the preview first, and the nudge moves
// points while the preview reads them.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "core/current_selection.h"
#include "core/records.h"
#include "editor/control_point_edits.h"
#include "editor/manual_options.h"
#include "editor/picture_input.h"
#include "editor/picture_view.h"
#include "editor/preview_pause.h"
#include "editor/preview_thread.h"
#include "support/document_builder.h"
#include "support/temp_folder.h"

namespace {

constexpr int kWidth = 64;
constexpr int kHeight = 48;

// Window pixels of image position (x, y) at the fit zoom of a 1920-pixel screen.
PixelPoint At(int32_t x, int32_t y) {
  return ImageToPanel(x, y, viewOffset);
}

void Tick(PictureKeys keys) {
  PictureKeyTick(0, keys);
  PictureKeyTick(1, keys);
  // A few preview frames pass between two ticks, as between the windows' 60 ms ticks.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
}

TEST(ManualEditsBesidePreview, EditsAndNudgesLandWhileThePreviewDraws) {
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  TempFolder folder;
  StartWithOneEmptyLayer();
  for (const char* name : {"a.png", "b.png"}) {
    const std::string path = (folder.path() / name).string();
    WriteKeyImagePng(path, kWidth, kHeight);
    AppendKeyImageFromFile(*layerTable[0], path);
  }
  layerTable[0]->width = kWidth;
  layerTable[0]->height = kHeight;
  currentLayer = 0;
  currentKeyImage = 0;
  ResetPictureView(1920, kWidth, kHeight);
  editTool = ToolCursor;
  showMeshOverlay = 1;
  previewMode = PreviewPair;
  manualEditorOpen = 1;

  StartPreviewThread();
  ASSERT_NE(kitWindow, nullptr) << "the preview thread did not start its window";
  KeyImageRecord& keyImage = *layerTable[0]->keyImages[0];

  // A click on empty space makes a pair in the highest slot and selects it.
  PictureLeftPress(0, At(20, 20));
  PictureLeftRelease(0, At(20, 20));
  ASSERT_NE(keyImage.points[0][299], nullptr);
  EXPECT_EQ(selectedPoint, 299);

  // Z and Right held: half 0 moves one pixel per tick while the preview draws it.
  for (int tick = 0; tick < 20; ++tick) {
    Tick({.right = true, .z = true});
  }
  Tick({});
  EXPECT_EQ(nudgeWindow, -1);
  EXPECT_EQ(keyImage.points[0][299]->x, 40);
  EXPECT_EQ(keyImage.points[1][299]->x, 20);

  // C and Down held: the right window's half moves.
  for (int tick = 0; tick < 10; ++tick) {
    Tick({.down = true, .c = true});
  }
  Tick({});
  EXPECT_EQ(keyImage.points[1][299]->y, 30);

  // A drag of the selected point, a pen stroke and a deletion, each inside its own pause.
  PictureLeftPress(0, At(40, 20));
  PictureMouseMove(0, At(10, 40));
  PictureLeftRelease(0, At(10, 40));
  EXPECT_EQ(keyImage.points[0][299]->x, 10);
  EXPECT_EQ(keyImage.points[0][299]->y, 40);
  editTool = ToolConcentratePen;
  brushRadius = 500;
  brushAmount = 50;
  PictureLeftPress(0, At(30, 30));
  PictureLeftRelease(0, At(30, 30));
  editTool = ToolCursor;
  const PixelPoint pen{keyImage.points[0][299]->x, keyImage.points[0][299]->y};
  EXPECT_NE(pen, (PixelPoint{10, 40}));
  PictureRightPress(0, At(pen.x, pen.y));
  PictureRightRelease();
  EXPECT_EQ(keyImage.points[0][299], nullptr);
  EXPECT_EQ(selectedPoint, -1);

  // The preview stays parked for the rest of the process, as when the editor closes.
  manualEditorOpen = 0;
  previewMode = PreviewStill;
  PausePreview();
  EXPECT_EQ(previewThreadEnded, 0);
}

}  // namespace
