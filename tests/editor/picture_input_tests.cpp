/*
 * Tests the manual editor's picture input: clicks, right clicks, drags, hold clicks, pens, the
 * wheel and arrow-key ticks. They change control-point pairs in the current key image and the
 * shared selection, zoom and pause globals. Most tests call the input functions against the
 * fixture's layer and then read the slots of both halves and `previewPauseRequest`. A press that
 * lands on a point keeps the pause request set until its release, so the tests pair every press
 * with a release. The free-standing tests check marker colours, the mesh grey, view conversions,
 * the opening zoom and the checkerboard drift.
 */
#include "editor/picture_input.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "core/current_selection.h"
#include "editor/control_point_edits.h"
#include "editor/picture_view.h"
#include "editor/preview_pause.h"
#include "tests/editor/support/document_builder.h"

namespace {

// A layer of three 400 x 300 key images without files, the middle one current, shown at zoom
// 1 with no offset; every option and key at its opening value.
class PictureInputTest : public testing::Test {
 protected:
  // Every global that the input functions read is set again here, because each test changes them
  // and the next test must start from the same opening values.
  void SetUp() override {
    StartWithOneEmptyLayer();
    LayerRecord& layer = *layerTable[0];
    layer.keyImageCount = 3;
    layer.width = 400;
    layer.height = 300;
    for (int i = 0; i < 3; ++i) {
      layer.keyImages[i] = std::make_unique<KeyImageRecord>();
    }
    currentLayer = 0;
    currentKeyImage = 1;
    selectedPoint = -1;
    baseZoom = editorZoom = 1.0;
    viewOffset = {0, 0};
    hitTolerance = 5;
    editTool = ToolCursor;
    noAddDelete = noMove = moveWhileHolding = selectOnlyRed = 0;
    newPointNoInfo = {0, 0};
    spaceHeld = shiftHeld = leftButtonDown = 0;
    nudgeWindow = -1;
    nudgeX = nudgeY = 0;
  }
  // A test can end between a press and its release. Resuming here clears the pause request so that
  // it cannot leak into the next test.
  void TearDown() override { ResumePreview(); }

  KeyImageRecord& Current() { return *layerTable[0]->keyImages[1]; }
  ControlPoint* Point(int half, int slot) { return Current().points[half][slot].get(); }

  // Writes the same position into both halves of the slot and sets `hasPoints`, the state a click
  // on empty space leaves behind.
  void Put(int slot, int32_t x, int32_t y, uint8_t noInformation = 0) {
    for (auto& half : Current().points) {
      half[slot] = std::make_unique<ControlPoint>(
          ControlPoint{.present = 1, .x = x, .y = y, .noInformation = noInformation});
    }
    Current().hasPoints = 1;
  }

