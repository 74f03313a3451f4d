#include <gtest/gtest.h>

#include <vector>

#include "kit/back_buffer.h"
#include "kit/kit.h"
#include "tests/kit/support/kit_pixels.h"

namespace {

class BlendTest : public ::testing::Test {
 protected:
  void TearDown() override { ResetKitDrawing(); }
};

// Two triangles covering a w x h target from a texture, u = x / w.
std::vector<Vertex2D> Quad(float w, float h, uint32_t color) {
  const auto at = [&](float x, float y) { return Vertex2D{x, y, 0, 1, color, x / w, y / h}; };
  return {at(0, 0), at(w, 0), at(w, h), at(0, 0), at(w, h), at(0, h)};
}

struct BlendCase {
  const char* name;
  int mode;
  int opacity;
  uint32_t vertexColor;
  int transparent;
  Pixel source;
  Pixel dest;
  Pixel expected;
};

TEST_F(BlendTest, ModesWithOpacityVertexAlphaAndTint) {
  const uint32_t white = PackVertexColor(255, 255, 255, 255);
  const uint32_t half = PackVertexColor(255, 255, 255, 128);
  const BlendCase cases[] = {
      // Premultiplied: out = src x w + dst x (1 - srcA x w).
      {"pm onto transparent copies", kBlendPremultipliedAlpha, 255, white, 1,
       PackPixel(100, 50, 20, 128), 0, PackPixel(100, 50, 20, 128)},
      {"pm transparent source keeps dest", kBlendPremultipliedAlpha, 255, white, 1, 0,
       PackPixel(10, 20, 30, 40), PackPixel(10, 20, 30, 40)},
      {"pm over opaque", kBlendPremultipliedAlpha, 255, white, 1, PackPixel(100, 50, 20, 128),
       PackPixel(200, 200, 200, 255), PackPixel(200, 150, 120, 255)},
      {"pm vertex alpha scales colour and alpha", kBlendPremultipliedAlpha, 255, half, 1,
       PackPixel(100, 50, 20, 128), PackPixel(200, 200, 200, 255), PackPixel(200, 175, 160, 255)},
      {"pm opacity acts like vertex alpha", kBlendPremultipliedAlpha, 128, white, 1,
       PackPixel(100, 50, 20, 128), PackPixel(200, 200, 200, 255), PackPixel(200, 175, 160, 255)},
      {"pm vertex alpha onto transparent", kBlendPremultipliedAlpha, 255, half, 1,
       PackPixel(255, 128, 0, 255), 0, PackPixel(128, 64, 0, 128)},
      {"pm overflowing source saturates", kBlendPremultipliedAlpha, 255, white, 1,
       PackPixel(255, 255, 255, 0), PackPixel(255, 255, 255, 255), PackPixel(255, 255, 255, 255)},
      // Plain alpha: out = src x srcA x w + dst x (1 - srcA x w), alpha included.
      {"alpha opaque replaces", kBlendAlpha, 255, white, 1, PackPixel(200, 100, 0, 255),
       PackPixel(0, 0, 255, 255), PackPixel(200, 100, 0, 255)},
      {"alpha half source", kBlendAlpha, 255, white, 1, PackPixel(200, 100, 0, 128),
       PackPixel(0, 0, 255, 255), PackPixel(100, 50, 127, 191)},
      {"alpha vertex alpha scales coverage only", kBlendAlpha, 255, half, 1,
       PackPixel(200, 100, 0, 255), PackPixel(0, 0, 255, 255), PackPixel(100, 50, 127, 255)},
      {"alpha zero opacity leaves dest", kBlendAlpha, 0, white, 1, PackPixel(200, 100, 0, 255),
       PackPixel(1, 2, 3, 4), PackPixel(1, 2, 3, 4)},
      // The vertex colour's red, green and blue modulate the texel.
      {"tint", kBlendPremultipliedAlpha, 255, PackVertexColor(128, 255, 0, 255), 1,
       PackPixel(200, 200, 200, 255), 0, PackPixel(100, 200, 0, 255)},
      // Without transparency the texel counts as opaque.
      {"transparent off", kBlendAlpha, 255, white, 0, PackPixel(100, 50, 20, 0),
       PackPixel(9, 9, 9, 9), PackPixel(100, 50, 20, 255)},
  };
  for (const BlendCase& c : cases) {
    SCOPED_TRACE(c.name);
    for (const int filter : {kFilterNearest, kFilterBilinear}) {
      const int texture = MakeImageWith(2, 2, std::vector<Pixel>(4, c.source));
      const int target = MakeImageWith(21, 3, std::vector<Pixel>(63, c.dest));
      ASSERT_EQ(SetDrawTarget(target), 0);
      ASSERT_EQ(SetBlendMode(c.mode, c.opacity), 0);
      ASSERT_EQ(SetTextureFilter(filter), 0);
      const std::vector<Vertex2D> quad = Quad(21, 3, c.vertexColor);
      ASSERT_EQ(DrawTexturedTriangles(quad.data(), 2, texture, c.transparent), 0);
      EXPECT_EQ(PixelsOf(target), std::vector<Pixel>(63, c.expected)) << "filter " << filter;
      DeleteImage(target);
      DeleteImage(texture);
    }
  }
}

TEST_F(BlendTest, DrawImageUnderPremultipliedBlendCopiesAndSkipsTransparentPixels) {
  std::vector<Pixel> source(5 * 4);
  for (size_t i = 0; i < source.size(); ++i) {
    const uint32_t a = static_cast<uint32_t>(i * 13 % 256);
    source[i] = PackPixel(a * 3 / 4, a / 2, a, a);
  }
  source[7] = 0;
  const int image = MakeImageWith(5, 4, source);
  const int target = CreateRenderTarget(8, 8, 1);
  SetPixel(target, 3, 3, PackPixel(1, 2, 3, 4));  // under the transparent source pixel
  ASSERT_EQ(SetDrawTarget(target), 0);
  SetBlendMode(kBlendPremultipliedAlpha, 255);
  ASSERT_EQ(DrawImage(1, 2, image, 1), 0);

  const std::vector<Pixel> pixels = PixelsOf(target);
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) {
      const bool inside = x >= 1 && x < 6 && y >= 2 && y < 6;
      Pixel expected = inside ? source[(y - 2) * 5 + (x - 1)] : 0;
      if (x == 3 && y == 3)
        expected = PackPixel(1, 2, 3, 4);
      EXPECT_EQ(pixels[y * 8 + x], expected) << x << "," << y;
    }
  }
}

