#include "editor/control_point_edits.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "core/current_selection.h"
#include "editor/picture_view.h"
#include "editor/preview_pause.h"
#include "tests/editor/support/document_builder.h"

namespace {

struct Point {
  int32_t x;
  int32_t y;
  uint8_t noInformation = 0;
};

// A layer of `count` key images of width x height without files; the current key image is
// `current`.
class EditsTest : public testing::Test {
 protected:
  void SetUp() override {
    StartWithOneEmptyLayer();
    MakeLayer(3, 8, 6, 1);
    shiftHeld = 0;
    brushAmount = 100;
    brushRadius = 70;
    selectOnlyRed = 0;
    editorZoom = 1.0;
  }

  void MakeLayer(int count, int32_t width, int32_t height, int32_t current) {
    LayerRecord& layer = *layerTable[0];
    for (auto& keyImage : layer.keyImages) {
      keyImage.reset();
    }
    layer.keyImageCount = count;
    layer.width = width;
    layer.height = height;
    for (int i = 0; i < count; ++i) {
      layer.keyImages[i] = std::make_unique<KeyImageRecord>();
    }
    currentLayer = 0;
    currentKeyImage = current;
  }

  KeyImageRecord& KeyImage(int index) { return *layerTable[0]->keyImages[index]; }
  KeyImageRecord& Current() { return KeyImage(currentKeyImage); }

  // Puts a pair in `slot` of the current key image with both ends at the given points.
  void Put(int slot, Point left, Point right) {
    const Point ends[2] = {left, right};
    for (int half = 0; half < 2; ++half) {
      Current().points[half][slot] =
          std::make_unique<ControlPoint>(ControlPoint{.present = 1,
                                                      .x = ends[half].x,
                                                      .y = ends[half].y,
                                                      .noInformation = ends[half].noInformation,
                                                      .link = -1});
    }
    Current().hasPoints = 1;
  }

