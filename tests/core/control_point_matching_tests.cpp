#include "core/control_point_matching.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cstring>
#include <vector>

#include "core/record_bytes.h"
#include "tests/core/support/literal_matching.h"
#include "tests/core/support/test_scenes.h"

namespace {

// The file bytes of every slot, with one marker byte for empty slots, so that two lists can be
// compared byte for byte.
std::vector<uint8_t> Bytes(const ControlPoint& point) {
  std::array<uint8_t, kControlPointBytes> bytes{};
  EncodeControlPoint(point, bytes);
  return {bytes.begin(), bytes.end()};
}

std::vector<uint8_t> Bytes(const PointSlots& slots) {
  std::vector<uint8_t> all;
  for (const auto& slot : slots) {
    all.push_back(slot ? 1 : 0);
    if (slot) {
      const std::vector<uint8_t> one = Bytes(*slot);
      all.insert(all.end(), one.begin(), one.end());
    }
  }
  return all;
}

std::vector<uint8_t> Bytes(const MatchResults& results) {
  std::vector<uint8_t> all;
  for (const ControlPoint& result : results) {
    const std::vector<uint8_t> one = Bytes(result);
    all.insert(all.end(), one.begin(), one.end());
  }
  return all;
}

TEST(MatchSizesTest, FollowTheDiagonal) {
  const MatchSizes sizes = ComputeMatchSizes(800, 600);
  EXPECT_EQ(sizes.diag, 1000.0);
  EXPECT_EQ(sizes.u, 3);
  EXPECT_EQ(sizes.coarseSize, 167);
  EXPECT_EQ(sizes.coarseStep, 9);
  EXPECT_EQ(sizes.coarseWeight, 176.0 / 9);
  EXPECT_EQ(sizes.fineSize, 41);
  EXPECT_EQ(sizes.fineStep, 3);
  EXPECT_EQ(sizes.fineWeight, 44.0 / 3);
}

struct PairCase {
  const char* name;
  SceneOptions first;
  SceneOptions second;
};

// Both directions of a pair, as a generation run matches them, with the fast matcher and the
// literal one; the detected points, the results and the updated points must agree to the byte.
void ExpectSameAsLiteral(const RgbaRows& x, const RgbaRows& y, int32_t minimumPoints = 6) {
  const int32_t w = x.width;
  const int32_t h = x.height;
  std::atomic<int32_t> stop{0};
  std::atomic<int32_t> cancelled{0};
  for (const auto& [own, searched] : {std::pair{&x, &y}, std::pair{&y, &x}}) {
    PointSlots points;
    PointSlots literalPoints;
    const int32_t count = DetectFeaturePoints(*own, w, h, points);
    ASSERT_EQ(count, literal::DetectFeaturePoints(*own, w, h, literalPoints));
    ASSERT_EQ(Bytes(points), Bytes(literalPoints));
    ASSERT_GE(count, minimumPoints) << "the scene should have features";

    MatchResults results{};
    MatchResults literalResults{};
    MatchFeaturePoints(results, points, count, *searched, *own, w, h, stop, cancelled);
    literal::MatchFeaturePoints(literalResults, literalPoints, count, *searched, *own, w, h, stop,
                                cancelled);
    EXPECT_EQ(Bytes(results), Bytes(literalResults));
    EXPECT_EQ(Bytes(points), Bytes(literalPoints));
  }
  EXPECT_EQ(cancelled.load(), 0);
}

TEST(MatchFeaturePointsTest, MatchesTheLiteralRulesRecordForRecord) {
  const PairCase cases[] = {
      {"moved shapes", {.seed = 3}, {.seed = 3, .shiftX = 7, .shiftY = -4}},
      {"alpha on a transparent ground",
       {.width = 300, .height = 200, .seed = 5, .transparentBackground = true},
       {.width = 300,
        .height = 200,
        .seed = 5,
        .transparentBackground = true,
        .shiftX = -3,
        .shiftY = 5}},
      {"noisy opaque shapes",
       {.width = 400, .height = 300, .seed = 7, .shapes = 20, .allTextured = true},
       {.width = 400,
        .height = 300,
        .seed = 7,
        .shapes = 20,
        .allTextured = true,
        .shiftX = 5,
        .shiftY = 3}},
      {"different pictures", {.seed = 8, .shapes = 20}, {.seed = 9, .shapes = 6}},
      {"blocks far over the border",
       {.width = 64, .height = 48, .seed = 11, .shapes = 5},
       {.width = 64, .height = 48, .seed = 11, .shapes = 5, .shiftX = 2, .shiftY = 2}},
      {"sampled row scan and blocks",
       {.width = 640, .height = 480, .seed = 13, .shapes = 16},
       {.width = 640, .height = 480, .seed = 13, .shapes = 16, .shiftX = 12, .shiftY = 9}},
  };
  for (const PairCase& c : cases) {
    SCOPED_TRACE(c.name);
    ExpectSameAsLiteral(MakeScene(c.first), MakeScene(c.second));
  }
}

TEST(MatchFeaturePointsTest, FindsAKnownDisplacement) {
  // The second picture is the first moved by (11, 5). A match counts when it lies within one
  // pixel of that offset: the fine grid has a step of u = 3 pixels anchored at the coarse
  // result, so the exact spot is often not among the positions tried. Fewer than all points
  // get there by design: a point on a straight edge is flat in the detail mask and may only
  // move by less than u, and a search stops at the first position that is good enough.
  const SceneOptions first{
      .width = 800, .height = 600, .seed = 6, .shapes = 40, .allTextured = true};
  SceneOptions second = first;
  second.shiftX = 11;
  second.shiftY = 5;
  const RgbaRows x = MakeScene(first);
  const RgbaRows y = MakeScene(second);
  PointSlots points;
  const int32_t count = DetectFeaturePoints(x, x.width, x.height, points);
  MatchResults results{};
  std::atomic<int32_t> stop{0};
  std::atomic<int32_t> cancelled{0};
  MatchFeaturePoints(results, points, count, y, x, x.width, x.height, stop, cancelled);
  int32_t onOffset = 0;
  for (int32_t k = 0; k < count; ++k) {
    ASSERT_EQ(results[k].present, 1);
    if (std::abs(results[k].x - points[k]->x - second.shiftX) <= 1 &&
        std::abs(results[k].y - points[k]->y - second.shiftY) <= 1) {
      ++onOffset;
    }
  }
  // Observed: 35 of 52 points.
  EXPECT_GE(count, 40);
  EXPECT_GE(onOffset * 100, count * 55) << onOffset << " of " << count;
}

TEST(MatchFeaturePointsTest, EqualCostsKeepTheEarlierPosition) {
  // X has one patterned square; Y has two copies of it, 24 pixels to either side, so both
  // copies cost the same and too much to stop the search: the left one, met first in the
  // fine grid's row order, stays.
  const auto square = [](RgbaRows& rows, int32_t cx, int32_t cy) {
    for (int32_t y = cy - 8; y < cy + 8; ++y) {
      for (int32_t x = cx - 8; x < cx + 8; ++x) {
        uint8_t* p = rows.Pixel(x, y);
        p[0] = static_cast<uint8_t>((x - cx) * 37 + (y - cy) * 11);
        p[1] = static_cast<uint8_t>((x - cx) * (y - cy) * 7);
        p[2] = 20;
      }
    }
  };
  RgbaRows x = MakeScene({.width = 640, .height = 480, .shapes = 0});
  RgbaRows y = x;
  square(x, 320, 240);
  square(y, 296, 240);
  square(y, 344, 240);
  PointSlots points;
  ASSERT_EQ(DetectFeaturePoints(x, 640, 480, points), 1);
  ASSERT_EQ(points[0]->x, 312);
  ASSERT_EQ(points[0]->y, 232);
  MatchResults results{};
  std::atomic<int32_t> stop{0};
  std::atomic<int32_t> cancelled{0};
  MatchFeaturePoints(results, points, 1, y, x, 640, 480, stop, cancelled);
  EXPECT_EQ(results[0].x, 288);
  EXPECT_EQ(results[0].y, 232);
  ExpectSameAsLiteral(x, y, 1);
}

TEST(MatchFeaturePointsTest, IdenticalImagesKeepEveryPointInPlace) {
  const RgbaRows image = MakeScene({.seed = 4, .transparentBackground = true});
  PointSlots points;
  const int32_t count = DetectFeaturePoints(image, image.width, image.height, points);
  MatchResults results{};
  std::atomic<int32_t> stop{0};
  std::atomic<int32_t> cancelled{0};
  MatchFeaturePoints(results, points, count, image, image, image.width, image.height, stop,
                     cancelled);
  for (int32_t k = 0; k < count; ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(results[k].x, points[k]->x);
    EXPECT_EQ(results[k].y, points[k]->y);
    EXPECT_EQ(results[k].distance, 0.0);
    EXPECT_EQ(points[k]->distance, 0.0);
  }
}

TEST(MatchFeaturePointsTest, AStopRequestCancelsButNoPointsNoPoll) {
  const RgbaRows x = MakeScene({.seed = 6});
  const RgbaRows y = MakeScene({.seed = 6, .shiftX = 4});
  PointSlots points;
  const int32_t count = DetectFeaturePoints(x, x.width, x.height, points);
  std::atomic<int32_t> stop{1};

  // With nothing to locate there is no poll, so nothing is cancelled.
  MatchResults untouched{};
  std::atomic<int32_t> cancelled{0};
  MatchFeaturePoints(untouched, points, 0, y, x, x.width, x.height, stop, cancelled);
  EXPECT_EQ(cancelled.load(), 0);
  EXPECT_EQ(Bytes(untouched), Bytes(MatchResults{}));

  MatchResults results{};
  MatchFeaturePoints(results, points, count, y, x, x.width, x.height, stop, cancelled);
  EXPECT_EQ(cancelled.load(), 1);
}

// Two pairs per row of the table: (half 0 of pair a, half 1 of pair a), the same for pair b.
struct PrunePair {
  int32_t x0, y0, x1, y1;
};

KeyImageRecord WithPairs(const std::vector<std::pair<int32_t, PrunePair>>& pairs) {
  KeyImageRecord keyImage;
  for (const auto& [slot, pair] : pairs) {
    keyImage.points[0][slot] = std::make_unique<ControlPoint>(ControlPoint{1, pair.x0, pair.y0});
    keyImage.points[1][slot] = std::make_unique<ControlPoint>(ControlPoint{1, pair.x1, pair.y1});
  }
  return keyImage;
}

std::vector<int32_t> PresentSlots(const KeyImageRecord& keyImage) {
  std::vector<int32_t> slots;
  for (int32_t i = 0; i < kMaxPoints; ++i) {
    EXPECT_EQ(keyImage.points[0][i] == nullptr, keyImage.points[1][i] == nullptr) << i;
    if (keyImage.points[0][i]) {
      slots.push_back(i);
    }
  }
  return slots;
}

TEST(PruneDuplicatePairsTest, RemovesEarlierNearDuplicates) {
  struct Case {
    const char* name;
    int32_t width, height;
    std::vector<std::pair<int32_t, PrunePair>> pairs;
    std::vector<int32_t> kept;
  };
  const Case cases[] = {
      // 4 x 3: tol = 5 / 80 = 0, only exact coincidence at both ends counts.
      {"tiny layer, same pair", 4, 3, {{0, {1, 1, 2, 2}}, {1, {1, 1, 2, 2}}}, {1}},
      {"tiny layer, one pixel apart", 4, 3, {{0, {1, 1, 2, 2}}, {1, {1, 1, 2, 3}}}, {0, 1}},
      // 800 x 600: tol = 12.
      {"within tol at both ends",
       800,
       600,
       {{3, {100, 100, 200, 200}}, {9, {112, 88, 188, 212}}},
       {9}},
      {"beyond tol at one end",
       800,
       600,
       {{3, {100, 100, 200, 200}}, {9, {100, 100, 213, 200}}},
       {3, 9}},
      {"a chain keeps its last pair",
       800,
       600,
       {{0, {100, 100, 100, 100}}, {4, {110, 100, 110, 100}}, {7, {120, 100, 120, 100}}},
       {7}},
      {"holes are skipped", 800, 600, {{5, {10, 10, 10, 10}}, {299, {10, 10, 10, 10}}}, {299}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    KeyImageRecord keyImage = WithPairs(c.pairs);
    PruneDuplicatePairs(c.width, c.height, keyImage);
    EXPECT_EQ(PresentSlots(keyImage), c.kept);
  }
}

}  // namespace