  // The release is what lifts the pause that a press on a point sets, so every click here leaves
  // `previewPauseRequest` at 0.
  void Click(int side, PixelPoint pointer) {
    PictureLeftPress(side, pointer);
    PictureLeftRelease(side, pointer);
  }
};

// The search box is a square of `hitTolerance` 5 on each axis. From (110, 110), slot 5 at (105,
// 105) is 5 away on both axes and is found. From (111, 110) it is 6 away and nothing is found.
// Half 1 has no point near (200, 200).
TEST_F(PictureInputTest, NearestPointSearchKeepsTheHighestSlotOfEqualDistances) {
  Put(3, 100, 100);
  Put(8, 104, 100);
  Put(5, 105, 105);
  Put(6, 95, 96, 1);
  EXPECT_EQ(FindNearestPoint(Current(), 0, {102, 100}, false), 8);  // 3 and 8 both 2 away
  EXPECT_EQ(FindNearestPoint(Current(), 0, {96, 96}, false), 6);
  EXPECT_EQ(FindNearestPoint(Current(), 0, {96, 96}, true), 3);     // uninformed 6 skipped
  EXPECT_EQ(FindNearestPoint(Current(), 0, {110, 110}, false), 5);  // the box's corner counts
  EXPECT_EQ(FindNearestPoint(Current(), 0, {111, 110}, false), -1);
  EXPECT_EQ(FindNearestPoint(Current(), 1, {200, 200}, false), -1);
}

// Slots 0 to 4 are taken, yet the new pair goes to 299. Slots fill from the top, not after the
// last used slot. `newPointNoInfo` gives each half its own flag.
TEST_F(PictureInputTest, ClickOnEmptySpaceCreatesAPairInTheHighestFreeSlot) {
  for (int slot = 0; slot < 5; ++slot) {
    Put(slot, slot * 50, 10);
  }
  newPointNoInfo = {0, 1};
  Click(1, {200, 150});
  ASSERT_NE(Point(0, 299), nullptr);
  for (int half = 0; half < 2; ++half) {
    const ControlPoint& point = *Point(half, 299);
    EXPECT_EQ(point.present, 1);
    EXPECT_EQ(point.x, 200);
    EXPECT_EQ(point.y, 150);
    EXPECT_EQ(point.noInformation, newPointNoInfo[half]);
    EXPECT_EQ(point.link, -1);
    EXPECT_EQ(point.attribute2, 0);
  }
  EXPECT_EQ(selectedPoint, 299);
  EXPECT_EQ(Current().hasPoints, 1);
  EXPECT_EQ(previewPauseRequest, 0);

  Current().points[0][299].reset();  // 299 used in half 1 only does not matter: half 0 decides
  Put(299, 1, 1);
  Click(0, {300, 250});
  ASSERT_NE(Point(0, 298), nullptr);
  EXPECT_EQ(Point(1, 298)->x, 300);
}

// Image x is trunc((panel - offset) / zoom). A point is made only when the result lies from 0 to
// the picture's size, both ends included.
TEST_F(PictureInputTest, ClickBoundsTruncateTowardZero) {
  editorZoom = 2.0;
  viewOffset = {10, 10};
  Click(0, {810, 610});  // image (400, 300): the far edges count as inside
  EXPECT_NE(Point(0, 299), nullptr);
  Click(0, {9, 9});  // less than one image pixel above and left: (0, 0)
  ASSERT_NE(Point(0, 298), nullptr);
  EXPECT_EQ(Point(0, 298)->x, 0);
  Click(0, {7, 50});    // x = trunc(-1.5) = -1: outside
  Click(0, {812, 50});  // x = 401: outside
  EXPECT_EQ(Point(0, 297), nullptr);
}

// A layer without a size (the key image dropped last could not be decoded) keeps the windows
// to the first of the current and the next key image that has one, else to a 640 square; clicks
// reach exactly that far.
TEST_F(PictureInputTest, ALayerWithoutASizeShowsTheFirstSizeOfTheShownKeyImages) {
  // The sizes of the layer, the current key image and the next key image, and the area the windows
  // are expected to show.
  struct Case {
    const char* name;
    PixelSize layer, current, next;
    PixelSize area;
  };
  const Case cases[] = {
      {"the layer's size", {400, 300}, {0, 0}, {0, 0}, {400, 300}},
      {"the current key image's", {0, 0}, {200, 100}, {320, 240}, {200, 100}},
      {"the next key image's", {0, 0}, {0, 0}, {320, 240}, {320, 240}},
      {"a layer half without a size", {400, 0}, {200, 100}, {0, 0}, {200, 100}},
      {"no size anywhere", {0, 0}, {0, 0}, {0, 0}, {640, 640}},
  };
  // Clearing the points lets each case start at slot 299 again. A click one pixel past either far
  // edge must leave slot 298 empty.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LayerRecord& layer = *layerTable[0];
    layer.width = c.layer.width;
    layer.height = c.layer.height;
    layer.keyImages[1]->width = c.current.width;
    layer.keyImages[1]->height = c.current.height;
    layer.keyImages[2]->width = c.next.width;
    layer.keyImages[2]->height = c.next.height;
    EXPECT_EQ(PictureArea(), c.area);
    Current().points = {};
    Click(0, {c.area.width, c.area.height});
    EXPECT_NE(Point(0, 299), nullptr);
    Click(0, {c.area.width + 1, 0});
    Click(0, {0, c.area.height + 1});
    EXPECT_EQ(Point(0, 298), nullptr);
  }
}

