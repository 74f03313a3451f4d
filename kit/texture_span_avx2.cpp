// The AVX2 span: eight pixels per step. Texels are gathered as 32-bit words, widened to
// 16-bit channels (each 128-bit lane then holds two pixels), and every formula of the
// scalar path is evaluated on those channels with the same rounding, so both paths give
// identical pixels. 16-bit lanes suffice: no intermediate value exceeds 65535.
#include <immintrin.h>

#include "kit/texture_span.h"

#define KIT_AVX2 __attribute__((target("avx2")))

namespace {

// x / 255 rounded to nearest for 16-bit lanes holding 0..65025.
KIT_AVX2 inline __m256i Div255(__m256i x) {
  x = _mm256_add_epi16(x, _mm256_set1_epi16(128));
  return _mm256_srli_epi16(_mm256_add_epi16(x, _mm256_srli_epi16(x, 8)), 8);
}

// (a x (256 - f) + b x f + 128) >> 8 per 16-bit lane.
KIT_AVX2 inline __m256i Lerp256(__m256i a, __m256i b, __m256i f) {
  const __m256i inverse = _mm256_sub_epi16(_mm256_set1_epi16(256), f);
  const __m256i sum = _mm256_add_epi16(_mm256_mullo_epi16(a, inverse), _mm256_mullo_epi16(b, f));
  return _mm256_srli_epi16(_mm256_add_epi16(sum, _mm256_set1_epi16(128)), 8);
}

// Spreads the low byte of each pixel's 32-bit word to its four 16-bit channels, in the
// order _mm256_unpacklo_epi8 (pixels 0, 1 | 4, 5) or _mm256_unpackhi_epi8 (2, 3 | 6, 7)
// leaves the pixels.
KIT_AVX2 inline __m256i SpreadLow(__m256i words) {
  const __m256i pattern = _mm256_setr_epi8(0, -1, 0, -1, 0, -1, 0, -1, 4, -1, 4, -1, 4, -1, 4, -1,
                                           0, -1, 0, -1, 0, -1, 0, -1, 4, -1, 4, -1, 4, -1, 4, -1);
  return _mm256_shuffle_epi8(words, pattern);
}
KIT_AVX2 inline __m256i SpreadHigh(__m256i words) {
  const __m256i pattern =
      _mm256_setr_epi8(8, -1, 8, -1, 8, -1, 8, -1, 12, -1, 12, -1, 12, -1, 12, -1, 8, -1, 8, -1, 8,
                       -1, 8, -1, 12, -1, 12, -1, 12, -1, 12, -1);
  return _mm256_shuffle_epi8(words, pattern);
}

// Copies each pixel's alpha channel to its four channels.
KIT_AVX2 inline __m256i SpreadAlpha(__m256i channels) {
  return _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(channels, _MM_SHUFFLE(3, 3, 3, 3)),
                                _MM_SHUFFLE(3, 3, 3, 3));
}

KIT_AVX2 inline __m256i Clamp(__m256i index, __m256i last) {
  return _mm256_min_epi32(_mm256_max_epi32(index, _mm256_setzero_si256()), last);
}

struct SpanConstants {
  __m256i tint;    // per channel: tint red, green, blue, 255
  __m256i weight;  // w in every channel
  __m256i opaque;  // 255 in the alpha channels when the source is drawn opaque
  bool tinted;
  bool weighted;
  bool premultiplied;
};

// Shades and blends four pixels' worth of 16-bit channels of source over destination.
KIT_AVX2 inline __m256i BlendChannels(const SpanConstants& k, __m256i source, __m256i dest) {
  source = _mm256_or_si256(source, k.opaque);
  if (k.tinted) {
    source = Div255(_mm256_mullo_epi16(source, k.tint));
  }
  const __m256i full = _mm256_set1_epi16(255);
  if (k.premultiplied) {
    if (k.weighted) {
      source = Div255(_mm256_mullo_epi16(source, k.weight));
    }
    const __m256i keep = _mm256_sub_epi16(full, SpreadAlpha(source));
    return _mm256_add_epi16(source, Div255(_mm256_mullo_epi16(dest, keep)));
  }
  __m256i coverage = SpreadAlpha(source);
  if (k.weighted) {
    coverage = Div255(_mm256_mullo_epi16(coverage, k.weight));
  }
  const __m256i keep = _mm256_sub_epi16(full, coverage);
  return Div255(
      _mm256_add_epi16(_mm256_mullo_epi16(source, coverage), _mm256_mullo_epi16(dest, keep)));
}

}  // namespace

