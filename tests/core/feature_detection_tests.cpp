/*
 * Checks DetectFeaturePoints on small synthetic RGBA pictures built from a filled background and
 * painted rectangles: which colour and alpha jumps count, the order of the row and column scans,
 * the minimum spacing between points, and the sampled row scan on large images. Detect turns the
 * slot list into positions in slot order and checks the slot rules on the way.
 */
#include "core/feature_detection.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

namespace {

using Rgba = std::array<uint8_t, 4>;
using Position = std::pair<int32_t, int32_t>;

RgbaRows Filled(int32_t width, int32_t height, Rgba colour) {
  RgbaRows rows;
  rows.width = width;
  rows.height = height;
  rows.samples.resize(static_cast<size_t>(width) * height * 4);
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) {
      std::copy(colour.begin(), colour.end(), rows.Pixel(x, y));
    }
  }
  return rows;
}

void Paint(RgbaRows& rows, int32_t left, int32_t top, int32_t right, int32_t bottom, Rgba colour) {
  for (int32_t y = top; y < bottom; ++y) {
    for (int32_t x = left; x < right; ++x) {
      std::copy(colour.begin(), colour.end(), rows.Pixel(x, y));
    }
  }
}

// Slots must be filled without holes from 0 to count - 1, and each filled slot must carry present
// and detected set to 1.
std::vector<Position> Detect(const RgbaRows& image) {
  PointSlots list;
  const int32_t count = DetectFeaturePoints(image, image.width, image.height, list);
  std::vector<Position> found;
  for (int32_t i = 0; i < kMaxPoints; ++i) {
    EXPECT_EQ(list[i] != nullptr, i < count) << i;
    if (list[i]) {
      EXPECT_EQ(list[i]->present, 1);
      EXPECT_EQ(list[i]->detected, 1);
      found.emplace_back(list[i]->x, list[i]->y);
    }
  }
  return found;
}

// The point lands on the right pixel of the pair, at (1, 0). A colour channel must move by more
// than 40 or alpha by more than 30. That pixel must also have alpha above 10, so a fall to alpha 0
// is not reported, while a rise from 0 is.
TEST(DetectFeaturePointsTest, JumpsMustExceedTheThresholdsOnAVisiblePixel) {
  struct Case {
    const char* name;
    Rgba left;
    Rgba right;
    bool feature;
  };
  const Rgba grey{100, 100, 100, 255};
  const Case cases[] = {
      {"red up by 40", grey, {140, 100, 100, 255}, false},
      {"red up by 41", grey, {141, 100, 100, 255}, true},
      {"green down by 41", grey, {100, 59, 100, 255}, true},
      {"blue up by 41", grey, {100, 100, 141, 255}, true},
      {"alpha down by 30", grey, {100, 100, 100, 225}, false},
      {"alpha down by 31", grey, {100, 100, 100, 224}, true},
      {"colour jump onto alpha 10", grey, {255, 0, 0, 10}, false},
      {"colour jump onto alpha 11", grey, {255, 0, 0, 11}, true},
      {"opaque to transparent", grey, {100, 100, 100, 0}, false},
      {"transparent to opaque", {100, 100, 100, 0}, grey, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RgbaRows image = Filled(2, 1, c.left);
    Paint(image, 1, 0, 2, 1, c.right);
    const std::vector<Position> expected =
        c.feature ? std::vector<Position>{{1, 0}} : std::vector<Position>{};
    EXPECT_EQ(Detect(image), expected);
  }
}

TEST(DetectFeaturePointsTest, ASingleColourHasNoFeatures) {
  EXPECT_TRUE(Detect(Filled(40, 30, {12, 34, 56, 255})).empty());
}

// (0, 0) is never reported itself; the row scan's point comes before the column scan's in the
// list.
TEST(DetectFeaturePointsTest, TheTopLeftPixelOnlySeedsBothScans) {
  // Only (0, 0) differs: the row scan finds its right neighbour, the column scan the one below.
  RgbaRows image = Filled(3, 3, {0, 0, 0, 255});
  Paint(image, 0, 0, 1, 1, {255, 255, 255, 255});
  EXPECT_EQ(Detect(image), (std::vector<Position>{{1, 0}, {0, 1}}));
}

// The edge lies between x = 9 and x = 10. The column scan sees no vertical change here, so only
// the row scan contributes: rows 0, 6, ..., 48, nine points.
TEST(DetectFeaturePointsTest, APointExactlyTheSpacingAwayIsRejected) {
  // 39 x 52 has a diagonal of 65, so the spacing is exactly 5: along a vertical edge the row
  // scan keeps every sixth row, not every fifth.
  RgbaRows image = Filled(39, 52, {0, 0, 0, 255});
  Paint(image, 10, 0, 39, 52, {255, 255, 255, 255});
  std::vector<Position> expected;
  for (int32_t y = 0; y < 52; y += 6) {
    expected.emplace_back(10, y);
  }
  EXPECT_EQ(Detect(image), expected);
}

// 600 x 600 has a diagonal near 849. The first row-scan point is at x = 102 rather than 101,
// because x = 100 is compared with x = 102. The grey block's top edge is still found at (0, 301),
// a direct neighbour of row 300.
TEST(DetectFeaturePointsTest, LargeImagesSampleTheRowScanOnly) {
  // A diagonal of 800 pixels or more makes the row scan compare pixels two apart on every other
  // row, while the column scan still compares direct neighbours.
  RgbaRows image = Filled(600, 600, {0, 0, 0, 255});
  Paint(image, 101, 0, 600, 600, {255, 255, 255, 255});
  Paint(image, 0, 301, 101, 600, {128, 128, 128, 255});
  const std::vector<Position> found = Detect(image);
  ASSERT_FALSE(found.empty());
  EXPECT_EQ(found.front(), Position(102, 0));
  EXPECT_NE(std::find(found.begin(), found.end(), Position(0, 301)), found.end());
}

}  // namespace
