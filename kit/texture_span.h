// Drawing one horizontal span of a textured triangle: sample the texture along an affine
// path in 16.16 fixed point and blend each sample into the target row. A portable scalar
// version defines the results; the AVX2 version reproduces them bit for bit and is chosen
// at run time when the processor has it.
#ifndef KIT_TEXTURE_SPAN_H_INCLUDED
#define KIT_TEXTURE_SPAN_H_INCLUDED

#include <cstdint>

#include "kit/blend.h"
#include "kit/image.h"

struct TextureSampler {
  const Pixel* texels = nullptr;
  int width = 0;
  int height = 0;
  bool bilinear = false;
};

// Positions u, v are texel coordinates in 16.16 fixed point with texel centres at whole
// numbers (texel i spans i - 0.5 .. i + 0.5); du, dv are the steps per pixel. Callers keep
// every position of the span within +-kSpanPositionLimit texels.
inline constexpr double kSpanPositionLimit = 32000.0;

struct SpanPath {
  int32_t u = 0;
  int32_t v = 0;
  int32_t du = 0;
  int32_t dv = 0;
};

// The position of pixel i of a span. The arithmetic wraps so that steps computed past the
// span's end (which are never sampled) stay defined.
inline int32_t SpanPosition(int32_t start, int32_t step, int i) {
  return static_cast<int32_t>(static_cast<uint32_t>(start) +
                              static_cast<uint32_t>(step) * static_cast<uint32_t>(i));
}

using TexturedSpanFunction = void (*)(const TextureSampler& sampler, const SourceShade& shade,
                                      Pixel* row, int count, SpanPath path);

// Nearest: the texel whose area holds the position. Bilinear: the position is rounded to
// 1/256 texel, and the four texels around it are weighted, first along x, then along y,
// each step (a x (256 - f) + b x f + 128) >> 8; texel indices are clamped to the texture.
Pixel SampleTexture(const TextureSampler& sampler, int32_t u, int32_t v);

void DrawTexturedSpanScalar(const TextureSampler& sampler, const SourceShade& shade, Pixel* row,
                            int count, SpanPath path);
// Only to be called when the processor supports AVX2.
void DrawTexturedSpanAvx2(const TextureSampler& sampler, const SourceShade& shade, Pixel* row,
                          int count, SpanPath path);

// The fastest span function this processor runs.
TexturedSpanFunction SelectTexturedSpan();

#endif  // KIT_TEXTURE_SPAN_H_INCLUDED
