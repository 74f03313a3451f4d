// Whole frames drawn through the kit and read back pixel by pixel, against expectations
// computed here from the atlas file's values and the plain alpha blending rule.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "kit/kit.h"
#include "tests/core/support/test_png.h"
#include "tests/viewer/support/playback_fixture.h"
#include "viewer/playback_renderer.h"
#include "viewer/viewer_loop.h"

namespace {

using Pixel = std::array<int, 4>;

// The pixels of the current draw target, read back through a PNG file.
std::vector<Pixel> ReadTarget(int width, int height) {
  const std::string path = testing::TempDir() + "viewer_frame.png";
  EXPECT_EQ(SaveDrawTargetAsPng(0, 0, width, height, path.c_str()), 0);
  const int image = LoadPixelImage(path.c_str());
  EXPECT_GE(image, 0);
  std::vector<Pixel> pixels(static_cast<std::size_t>(width) * height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      Pixel& p = pixels[static_cast<std::size_t>(y) * width + x];
      GetPixelImagePixel(image, x, y, &p[0], &p[1], &p[2], &p[3]);
    }
  }
  DeletePixelImage(image);
  return pixels;
}

struct LayerPlan {
  UsedRect rect;
  int32_t atlasX;
  int32_t atlasY;
  uint8_t enabled;
};

// Three layers of 1280 x 720, so the view's scale is 1 and window pixels are layer pixels.
// Layer 0 holds a control point in the middle of its rectangle, which moves only for t > 0;
// layer 1 overlaps it from below; layer 2 is switched off.
const LayerPlan kPlans[] = {
    {{600, 320, 680, 400}, 8, 16, 1},
    {{560, 300, 660, 390}, 100, 10, 1},
    {{100, 100, 150, 150}, 200, 60, 0},
};

TEST(PlaybackFrame, AtTheFirstKeyImageShowsTheAtlasRectanglesLayerZeroOnTop) {
  TempFolder folder;
  // An atlas of opaque, clear and half-transparent texels, stored as the export stores them.
  TestPng atlas;
  atlas.width = 256;
  atlas.height = 128;
  std::mt19937 random(3);
  const int alphas[] = {255, 255, 0, 128, 37, 200};
  for (int i = 0; i < atlas.width * atlas.height; ++i) {
    const int alpha = alphas[random() % 6];
    for (int c = 0; c < 3; ++c) {
      atlas.data.push_back(static_cast<uint8_t>(random() % 256));
    }
    atlas.data.push_back(static_cast<uint8_t>(alpha));
  }
  ASSERT_TRUE(WriteTestPng(folder.file("frame.png"), atlas));

  std::vector<std::unique_ptr<LayerRecord>> layers;
  std::vector<const LayerRecord*> written;
  for (const LayerPlan& plan : kPlans) {
    auto layer = MakeTestLayer(1280, 720);
    layer->enabled = plan.enabled;
    KeyImageRecord& key = AddTestKeyImage(*layer, plan.rect, plan.atlasX, plan.atlasY);
    if (layers.empty()) {
      // A fan of four triangles around the point at (640, 360), which moves to (650, 370).
      SetTestPair(key, 0, 640, 360, 650, 370);
      const int32_t l = plan.rect.left, t = plan.rect.top, r = plan.rect.right,
                    b = plan.rect.bottom;
      for (int half = 0; half < 2; ++half) {
        const int32_t px = half == 0 ? 640 : 650, py = half == 0 ? 360 : 370;
        SetTestTriangle(key, half, 0, kCornerTopLeft, kCornerBottomLeft, 0, {l, l, px}, {t, b, py});
        SetTestTriangle(key, half, 1, kCornerBottomLeft, kCornerBottomRight, 0, {l, r, px},
                        {b, b, py});
        SetTestTriangle(key, half, 2, kCornerBottomRight, kCornerTopRight, 0, {r, r, px},
                        {b, t, py});
        SetTestTriangle(key, half, 3, kCornerTopRight, kCornerTopLeft, 0, {r, l, px}, {t, t, py});
      }
    }
    UpdateTestMaxima(*layer);
    written.push_back(layer.get());
    layers.push_back(std::move(layer));
  }
  const std::string path = folder.file("frame.tnd");
  ASSERT_TRUE(WriteFileBytes(path, PlaybackBytes(written)));

  ViewTransform view;
  int32_t count = 0;
  OpenPlayback(path, view, count);
  ASSERT_NE(view.document, nullptr);
  ASSERT_EQ(view.scaleX, 1.0);

  const int target = CreateRenderTarget(kViewerWidth, kViewerHeight, 1);
  ASSERT_GE(target, 0);
  SetDrawTarget(target);
  SetBlendMode(kBlendAlpha, 255);
  SetTextureFilter(kFilterBilinear);
  const Pixel grey = {90, 100, 110, 255};
  DrawRect(0, 0, kViewerWidth, kViewerHeight, MakeColorCode(grey[0], grey[1], grey[2]), 1);
  AllocVertexBuffers();
  DrawPlaybackFrame(view);
  const std::vector<Pixel> drawn = ReadTarget(kViewerWidth, kViewerHeight);

  // The expectation: each enabled layer's atlas rectangle at its used rectangle, last layer
  // first, blended as src x srcA + dst x (1 - srcA) with the texel's stored colour.
  std::vector<Pixel> expected(drawn.size(), grey);
  for (int l = 2; l >= 0; --l) {
    const LayerPlan& plan = kPlans[l];
    if (plan.enabled == 0) {
      continue;
    }
    for (int y = plan.rect.top; y < plan.rect.bottom; ++y) {
      for (int x = plan.rect.left; x < plan.rect.right; ++x) {
        const std::size_t texel =
            (static_cast<std::size_t>(y - plan.rect.top + plan.atlasY) * atlas.width +
             (x - plan.rect.left + plan.atlasX)) *
            4;
        const int alpha = atlas.data[texel + 3];
        Pixel& out = expected[static_cast<std::size_t>(y) * kViewerWidth + x];
        for (int c = 0; c < 4; ++c) {
          const int source = c < 3 ? atlas.data[texel + c] : alpha;
          out[c] = static_cast<int>(std::lround((source * alpha + out[c] * (255 - alpha)) / 255.0));
        }
      }
    }
  }
  int mismatches = 0;
  for (std::size_t i = 0; i < drawn.size() && mismatches < 10; ++i) {
    for (int c = 0; c < 4; ++c) {
      if (std::abs(drawn[i][c] - expected[i][c]) > 1) {
        ADD_FAILURE() << "pixel (" << i % kViewerWidth << ", " << i / kViewerWidth << ") channel "
                      << c << ": " << drawn[i][c] << " drawn, " << expected[i][c] << " expected";
        ++mismatches;
        break;
      }
    }
  }
  view.document.reset();
  ReleaseVertexBuffers();
  DeleteImage(target);
}