// Slot 11 is nearer to (103, 101), at 1 pixel against slot 10's 3. With `selectOnlyRed` set, the
// uninformed 11 is passed over. A Shift click on a point flips the flag of the clicked half only:
// half 0 goes from 1 to 0 and half 1 keeps 1.
TEST_F(PictureInputTest, ClickOnAPointSelectsItAndKeepsThePreviewPausedUntilRelease) {
  Put(10, 100, 100);
  Put(11, 103, 100, 1);
  selectOnlyRed = 1;
  PictureLeftPress(0, {103, 101});
  EXPECT_EQ(selectedPoint, 10);
  EXPECT_EQ(previewPauseRequest, 1);
  PictureLeftPress(0, {103, 101});  // a second press before the release is ignored
  PictureLeftRelease(0, {103, 101});
  EXPECT_EQ(previewPauseRequest, 0);

  selectOnlyRed = 0;
  shiftHeld = 1;
  Click(0, {103, 101});
  EXPECT_EQ(selectedPoint, 11);
  EXPECT_EQ(Point(0, 11)->noInformation, 0);
  EXPECT_EQ(Point(1, 11)->noInformation, 1);
}

// `noAddDelete` blocks creation, yet the press still pauses. With Shift, a right press 2 pixels
// off still hits slot 7. Deleting the last pair clears `hasPoints` and resets the selection, even
// though slot 3 was selected and not 7.
TEST_F(PictureInputTest, GuardsKeepClicksFromCreatingOrDeleting) {
  shiftHeld = 1;
  Click(0, {50, 50});
  EXPECT_EQ(Point(0, 299), nullptr);
  EXPECT_EQ(previewPauseRequest, 0);

  shiftHeld = 0;
  noAddDelete = 1;
  PictureLeftPress(0, {50, 50});
  EXPECT_EQ(Point(0, 299), nullptr);
  EXPECT_EQ(previewPauseRequest, 1);  // until the release
  PictureLeftRelease(0, {50, 50});

  Put(7, 50, 50);
  selectedPoint = 3;
  PictureRightPress(0, {50, 50});
  EXPECT_NE(Point(0, 7), nullptr);
  shiftHeld = 1;  // Shift lifts the guard for deleting
  PictureRightPress(0, {52, 50});
  EXPECT_EQ(previewPauseRequest, 1);
  PictureRightRelease();
  EXPECT_EQ(previewPauseRequest, 0);
  EXPECT_EQ(Point(0, 7), nullptr);
  EXPECT_EQ(Point(1, 7), nullptr);
  EXPECT_EQ(selectedPoint, -1);
  EXPECT_EQ(Current().hasPoints, 0);
}

// Only a hit clears the selection. A right press on half 1 at (200, 200) finds nothing and changes
// nothing.
TEST_F(PictureInputTest, RightClickThatFindsNothingKeepsTheSelection) {
  Put(7, 50, 50);
  selectedPoint = 7;
  PictureRightPress(1, {200, 200});
  PictureRightRelease();
  EXPECT_EQ(selectedPoint, 7);
  EXPECT_NE(Point(0, 7), nullptr);
  // Deleting a pair with only one record present frees that one.
  Current().points[1][7].reset();
  PictureRightPress(0, {50, 50});
  PictureRightRelease();
  EXPECT_EQ(Point(0, 7), nullptr);
}

// With Space held, a click moves only the clicked half of the selected pair. The limit is 700
// whichever size the picture has: 701 is refused on an 800 picture, and 650 is taken on a 100
// picture. `noMove` with Shift only sets the flag. `moveWhileHolding` lets the move through again.
TEST_F(PictureInputTest, HoldClickMovesTheSelectedPointWithinFixedBounds) {
  layerTable[0]->width = layerTable[0]->height = 800;
  Put(4, 10, 10);
  selectedPoint = 4;
  spaceHeld = 1;
  Click(0, {701, 100});
  EXPECT_EQ(Point(0, 4)->x, 10);
  Click(0, {700, 700});
  EXPECT_EQ(Point(0, 4)->x, 700);
  EXPECT_EQ(Point(0, 4)->y, 700);
  EXPECT_EQ(Point(1, 4)->x, 10);  // the partner stays

  layerTable[0]->width = layerTable[0]->height = 100;  // outside a smaller picture, too
  Click(1, {650, 20});
  EXPECT_EQ(Point(1, 4)->x, 650);

  noMove = 1;
  shiftHeld = 1;
  Click(1, {600, 20});
  EXPECT_EQ(Point(1, 4)->x, 650);
  EXPECT_EQ(Point(1, 4)->noInformation, 1);
  moveWhileHolding = 1;
  Click(1, {600, 20});
  EXPECT_EQ(Point(1, 4)->x, 600);
  EXPECT_EQ(previewPauseRequest, 0);

  selectedPoint = 5;  // a slot that holds nothing: nothing happens
  Click(1, {500, 20});
  EXPECT_EQ(Point(1, 4)->x, 600);
}

