// Generated key images for matching tests and benchmarks: a softly shaded background (or a
// transparent one) with filled shapes of random colours and opacity and a few textured
// patches, so that an image has sharp edges, flat areas and alpha. A scene can be drawn
// moved by a whole-pixel offset, which gives pairs with a known displacement. Header-only so
// that the benchmark can use it too.
#pragma once

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "core/rgba_rows.h"

struct SceneOptions {
  int32_t width = 320;
  int32_t height = 240;
  uint32_t seed = 1;
  int32_t shapes = 12;
  bool allTextured = false;  // every shape opaque and noisy; otherwise about one in five noisy
  bool transparentBackground = false;
  int32_t shiftX = 0;  // the scene is drawn moved right by this many pixels
  int32_t shiftY = 0;  // and down by this many
};

inline RgbaRows MakeScene(const SceneOptions& options) {
  struct Shape {
    bool round;
    bool textured;
    int32_t left, top, right, bottom;
    int32_t colour[4];
  };
  std::mt19937 random(options.seed);
  const auto between = [&](int32_t low, int32_t high) {
    return std::uniform_int_distribution<int32_t>(low, high)(random);
  };
  std::vector<Shape> shapes;
  const int32_t largest = std::max(8, std::min(options.width, options.height) / 4);
  for (int32_t i = 0; i < options.shapes; ++i) {
    Shape s{};
    s.round = between(0, 1) == 1;
    s.textured = options.allTextured || between(0, 4) == 0;
    const int32_t w = between(6, largest);
    const int32_t h = between(6, largest);
    s.left = between(-w / 2, options.width - w / 2);
    s.top = between(-h / 2, options.height - h / 2);
    s.right = s.left + w;
    s.bottom = s.top + h;
    // Dark or bright channels: line-art-like contrast against the light ground.
    for (int c = 0; c < 3; ++c) {
      s.colour[c] = between(0, 1) == 0 ? between(0, 50) : between(205, 255);
    }
    s.colour[3] = between(0, 3) == 0 && !options.allTextured ? between(40, 200) : 255;
    shapes.push_back(s);
  }

  RgbaRows rows;
  rows.width = options.width;
  rows.height = options.height;
  rows.samples.resize(static_cast<size_t>(options.width) * options.height * 4);
  for (int32_t y = 0; y < options.height; ++y) {
    for (int32_t x = 0; x < options.width; ++x) {
      // Scene coordinates: the picture moves, the frame stays.
      const int32_t sx = x - options.shiftX;
      const int32_t sy = y - options.shiftY;
      int32_t pixel[4] = {180 + (sx / 16) % 8, 190 + (sy / 16) % 8, 200, 255};
      if (options.transparentBackground) {
        pixel[3] = 0;
      }
      for (const Shape& s : shapes) {
        bool inside = sx >= s.left && sx < s.right && sy >= s.top && sy < s.bottom;
        if (inside && s.round) {
          const int64_t rx = s.right - s.left;
          const int64_t ry = s.bottom - s.top;
          const int64_t dx = 2 * sx - s.left - s.right + 1;
          const int64_t dy = 2 * sy - s.top - s.bottom + 1;
          inside = dx * dx * ry * ry + dy * dy * rx * rx <= rx * rx * ry * ry;
        }
        if (!inside) {
          continue;
        }
        int32_t colour[4] = {s.colour[0], s.colour[1], s.colour[2], s.colour[3]};
        if (s.textured) {
          // Blocky noise of 2 x 2 pixels, the same wherever the picture moves.
          const uint32_t cell = static_cast<uint32_t>(sx >> 1) * 73856093u ^
                                static_cast<uint32_t>(sy >> 1) * 19349663u;
          const uint32_t noise = (cell ^ (cell >> 13)) * 0x5bd1e995u;
          colour[0] = (noise >> 24) & 0xff;
          colour[1] = (noise >> 16) & 0xff;
        }
        // Plain "over" compositing in integers.
        const int32_t a = colour[3];
        for (int c = 0; c < 3; ++c) {
          pixel[c] = (colour[c] * a + pixel[c] * (255 - a)) / 255;
        }
        pixel[3] = a + pixel[3] * (255 - a) / 255;
      }
      uint8_t* out = rows.Pixel(x, y);
      for (int c = 0; c < 4; ++c) {
        out[c] = static_cast<uint8_t>(pixel[c]);
      }
    }
  }
  return rows;
}
