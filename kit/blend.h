// Pixel arithmetic shared by every drawing path: the source shading (tint, weight) and
// the two blend modes, on 0..255 integers.
//
// Rounding: every division by 255 rounds to the nearest integer (255 is odd, so no ties):
// Div255(x) = (x + 128 + ((x + 128) >> 8)) >> 8, exact for 0 <= x <= 65535. Results are
// clamped to 255. The SIMD paths reproduce these formulas bit for bit.
#ifndef KIT_BLEND_H_INCLUDED
#define KIT_BLEND_H_INCLUDED

#include <algorithm>
#include <cstdint>

#include "kit/image.h"
#include "kit/kit.h"

inline uint32_t Div255(uint32_t x) {
  x += 128;
  return (x + (x >> 8)) >> 8;
}

// How source pixels are turned into what gets blended: the vertex colour's red, green and
// blue (tint) scale the colour, weight is the vertex alpha combined with the opacity, and
// opaqueMask forces the source alpha to 255 for images drawn without their alpha.
struct SourceShade {
  int blendMode = kBlendAlpha;
  uint32_t tintRed = 255;
  uint32_t tintGreen = 255;
  uint32_t tintBlue = 255;
  uint32_t weight = 255;
  Pixel opaqueMask = 0;

  bool Tinted() const { return (tintRed & tintGreen & tintBlue) != 255; }
};

// The weight of a vertex alpha under an opacity: both 0..255.
inline uint32_t CombinedWeight(uint32_t vertexAlpha, uint32_t opacity) {
  return Div255(vertexAlpha * opacity);
}

// Blends the source pixel s over the destination d.
//   kBlendPremultipliedAlpha: s' = s x w (all four channels); out = s' + d x (255 - s'a)
//   kBlendAlpha:              a = sa x w; out = s x a + d x (255 - a) (all four channels)
inline Pixel BlendPixel(const SourceShade& shade, Pixel s, Pixel d) {
  s |= shade.opaqueMask;
  uint32_t r = PixelRed(s);
  uint32_t g = PixelGreen(s);
  uint32_t b = PixelBlue(s);
  uint32_t a = PixelAlpha(s);
  if (shade.Tinted()) {
    r = Div255(r * shade.tintRed);
    g = Div255(g * shade.tintGreen);
    b = Div255(b * shade.tintBlue);
  }
  const uint32_t w = shade.weight;
  if (shade.blendMode == kBlendPremultipliedAlpha) {
    r = Div255(r * w);
    g = Div255(g * w);
    b = Div255(b * w);
    a = Div255(a * w);
    const uint32_t keep = 255 - a;
    return PackPixel(std::min(255u, r + Div255(PixelRed(d) * keep)),
                     std::min(255u, g + Div255(PixelGreen(d) * keep)),
                     std::min(255u, b + Div255(PixelBlue(d) * keep)),
                     std::min(255u, a + Div255(PixelAlpha(d) * keep)));
  }
  const uint32_t coverage = Div255(a * w);
  const uint32_t keep = 255 - coverage;
  return PackPixel(
      Div255(r * coverage + PixelRed(d) * keep), Div255(g * coverage + PixelGreen(d) * keep),
      Div255(b * coverage + PixelBlue(d) * keep), Div255(a * coverage + PixelAlpha(d) * keep));
}

#endif  // KIT_BLEND_H_INCLUDED
