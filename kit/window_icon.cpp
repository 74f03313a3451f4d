#include "kit/window_icon.h"

#include <algorithm>
#include <cmath>

namespace kit {
namespace {

constexpr int kProgramIcon = 104;

struct Disc {
  float centreX, centreY, radius;
  float red, green, blue;
};

// How much of the pixel centred at (x, y) the disc covers: a one-pixel ramp across its rim.
float Coverage(const Disc& disc, float x, float y) {
  const float distance = std::hypot(x - disc.centreX, y - disc.centreY);
  return std::clamp(disc.radius - distance + 0.5f, 0.0f, 1.0f);
}

// Two key frames blending into each other: a teal disc and, over it, a half-transparent
// orange one.
std::vector<uint8_t> ProgramIcon() {
  const Disc back{12.0f, 13.0f, 10.5f, 0.11f, 0.62f, 0.64f};
  const Disc front{20.0f, 19.0f, 10.5f, 0.98f, 0.55f, 0.16f};
  const float frontOpacity = 0.8f;
  std::vector<uint8_t> pixels(kIconSize * kIconSize * 4);
  for (int y = 0; y < kIconSize; ++y) {
    for (int x = 0; x < kIconSize; ++x) {
      const float px = x + 0.5f;
      const float py = y + 0.5f;
      const float backAlpha = Coverage(back, px, py);
      const float frontAlpha = Coverage(front, px, py) * frontOpacity;
      // Plain "over" compositing, premultiplied while it is summed.
      const float alpha = frontAlpha + backAlpha * (1.0f - frontAlpha);
      const float colour[3] = {
          front.red * frontAlpha + back.red * backAlpha * (1.0f - frontAlpha),
          front.green * frontAlpha + back.green * backAlpha * (1.0f - frontAlpha),
          front.blue * frontAlpha + back.blue * backAlpha * (1.0f - frontAlpha)};
      uint8_t* pixel = &pixels[(y * kIconSize + x) * 4];
      for (int c = 0; c < 3; ++c) {
        const float straight = alpha > 0.0f ? colour[c] / alpha : 0.0f;
        pixel[c] = static_cast<uint8_t>(std::lround(straight * 255.0f));
      }
      pixel[3] = static_cast<uint8_t>(std::lround(alpha * 255.0f));
    }
  }
  return pixels;
}

}  // namespace

std::vector<uint8_t> KitIconPixels(int resourceId) {
  if (resourceId != kProgramIcon) {
    return {};
  }
  return ProgramIcon();
}

}  // namespace kit
