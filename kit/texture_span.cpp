#include "kit/texture_span.h"

namespace {

int ClampIndex(int index, int size) {
  return index < 0 ? 0 : (index >= size ? size - 1 : index);
}

uint32_t Lerp256(uint32_t a, uint32_t b, uint32_t f) {
  return (a * (256 - f) + b * f + 128) >> 8;
}

}  // namespace

Pixel SampleTexture(const TextureSampler& sampler, int32_t u, int32_t v) {
  if (!sampler.bilinear) {
    const int x = ClampIndex((u + 32768) >> 16, sampler.width);
    const int y = ClampIndex((v + 32768) >> 16, sampler.height);
    return sampler.texels[static_cast<size_t>(y) * sampler.width + x];
  }
  const int32_t fu = (u + 128) >> 8;
  const int32_t fv = (v + 128) >> 8;
  const uint32_t fx = static_cast<uint32_t>(fu) & 255;
  const uint32_t fy = static_cast<uint32_t>(fv) & 255;
  const int x0 = ClampIndex(fu >> 8, sampler.width);
  const int x1 = ClampIndex((fu >> 8) + 1, sampler.width);
  const Pixel* row0 =
      sampler.texels + static_cast<size_t>(ClampIndex(fv >> 8, sampler.height)) * sampler.width;
  const Pixel* row1 =
      sampler.texels +
      static_cast<size_t>(ClampIndex((fv >> 8) + 1, sampler.height)) * sampler.width;
  const Pixel c00 = row0[x0];
  const Pixel c10 = row0[x1];
  const Pixel c01 = row1[x0];
  const Pixel c11 = row1[x1];
  Pixel result = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    const uint32_t top = Lerp256((c00 >> shift) & 0xFF, (c10 >> shift) & 0xFF, fx);
    const uint32_t bottom = Lerp256((c01 >> shift) & 0xFF, (c11 >> shift) & 0xFF, fx);
    result |= Lerp256(top, bottom, fy) << shift;
  }
  return result;
}

void DrawTexturedSpanScalar(const TextureSampler& sampler, const SourceShade& shade, Pixel* row,
                            int count, SpanPath path) {
  for (int i = 0; i < count; ++i) {
    row[i] = BlendPixel(
        shade,
        SampleTexture(sampler, SpanPosition(path.u, path.du, i), SpanPosition(path.v, path.dv, i)),
        row[i]);
  }
}

TexturedSpanFunction SelectTexturedSpan() {
  static const TexturedSpanFunction selected =
      __builtin_cpu_supports("avx2") ? DrawTexturedSpanAvx2 : DrawTexturedSpanScalar;
  return selected;
}