KIT_AVX2 void DrawTexturedSpanAvx2(const TextureSampler& sampler, const SourceShade& shade,
                                   Pixel* row, int count, SpanPath path) {
  SpanConstants k;
  k.tint =
      _mm256_set_epi16(255, static_cast<short>(shade.tintBlue), static_cast<short>(shade.tintGreen),
                       static_cast<short>(shade.tintRed), 255, static_cast<short>(shade.tintBlue),
                       static_cast<short>(shade.tintGreen), static_cast<short>(shade.tintRed), 255,
                       static_cast<short>(shade.tintBlue), static_cast<short>(shade.tintGreen),
                       static_cast<short>(shade.tintRed), 255, static_cast<short>(shade.tintBlue),
                       static_cast<short>(shade.tintGreen), static_cast<short>(shade.tintRed));
  k.weight = _mm256_set1_epi16(static_cast<short>(shade.weight));
  k.opaque =
      shade.opaqueMask != 0 ? _mm256_set1_epi64x(0x00FF000000000000) : _mm256_setzero_si256();
  k.tinted = shade.Tinted();
  k.weighted = shade.weight != 255;
  k.premultiplied = shade.blendMode == kBlendPremultipliedAlpha;

  const int* texels = reinterpret_cast<const int*>(sampler.texels);
  const __m256i lastX = _mm256_set1_epi32(sampler.width - 1);
  const __m256i lastY = _mm256_set1_epi32(sampler.height - 1);
  const __m256i pitch = _mm256_set1_epi32(sampler.width);
  const __m256i steps = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
  // Lanes wrap like SpanPosition.
  __m256i u = _mm256_add_epi32(_mm256_set1_epi32(path.u),
                               _mm256_mullo_epi32(steps, _mm256_set1_epi32(path.du)));
  __m256i v = _mm256_add_epi32(_mm256_set1_epi32(path.v),
                               _mm256_mullo_epi32(steps, _mm256_set1_epi32(path.dv)));
  const __m256i du8 = _mm256_set1_epi32(SpanPosition(0, path.du, 8));
  const __m256i dv8 = _mm256_set1_epi32(SpanPosition(0, path.dv, 8));
  const __m256i zero = _mm256_setzero_si256();
  const __m256i one = _mm256_set1_epi32(1);

  int i = 0;
  for (; i + 8 <= count; i += 8) {
    __m256i sourceLow;
    __m256i sourceHigh;
    if (sampler.bilinear) {
      const __m256i fu = _mm256_srai_epi32(_mm256_add_epi32(u, _mm256_set1_epi32(128)), 8);
      const __m256i fv = _mm256_srai_epi32(_mm256_add_epi32(v, _mm256_set1_epi32(128)), 8);
      const __m256i fx = _mm256_and_si256(fu, _mm256_set1_epi32(255));
      const __m256i fy = _mm256_and_si256(fv, _mm256_set1_epi32(255));
      const __m256i ix = _mm256_srai_epi32(fu, 8);
      const __m256i iy = _mm256_srai_epi32(fv, 8);
      const __m256i x0 = Clamp(ix, lastX);
      const __m256i x1 = Clamp(_mm256_add_epi32(ix, one), lastX);
      const __m256i row0 = _mm256_mullo_epi32(Clamp(iy, lastY), pitch);
      const __m256i row1 = _mm256_mullo_epi32(Clamp(_mm256_add_epi32(iy, one), lastY), pitch);
      const __m256i c00 = _mm256_i32gather_epi32(texels, _mm256_add_epi32(row0, x0), 4);
      const __m256i c10 = _mm256_i32gather_epi32(texels, _mm256_add_epi32(row0, x1), 4);
      const __m256i c01 = _mm256_i32gather_epi32(texels, _mm256_add_epi32(row1, x0), 4);
      const __m256i c11 = _mm256_i32gather_epi32(texels, _mm256_add_epi32(row1, x1), 4);
      const __m256i fxLow = SpreadLow(fx);
      const __m256i fxHigh = SpreadHigh(fx);
      const __m256i fyLow = SpreadLow(fy);
      const __m256i fyHigh = SpreadHigh(fy);
      sourceLow = Lerp256(
          Lerp256(_mm256_unpacklo_epi8(c00, zero), _mm256_unpacklo_epi8(c10, zero), fxLow),
          Lerp256(_mm256_unpacklo_epi8(c01, zero), _mm256_unpacklo_epi8(c11, zero), fxLow), fyLow);
      sourceHigh =
          Lerp256(Lerp256(_mm256_unpackhi_epi8(c00, zero), _mm256_unpackhi_epi8(c10, zero), fxHigh),
                  Lerp256(_mm256_unpackhi_epi8(c01, zero), _mm256_unpackhi_epi8(c11, zero), fxHigh),
                  fyHigh);
    } else {
      const __m256i half = _mm256_set1_epi32(32768);
      const __m256i x = Clamp(_mm256_srai_epi32(_mm256_add_epi32(u, half), 16), lastX);
      const __m256i y = Clamp(_mm256_srai_epi32(_mm256_add_epi32(v, half), 16), lastY);
      const __m256i c =
          _mm256_i32gather_epi32(texels, _mm256_add_epi32(_mm256_mullo_epi32(y, pitch), x), 4);
      sourceLow = _mm256_unpacklo_epi8(c, zero);
      sourceHigh = _mm256_unpackhi_epi8(c, zero);
    }
    Pixel* out = row + i;
    const __m256i dest = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(out));
    const __m256i low = BlendChannels(k, sourceLow, _mm256_unpacklo_epi8(dest, zero));
    const __m256i high = BlendChannels(k, sourceHigh, _mm256_unpackhi_epi8(dest, zero));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), _mm256_packus_epi16(low, high));
    u = _mm256_add_epi32(u, du8);
    v = _mm256_add_epi32(v, dv8);
  }
  if (i < count) {
    path.u = SpanPosition(path.u, path.du, i);
    path.v = SpanPosition(path.v, path.dv, i);
    DrawTexturedSpanScalar(sampler, shade, row + i, count - i, path);
  }
}
