#include "kit/window_stretch.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

using Pixels = std::vector<uint8_t>;

Pixels Stretch(const Pixels& source, int width, int height, int targetWidth, int targetHeight) {
  Pixels target(static_cast<size_t>(targetWidth) * targetHeight * 4);
  kit::StretchBilinear(source.data(), width, height, target.data(), targetWidth * 4, targetWidth,
                       targetHeight);
  return target;
}

// Equal sizes copy every byte, and rows land `pitch` apart without touching the bytes between.
TEST(StretchBilinear, EqualSizesCopyExactlyAtThePitch) {
  const int width = 5;
  const int height = 3;
  Pixels source(width * height * 4);
  for (size_t i = 0; i < source.size(); ++i) {
    source[i] = static_cast<uint8_t>(i * 37 + 11);
  }
  const int pitch = width * 4 + 8;
  Pixels target(static_cast<size_t>(pitch) * height, 0xEE);
  kit::StretchBilinear(source.data(), width, height, target.data(), pitch, width, height);
  for (int y = 0; y < height; ++y) {
    for (int i = 0; i < width * 4; ++i) {
      EXPECT_EQ(target[y * pitch + i], source[y * width * 4 + i]) << y << ", " << i;
    }
    for (int i = width * 4; i < pitch; ++i) {
      EXPECT_EQ(target[y * pitch + i], 0xEE);
    }
  }
}

// Two pixels doubled along x or y: the outer target pixels lie beyond the source centres and
// are clamped; the inner ones are a quarter and three quarters of the way. Each channel is
// filtered on its own.
TEST(StretchBilinear, DoublesBetweenPixelCentres) {
  const Pixels source = {0, 255, 10, 20, 255, 0, 30, 40};
  const Pixels expected = {0, 255, 10, 20, 64, 191, 15, 25, 191, 64, 25, 35, 255, 0, 30, 40};
  EXPECT_EQ(Stretch(source, 2, 1, 4, 1), expected);
  EXPECT_EQ(Stretch(source, 1, 2, 1, 4), expected);
}

TEST(StretchBilinear, HalvesByAveragingNeighbours) {
  // A 4 x 1 row 0, 100, 200, 250 in every channel: the two target centres fall midway between
  // source pixels 0 and 1, and 2 and 3.
  Pixels source;
  for (const uint8_t value : {0, 100, 200, 250}) {
    source.insert(source.end(), 4, value);
  }
  const Pixels expected = {50, 50, 50, 50, 225, 225, 225, 225};
  EXPECT_EQ(Stretch(source, 4, 1, 2, 1), expected);
}

}  // namespace