  const ControlPoint& At(int half, int slot) { return *Current().points[half][slot]; }
};

TEST_F(EditsTest, ImportCopiesTheNeighbourWithItsHalvesExchanged) {
  for (const ImportSource source : {ImportSource::Previous, ImportSource::Next}) {
    SCOPED_TRACE(source == ImportSource::Previous ? "previous" : "next");
    MakeLayer(3, 8, 6, 1);
    const int from = source == ImportSource::Previous ? 0 : 2;
    SetPair(KeyImage(from), 7, 1, 2, 3, 4);
    Put(5, {9, 9}, {9, 9});
    const ControlPoint sourceHalf0 = *KeyImage(from).points[0][7];
    const ControlPoint sourceHalf1 = *KeyImage(from).points[1][7];

    ImportPoints(source);

    EXPECT_FALSE(Current().points[0][5]);
    EXPECT_FALSE(Current().points[1][5]);
    ASSERT_TRUE(Current().points[0][7]);
    EXPECT_EQ(At(0, 7), sourceHalf1);
    EXPECT_EQ(At(1, 7), sourceHalf0);
    EXPECT_EQ(Current().hasPoints, 1);
    EXPECT_EQ(*KeyImage(from).points[0][7], sourceHalf0);  // the source keeps its points
    EXPECT_EQ(previewPauseRequest, 0);
  }
}

TEST_F(EditsTest, ImportFromANeighbourWithoutPointsEmptiesTheKeyImage) {
  Put(3, {1, 1}, {2, 2});
  ImportPoints(ImportSource::Next);
  EXPECT_FALSE(Current().points[0][3]);
  EXPECT_EQ(Current().hasPoints, 0);
}

// With one key image it is its own neighbour: its pair reversed is what the import means, and
// clearing first would lose every point.
TEST_F(EditsTest, ImportFromItselfReversesThePairsInsteadOfLosingThem) {
  MakeLayer(1, 8, 6, 0);
  Put(4, {1, 2}, {5, 6, 1});
  ImportPoints(ImportSource::Previous);
  ASSERT_TRUE(Current().points[0][4]);
  EXPECT_EQ(At(0, 4).x, 5);
  EXPECT_EQ(At(0, 4).noInformation, 1);
  EXPECT_EQ(At(1, 4).x, 1);
  EXPECT_EQ(Current().hasPoints, 1);
}

TEST_F(EditsTest, FlipMirrorsAboutTwiceTheHalfSize) {
  struct Case {
    int32_t width;
    int32_t x;
    int32_t expected;
  };
  for (const Case c : {Case{7, 0, 6}, Case{7, 6, 0}, Case{7, 3, 3}, Case{8, 0, 8}, Case{8, 4, 4}}) {
    SCOPED_TRACE(testing::Message() << "width " << c.width << " x " << c.x);
    MakeLayer(3, c.width, 5, 1);
    Put(0, {c.x, 1}, {c.x, 1});
    FlipPoints(0, FlipAxis::Horizontal);
    EXPECT_EQ(At(0, 0).x, c.expected);
    EXPECT_EQ(At(0, 0).y, 1);
    EXPECT_EQ(At(1, 0).x, c.x);  // the other half stays
  }
  MakeLayer(3, 8, 5, 1);
  Put(0, {2, 1}, {2, 1});
  FlipPoints(1, FlipAxis::Vertical);
  EXPECT_EQ(At(1, 0).y, 3);  // 2 * (5 div 2) - 1
  EXPECT_EQ(At(1, 0).x, 2);
}

TEST_F(EditsTest, FlipInvertAndExchangeTwiceRestoreThePoints) {
  Put(0, {1, 2, 1}, {3, 4});
  Put(9, {5, 0}, {6, 1, 1});
  Current().points[0][20] = std::make_unique<ControlPoint>(ControlPoint{.present = 1, .x = 7});
  const auto snapshot = [&] {
    std::vector<ControlPoint> points;
    for (const auto& half : Current().points) {
      for (const auto& point : half) {
        points.push_back(point ? *point : ControlPoint{});
      }
    }
    return points;
  };
  const auto before = snapshot();

  FlipPoints(0, FlipAxis::Vertical);
  FlipPoints(0, FlipAxis::Vertical);
  FlipPoints(1, FlipAxis::Horizontal);
  FlipPoints(1, FlipAxis::Horizontal);
  EXPECT_EQ(snapshot(), before);

  InvertInformation(1);
  EXPECT_EQ(At(1, 0).noInformation, 1);
  EXPECT_EQ(At(1, 9).noInformation, 0);
  EXPECT_EQ(At(0, 0).noInformation, 1);
  InvertInformation(1);
  EXPECT_EQ(snapshot(), before);

  ExchangeHalves();
  EXPECT_EQ(At(0, 0).x, 3);
  EXPECT_FALSE(Current().points[0][20]);  // absent slots take part too
  EXPECT_EQ(At(1, 20).x, 7);
  ExchangeHalves();
  EXPECT_EQ(snapshot(), before);
}

// The concentrate pen around (100, 100): each row is the amount, the radius, the point's offset
// from the click and where it must end, relative to the click.
TEST_F(EditsTest, ConcentratePenPullsOrPushesThePointsInsideTheCircle) {
  struct Case {
    int32_t amount;
    int32_t radius;
    Point offset;
    Point expected;
  };
  const Case cases[] = {
      {100, 70, {10, 0}, {7, 0}},      // trunc(0.3 * 10) towards the click
      {100, 70, {3, 0}, {3, 0}},       // trunc(0.9) = 0
      {100, 70, {-10, 20}, {-7, 14}},  // both axes
      {0, 70, {10, 10}, {10, 10}},     // amount 0: nothing moves
      {-100, 100, {50, 0}, {65, 0}},   // push: x by 0.3 * (100 - 50), y by trunc(0.3) = 0
      {100, 10, {10, 0}, {10, 0}},     // on the circle: outside
      {100, 10, {6, 8}, {6, 8}},       // 36 + 64 = 100: outside
      {100, 0, {0, 0}, {0, 0}},        // radius 0: nothing is inside
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "amount " << c.amount << " radius " << c.radius << " offset "
                                    << c.offset.x << "," << c.offset.y);
    MakeLayer(3, 400, 400, 1);
    brushAmount = c.amount;
    brushRadius = c.radius;
    Put(2, {100 + c.offset.x, 100 + c.offset.y}, {100 + c.offset.x, 100 + c.offset.y});
    ConcentratePen(0, {100, 100});
    EXPECT_EQ(At(0, 2).x, 100 + c.expected.x);
    EXPECT_EQ(At(0, 2).y, 100 + c.expected.y);
    EXPECT_EQ(At(1, 2).x, 100 + c.offset.x);  // only the pen's half
    EXPECT_EQ(previewPauseRequest, 0);
  }
}