// The press at zoom 2 reaches image (100, 100) and selects slot 2. The drag moves the half of the
// window under the pointer, here half 1, to (250 / 2, 300 / 2).
TEST_F(PictureInputTest, DragMovesTheSelectedPointOfTheWindowUnderThePointer) {
  Put(2, 100, 100);
  editorZoom = 2.0;
  PictureLeftPress(0, {200, 200});
  ASSERT_EQ(selectedPoint, 2);
  PictureMouseMove(1, {250, 300});
  EXPECT_EQ(Point(1, 2)->x, 125);
  EXPECT_EQ(Point(1, 2)->y, 150);
  EXPECT_EQ(Point(0, 2)->x, 100);
  EXPECT_EQ(previewPauseRequest, 1);
  PictureLeftRelease(1, {250, 300});
  EXPECT_EQ(previewPauseRequest, 0);
  PictureMouseMove(1, {300, 300});  // no button: no drag
  EXPECT_EQ(Point(1, 2)->x, 125);

  struct Guard {
    uint8_t shift, noMove, space, moveWhileHolding;
    bool moves;
  };
  for (const Guard g : {Guard{1, 0, 0, 0, false}, Guard{0, 1, 0, 0, false},
                        Guard{0, 1, 1, 0, false}, Guard{0, 1, 1, 1, true}}) {
    Put(2, 100, 100);
    shiftHeld = g.shift;
    noMove = g.noMove;
    spaceHeld = g.space;
    moveWhileHolding = g.moveWhileHolding;
    // Setting the flag directly makes the move a drag with slot 2 still selected, so each guard is
    // tested without a press selecting anew.
    leftButtonDown = 1;
    PictureMouseMove(0, {0, 0});
    EXPECT_EQ(Point(0, 2)->x, g.moves ? 0 : 100);
    PictureLeftRelease(0, {0, 0});
  }
}

// The move pen records its start on press and only moves its cursor while the pointer moves. On
// release it shifts the points of that window's half by the travel (+20, -10): 110 to 130 and 100
// to 90. Half 0 keeps the 107 the concentrate pen gave it.
TEST_F(PictureInputTest, PensActOnPressAndRelease) {
  brushRadius = 50;
  brushAmount = 100;
  Put(0, 110, 100);
  editTool = ToolConcentratePen;
  Click(0, {100, 100});
  EXPECT_EQ(Point(0, 0)->x, 107);
  PictureRightPress(0, {107, 100});  // pens ignore the right button
  EXPECT_NE(Point(0, 0), nullptr);

  editTool = ToolMovePen;
  PictureLeftPress(1, {110, 100});
  EXPECT_EQ(movePenStart, (PixelPoint{110, 100}));
  PictureMouseMove(1, {130, 90});
  EXPECT_EQ(brushCursor, (PixelPoint{130, 90}));
  PictureLeftRelease(1, {130, 90});
  EXPECT_EQ(Point(1, 0)->x, 130);
  EXPECT_EQ(Point(1, 0)->y, 90);
  EXPECT_EQ(Point(0, 0)->x, 107);

  editTool = ToolAttributeCursor;
  shiftHeld = 1;
  Click(0, {100, 100});
  EXPECT_EQ(Point(0, 0)->noInformation, 1);
}

// At zoom 1.5 the 400-wide picture spans 600 window pixels, so a wheel event at x 601 is refused.
// Scrolling down at the fit zoom changes nothing. Three steps up reach zoom 2.4, 0.3 each. The
// offset moves each time so that image (200, 100) stays under the pointer.
TEST_F(PictureInputTest, WheelZoomsAboutThePointerAndNeverBelowTheFitZoom) {
  baseZoom = editorZoom = 1.5;
  EXPECT_FALSE(PictureWheel({601, 10}, 120));  // beyond 1.5 * 400
  EXPECT_TRUE(PictureWheel({300, 150}, -120));
  EXPECT_DOUBLE_EQ(editorZoom, 1.5);
  EXPECT_EQ(hitTolerance, 5);
  EXPECT_EQ(viewOffset, (PixelPoint{0, 0}));

  PixelPoint pointer{300, 150};  // image (200, 100)
  for (int step = 0; step < 3; ++step) {
    ASSERT_TRUE(PictureWheel(pointer, 120));
    const PixelPoint under = PanelToImage(pointer.x, pointer.y, viewOffset);
    EXPECT_NEAR(under.x, 200, 1);
    EXPECT_NEAR(under.y, 100, 1);
  }
  EXPECT_DOUBLE_EQ(editorZoom, 1.5 + 0.9);
  EXPECT_EQ(hitTolerance, 3);  // trunc(5 * 1.5 / 2.4)
}