TEST(PlaybackFrame, BackgroundIsACheckerboardOfFiftyPixelSquaresThatDrifts) {
  const int target = CreateRenderTarget(kViewerWidth, kViewerHeight, 1);
  ASSERT_GE(target, 0);
  SetDrawTarget(target);
  SetBlendMode(kBlendAlpha, 255);
  BackgroundDrift drift{.x = 99.5, .y = 0.5, .phase = 0.0};
  const int dark[] = {50, 50, 50};
  const int grey[] = {128, 128, 128};
  for (int frame = 0; frame < 3; ++frame) {
    DrawBackground(drift, MakeColorCode(50, 50, 50), MakeColorCode(128, 128, 128));
    EXPECT_GE(drift.x, 0.0);
    EXPECT_LE(drift.x, 100.0);
    const std::vector<Pixel> drawn = ReadTarget(kViewerWidth, kViewerHeight);
    // Dark where column plus row, counted from (trunc(x) - 100, trunc(y) - 100), is even.
    const int originX = static_cast<int>(drift.x) - 100;
    const int originY = static_cast<int>(drift.y) - 100;
    int mismatches = 0;
    for (int y = 0; y < kViewerHeight && mismatches < 5; ++y) {
      for (int x = 0; x < kViewerWidth && mismatches < 5; ++x) {
        const bool isDark = ((x - originX) / 50 + (y - originY) / 50) % 2 == 0;
        const int* colour = isDark ? dark : grey;
        const Pixel& p = drawn[static_cast<std::size_t>(y) * kViewerWidth + x];
        if (p[0] != colour[0] || p[1] != colour[1] || p[2] != colour[2] || p[3] != 255) {
          ADD_FAILURE() << "frame " << frame << " pixel (" << x << ", " << y << ")";
          ++mismatches;
        }
      }
    }
  }
  DeleteImage(target);
}

}  // namespace