TEST_F(BlendTest, DrawImageClipsAtTheTargetEdges) {
  const int image = MakeImageWith(4, 4, std::vector<Pixel>(16, PackPixel(9, 9, 9, 255)));
  const int target = CreateRenderTarget(5, 5, 1);
  SetDrawTarget(target);
  SetBlendMode(kBlendAlpha, 255);
  ASSERT_EQ(DrawImage(-2, 3, image, 1), 0);
  const std::vector<Pixel> pixels = PixelsOf(target);
  int drawn = 0;
  for (int y = 0; y < 5; ++y) {
    for (int x = 0; x < 5; ++x) {
      const bool inside = x < 2 && y >= 3;
      EXPECT_EQ(pixels[y * 5 + x], inside ? PackPixel(9, 9, 9, 255) : 0u);
      drawn += inside;
    }
  }
  EXPECT_EQ(drawn, 4);
  EXPECT_EQ(DrawImage(0, 0, 12345, 1), -1);
}

TEST_F(BlendTest, LargeDrawImageGivesWhatSmallDrawsGive) {
  // Large enough to be drawn in bands on the worker threads; the same draw cut into small
  // clipped pieces stays on this thread. Both under each blend mode, partly off the target.
  constexpr int kWidth = 333;
  constexpr int kHeight = 211;
  std::vector<Pixel> source(kWidth * kHeight);
  std::vector<Pixel> below(400 * 250);
  for (size_t i = 0; i < source.size(); ++i) {
    const auto a = static_cast<uint32_t>(i * 7 % 256);
    source[i] = PackPixel(a * (i % 3) / 2, a / 3, a, a);
  }
  for (size_t i = 0; i < below.size(); ++i) {
    below[i] = PackPixel(i % 251, i % 13 * 19, 90, i % 256);
  }
  const int image = MakeImageWith(kWidth, kHeight, source);
  for (const int mode : {kBlendPremultipliedAlpha, kBlendAlpha}) {
    SCOPED_TRACE(mode);
    const int whole = MakeImageWith(400, 250, below);
    const int pieces = MakeImageWith(400, 250, below);
    SetBlendMode(mode, 200);
    ASSERT_EQ(SetDrawTarget(whole), 0);
    ASSERT_EQ(DrawImage(90, -20, image, 1), 0);
    ASSERT_EQ(SetDrawTarget(pieces), 0);
    for (int y = 0; y < 250; y += 50) {
      for (int x = 0; x < 400; x += 50) {
        SetDrawClipRect(x, y, x + 50, y + 50);
        ASSERT_EQ(DrawImage(90, -20, image, 1), 0);
      }
    }
    EXPECT_EQ(PixelsOf(whole), PixelsOf(pieces));
    EXPECT_NE(PixelsOf(whole), below);
    DeleteImage(whole);
    DeleteImage(pieces);
  }
}

}  // namespace