// The nudge moves every point of the chosen half, uninformed slot 5 included: 10 to 20 and 20 to
// 30. Half 1 keeps 10.
TEST_F(PictureInputTest, ArrowKeysMoveTheChosenHalfEveryTick) {
  Put(0, 10, 10);
  Put(5, 20, 30, 1);
  PictureKeys keys{.right = true, .z = true};
  for (int tick = 0; tick < 10; ++tick) {
    PictureKeyTick(0, keys);
    PictureKeyTick(1, keys);
  }
  EXPECT_EQ(Point(0, 0)->x, 20);
  EXPECT_EQ(Point(0, 5)->x, 30);
  EXPECT_EQ(Point(1, 0)->x, 10);

  // Z and C together choose the left side; Left and Right together step by +1; Up wins
  // nothing over Down.
  keys = {.left = true, .right = true, .up = true, .down = true, .z = true, .c = true};
  PictureKeyTick(0, keys);
  EXPECT_EQ(Point(0, 0)->x, 21);
  EXPECT_EQ(Point(0, 0)->y, 11);

  // An unreadable keyboard keeps the running nudge.
  PictureKeyTick(0, std::nullopt);
  EXPECT_EQ(Point(0, 0)->x, 22);

  PictureKeyTick(0, PictureKeys{.up = true, .c = true});
  PictureKeyTick(1, PictureKeys{.up = true, .c = true});
  EXPECT_EQ(Point(1, 0)->y, 9);
  EXPECT_EQ(Point(0, 0)->y, 12);

  // Arrows without Z or C end the nudge, and no point moves.
  PictureKeyTick(0, PictureKeys{.up = true});
  EXPECT_EQ(nudgeWindow, -1);
  EXPECT_EQ(previewPauseRequest, 0);
  PictureKeyTick(1, PictureKeys{.up = true});
  EXPECT_EQ(Point(1, 0)->y, 9);
}

// `showMeshOverlay` is global, so the test turns it off again at the end.
TEST_F(PictureInputTest, KeyTickRefreshesTheHeldKeys) {
  showMeshOverlay = 0;
  PictureKeyTick(0, PictureKeys{.space = true, .leftShift = true});
  EXPECT_EQ(spaceHeld, 1);
  EXPECT_EQ(shiftHeld, 1);
  EXPECT_EQ(meshHidden, 1);
  PictureKeyTick(0, PictureKeys{.ctrl = true});
  EXPECT_EQ(spaceHeld, 0);
  EXPECT_EQ(shiftHeld, 0);
  EXPECT_EQ(meshHidden, 0);
  showMeshOverlay = 1;
  PictureKeyTick(0, PictureKeys{});
  EXPECT_EQ(meshHidden, 0);
  showMeshOverlay = 0;
}

// With the move pen, a point is ringed when it lies within `brushRadius` 20 of the cursor. That
// holds for slot 1 at 0 pixels and slot 3 at 5, but not slot 2 at 40. With the cursor tool, only
// the selection is ringed.
TEST_F(PictureInputTest, RingsMarkTheSelectionOrThePointsUnderThePen) {
  Put(1, 100, 100);
  Put(2, 140, 100);
  Put(3, 105, 100, 1);
  brushRadius = 20;
  brushCursor = {100, 100};
  editTool = ToolMovePen;
  UpdateInBrushFlags(0);
  EXPECT_EQ(brushCentre, brushCursor);
  EXPECT_TRUE(IsRinged(1));
  EXPECT_FALSE(IsRinged(2));
  EXPECT_TRUE(IsRinged(3));
  selectOnlyRed = 1;
  UpdateInBrushFlags(0);
  EXPECT_FALSE(IsRinged(3));

  editTool = ToolCursor;
  selectedPoint = 2;
  EXPECT_TRUE(IsRinged(2));
  EXPECT_FALSE(IsRinged(1));
}