TEST_F(EditsTest, PensMoveOnlyThePointsWhoseInformationMatchesShift) {
  for (const uint8_t shift : {0, 1}) {
    SCOPED_TRACE(testing::Message() << "shift " << int{shift});
    MakeLayer(3, 400, 400, 1);
    Put(0, {110, 100, 0}, {0, 0});
    Put(1, {110, 100, 1}, {0, 0});
    shiftHeld = shift;
    ConcentratePen(0, {100, 100});
    EXPECT_EQ(At(0, shift).x, 107);
    EXPECT_EQ(At(0, 1 - shift).x, 110);

    movePenStart = {100, 100};
    MovePen({100, 120}, 0);
    EXPECT_EQ(At(0, shift).y, 120);
    EXPECT_EQ(At(0, 1 - shift).y, 100);
  }
}

TEST_F(EditsTest, MovePenWeighsTheDragByTheDistanceFromThePress) {
  brushRadius = 100;
  brushAmount = 100;
  Put(0, {200, 200}, {0, 0});  // at the press: the whole drag
  Put(1, {200, 250}, {0, 0});  // px = 0: the whole horizontal offset, half the vertical one
  Put(2, {250, 200}, {0, 0});  // py = 0: the whole vertical offset, half the horizontal one
  Put(3, {310, 200}, {0, 0});  // inside the circle around the release only: stays
  movePenStart = {200, 200};
  MovePen({240, 220}, 0);
  EXPECT_EQ(At(0, 0).x, 240);
  EXPECT_EQ(At(0, 0).y, 220);
  EXPECT_EQ(At(0, 1).x, 240);
  EXPECT_EQ(At(0, 1).y, 260);
  EXPECT_EQ(At(0, 2).x, 270);
  EXPECT_EQ(At(0, 2).y, 220);
  EXPECT_EQ(At(0, 3).x, 310);

  brushAmount = 50;
  Put(4, {100, 100}, {0, 0});
  movePenStart = {100, 100};
  MovePen({111, 100}, 0);
  EXPECT_EQ(At(0, 4).x, 105);  // trunc(11 * 0.5)
}

TEST_F(EditsTest, AttributeCursorWritesTheShiftStateInsideTheCircle) {
  brushRadius = 20;
  Put(0, {100, 100, 0}, {0, 0});
  Put(1, {105, 100, 1}, {0, 0});
  Put(2, {140, 100, 0}, {0, 0});

  shiftHeld = 1;
  AttributeCursor(0, {100, 100});
  EXPECT_EQ(At(0, 0).noInformation, 1);
  EXPECT_EQ(At(0, 1).noInformation, 1);
  EXPECT_EQ(At(0, 2).noInformation, 0);  // outside

  // Only informed points are considered, and without Shift they receive 0 again: no change.
  selectOnlyRed = 1;
  shiftHeld = 0;
  Current().points[0][0]->noInformation = 0;
  AttributeCursor(0, {100, 100});
  EXPECT_EQ(At(0, 0).noInformation, 0);
  EXPECT_EQ(At(0, 1).noInformation, 1);

  selectOnlyRed = 0;
  AttributeCursor(0, {100, 100});
  EXPECT_EQ(At(0, 1).noInformation, 0);
}

TEST_F(EditsTest, BrushHitTestWorksInImagePixelsOfTheZoomedView) {
  brushRadius = 10;
  editorZoom = 2.0;
  const PixelPoint offset{-40, 20};
  const PixelPoint centre{61, 220};                      // image (50.5, 100)
  EXPECT_EQ(IsInsideBrush(centre, offset, 60, 100), 1);  // 9.5 away
  EXPECT_EQ(IsInsideBrush(centre, offset, 41, 100), 1);  // 9.5 away
  EXPECT_EQ(IsInsideBrush(centre, offset, 40, 100), 0);  // 10.5 away
  EXPECT_EQ(IsInsideBrush(centre, offset, 50, 110), 0);  // 0.25 + 100 >= 100
  brushRadius = 0;
  EXPECT_EQ(IsInsideBrush(centre, offset, 50, 100), 0);
}

}  // namespace