TEST(PictureDrawing, MarkerFillAndMeshGrey) {
  EXPECT_EQ(MarkerFill(ControlPoint{.noInformation = 0, .attribute2 = 0}),
            (MarkerColour{255, 100, 100}));
  EXPECT_EQ(MarkerFill(ControlPoint{.noInformation = 0, .attribute2 = 1}),
            (MarkerColour{255, 255, 255}));
  EXPECT_EQ(MarkerFill(ControlPoint{.noInformation = 1, .attribute2 = 0}),
            (MarkerColour{64, 64, 255}));
  EXPECT_EQ(MarkerFill(ControlPoint{.noInformation = 1, .attribute2 = 3}),
            (MarkerColour{128, 128, 128}));

  // The phase advances by 9 per call. It turns back down after 255, and it wraps so that 506 + 9
  // lands at 3.
  meshGreyPhase = 0;
  EXPECT_EQ(AdvanceMeshGrey(), 9);
  meshGreyPhase = 252;
  EXPECT_EQ(AdvanceMeshGrey(), 250);  // phase 261: on the way down
  meshGreyPhase = 506;
  EXPECT_EQ(AdvanceMeshGrey(), 3);  // phase 3 after wrapping
}

// At zoom 2.5 and offset (10, -4), image (3, 5) becomes 3 * 2.5 + 10 = 17.5 and 5 * 2.5 - 4 = 8.5,
// which truncate to (17, 8). Panel (17, 9) gives 7 / 2.5 = 2.8 and 13 / 2.5 = 5.2, so (2, 5).
TEST(PictureView, ConversionsTruncateTowardZero) {
  baseZoom = 1.0;
  editorZoom = 2.5;
  EXPECT_EQ(ImageToPanel(3, 5, {10, -4}), (PixelPoint{17, 8}));
  EXPECT_EQ(PanelToImage(17, 9, {10, -4}), (PixelPoint{2, 5}));
  EXPECT_EQ(PanelToImage(8, -6, {10, -4}), (PixelPoint{0, 0}));  // -0.8 gives 0
  EXPECT_EQ(PanelToImage(7, -7, {10, -4}), (PixelPoint{-1, -1}));
  EXPECT_EQ(ZoomShift(10, 3), (PixelPoint{-15, -4}));  // 10 - 25, trunc(3 - 7)

  // When the zoom equals the fit zoom, the shift is zero wherever the pointer is.
  editorZoom = baseZoom = 0.7;
  for (const int32_t x : {0, 1, 13, 399, 1000}) {
    EXPECT_EQ(ZoomShift(x, x), (PixelPoint{0, 0}));
  }
}

// A third of a 1920 screen is 640, and 640 / 1280 = 0.5. For 1366, the third truncates to 455.
TEST(PictureView, OpeningFitsTheLongerSideIntoAThirdOfTheScreen) {
  ResetPictureView(1920, 400, 1280);
  EXPECT_DOUBLE_EQ(baseZoom, 0.5);
  EXPECT_DOUBLE_EQ(editorZoom, 0.5);
  EXPECT_EQ(hitTolerance, 20);
  EXPECT_EQ(viewOffset, (PixelPoint{0, 0}));
  ResetPictureView(1366, 40, 30);
  EXPECT_DOUBLE_EQ(baseZoom, 455.0 / 40);
  EXPECT_EQ(hitTolerance, 1);
}

// After 720 steps the angle ends within 0.01 of 0 or of 2π, so each step turns it by about 2π /
// 720.
TEST(PictureView, CheckerboardDriftTurnsOnceIn720Steps) {
  checkerAngle = checkerShiftX = checkerShiftY = 0;
  const PixelPoint first = AdvanceCheckerDrift();
  EXPECT_EQ(first.x, -144);  // -140 - trunc(4.9998...)
  EXPECT_EQ(first.y, 0);
  for (int step = 1; step < 720; ++step) {
    const PixelPoint origin = AdvanceCheckerDrift();
    EXPECT_GT(origin.x, -140 - 146);  // the shift's whole part stays within one cell
    EXPECT_LT(origin.x, 6);
  }
  EXPECT_LT(std::min(checkerAngle, 6.2831855f - checkerAngle), 0.01f);
  EXPECT_LT(std::fabs(checkerShiftY), 1.0f);
}

}  // namespace
