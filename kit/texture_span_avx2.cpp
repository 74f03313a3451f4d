// The AVX2 span: eight pixels per step. Texels are read (as 64-bit pairs of neighbours for
// bilinear filtering, else gathered as 32-bit words), widened to 16-bit channels (each
// 128-bit lane then holds two pixels), and every formula of the scalar path is evaluated
// on those channels with the same rounding, so both paths give identical pixels. 16-bit
// lanes suffice: no intermediate value exceeds 65535. A span's last pixels are drawn with
// masked loads and stores. The variants are templates so that the blend mode and weight
// cost no test per step.
#include <immintrin.h>

#include "kit/texture_span.h"

#define KIT_AVX2 __attribute__((target("avx2")))

namespace {

// x / 255 rounded to nearest for 16-bit lanes holding 0..65025. With y = x + 128,
// (y + (y >> 8)) >> 8 equals (y x 257) >> 16, the high word of one multiply.
KIT_AVX2 inline __m256i Div255(__m256i x) {
  return _mm256_mulhi_epu16(_mm256_add_epi16(x, _mm256_set1_epi16(128)), _mm256_set1_epi16(257));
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

// Bilinear filtering reads each pixel's two texels of a row as one 64-bit word. Near the
// edges the pair start and weight are moved so that the pair stays inside the texture and
// the result is the clamped sample: before the first texel the pair (0, 1) with weight 0,
// from the last texel on the pair (size - 2, size - 1) with weight 256. Returns the pair
// starts; weight receives the weights. Needs size >= 2.
KIT_AVX2 inline __m256i PairStart(__m256i index, __m256i fraction, __m256i lastPair,
                                  __m256i* weight) {
  const __m256i before = _mm256_cmpgt_epi32(_mm256_setzero_si256(), index);
  const __m256i after = _mm256_cmpgt_epi32(index, lastPair);
  __m256i w = _mm256_andnot_si256(before, fraction);
  w = _mm256_blendv_epi8(w, _mm256_set1_epi32(256), after);
  *weight = w;
  return Clamp(index, lastPair);
}

// The texel pairs at offsets[a], offsets[a + 1] (lane 0) and offsets[b], offsets[b + 1]
// (lane 1).
KIT_AVX2 inline __m256i LoadPairs(const Pixel* texels, const int* offsets, int a, int b) {
  const auto pair = [&](int first, int second) {
    const __m128i low = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(texels + offsets[first]));
    return _mm_castpd_si128(_mm_loadh_pd(
        _mm_castsi128_pd(low), reinterpret_cast<const double*>(texels + offsets[second])));
  };
  return _mm256_inserti128_si256(_mm256_castsi128_si256(pair(a, a + 1)), pair(b, b + 1), 1);
}

// Filters the two texel pairs of each lane along x: (left x (256 - w) + right x w + 128) >>
// 8 per channel, the weights of the lane's first and second pixel given as the word
// pairs (256 - w, w) in every 32-bit element. Each pixel's left and right channels are
// interleaved as words so that one multiply-add forms each channel's sum. Returns both
// pixels' channels, first pixel in the low half.
KIT_AVX2 inline __m256i LerpPairs(__m256i pairs, __m256i firstWeights, __m256i secondWeights) {
  const __m256i firstChannels =
      _mm256_setr_epi8(0, -1, 4, -1, 1, -1, 5, -1, 2, -1, 6, -1, 3, -1, 7, -1, 0, -1, 4, -1, 1, -1,
                       5, -1, 2, -1, 6, -1, 3, -1, 7, -1);
  const __m256i secondChannels =
      _mm256_setr_epi8(8, -1, 12, -1, 9, -1, 13, -1, 10, -1, 14, -1, 11, -1, 15, -1, 8, -1, 12, -1,
                       9, -1, 13, -1, 10, -1, 14, -1, 11, -1, 15, -1);
  const __m256i first = _mm256_madd_epi16(_mm256_shuffle_epi8(pairs, firstChannels), firstWeights);
  const __m256i second =
      _mm256_madd_epi16(_mm256_shuffle_epi8(pairs, secondChannels), secondWeights);
  const __m256i sum = _mm256_packus_epi32(first, second);
  return _mm256_srli_epi16(_mm256_add_epi16(sum, _mm256_set1_epi16(128)), 8);
}

// A byte pattern for _mm256_shuffle_epi8 that fills each lane's first four 16-bit words
// with the word at byte first and its last four with the word at byte second.
KIT_AVX2 inline __m256i WordPattern(int first, int second) {
  const char a = static_cast<char>(first);
  const char b = static_cast<char>(second);
  return _mm256_setr_epi8(a, a + 1, a, a + 1, a, a + 1, a, a + 1, b, b + 1, b, b + 1, b, b + 1, b,
                          b + 1, a, a + 1, a, a + 1, a, a + 1, a, a + 1, b, b + 1, b, b + 1, b,
                          b + 1, b, b + 1);
}

// Bilinear samples of eight pixels from 64-bit texel pairs, in the order of
// _mm256_unpacklo_epi8 / _mm256_unpackhi_epi8 of the eight pixels (pixels 0, 1 | 4, 5 in
// low, 2, 3 | 6, 7 in high).
KIT_AVX2 inline void SampleBilinearPairs(const Pixel* texels, __m256i pitch, __m256i lastPairX,
                                         __m256i lastPairY, __m256i fu, __m256i fv, __m256i* low,
                                         __m256i* high) {
  const __m256i byteMask = _mm256_set1_epi32(255);
  __m256i weightX;
  __m256i weightY;
  const __m256i x =
      PairStart(_mm256_srai_epi32(fu, 8), _mm256_and_si256(fu, byteMask), lastPairX, &weightX);
  const __m256i y =
      PairStart(_mm256_srai_epi32(fv, 8), _mm256_and_si256(fv, byteMask), lastPairY, &weightY);
  alignas(32) int top[8];
  alignas(32) int bottom[8];
  const __m256i topOffsets = _mm256_add_epi32(_mm256_mullo_epi32(y, pitch), x);
  _mm256_store_si256(reinterpret_cast<__m256i*>(top), topOffsets);
  _mm256_store_si256(reinterpret_cast<__m256i*>(bottom), _mm256_add_epi32(topOffsets, pitch));
  // Each pixel's x weights as the words (256 - w, w), then each lane's pixel k in every
  // element of wk.
  const __m256i pairWeights = _mm256_or_si256(_mm256_sub_epi32(_mm256_set1_epi32(256), weightX),
                                              _mm256_slli_epi32(weightX, 16));
  const __m256i w0 = _mm256_shuffle_epi32(pairWeights, _MM_SHUFFLE(0, 0, 0, 0));
  const __m256i w1 = _mm256_shuffle_epi32(pairWeights, _MM_SHUFFLE(1, 1, 1, 1));
  const __m256i w2 = _mm256_shuffle_epi32(pairWeights, _MM_SHUFFLE(2, 2, 2, 2));
  const __m256i w3 = _mm256_shuffle_epi32(pairWeights, _MM_SHUFFLE(3, 3, 3, 3));
  *low = Lerp256(LerpPairs(LoadPairs(texels, top, 0, 4), w0, w1),
                 LerpPairs(LoadPairs(texels, bottom, 0, 4), w0, w1),
                 _mm256_shuffle_epi8(weightY, WordPattern(0, 4)));
  *high = Lerp256(LerpPairs(LoadPairs(texels, top, 2, 6), w2, w3),
                  LerpPairs(LoadPairs(texels, bottom, 2, 6), w2, w3),
                  _mm256_shuffle_epi8(weightY, WordPattern(8, 12)));
}

// The shading constants of one span.
struct SpanConstants {
  __m256i tint;    // per channel: tint red, green, blue, 255
  __m256i weight;  // w in every channel
  __m256i opaque;  // 255 in the alpha channels when the source is drawn opaque
  bool tinted;
};

// Shades four pixels' worth of 16-bit source channels: the forced alpha, then the tint.
KIT_AVX2 inline __m256i ShadeChannels(const SpanConstants& k, __m256i source) {
  source = _mm256_or_si256(source, k.opaque);
  if (k.tinted) {
    source = Div255(_mm256_mullo_epi16(source, k.tint));
  }
  return source;
}

// Whether all eight shaded source pixels have alpha 255. Unweighted, both blend modes then
// give the source exactly: the destination is kept with the factor 255 - 255 = 0.
KIT_AVX2 inline bool AllOpaque(__m256i low, __m256i high) {
  const __m256i alphaFull = _mm256_cmpeq_epi16(_mm256_and_si256(low, high), _mm256_set1_epi16(255));
  const unsigned alphaBytes = 0xC0C0C0C0U;
  return (static_cast<unsigned>(_mm256_movemask_epi8(alphaFull)) & alphaBytes) == alphaBytes;
}

// Blends four pixels' worth of shaded 16-bit source channels over destination.
template <bool kPremultiplied, bool kWeighted>
KIT_AVX2 inline __m256i BlendChannels(const SpanConstants& k, __m256i source, __m256i dest) {
  const __m256i full = _mm256_set1_epi16(255);
  if constexpr (kPremultiplied) {
    if constexpr (kWeighted) {
      source = Div255(_mm256_mullo_epi16(source, k.weight));
    }
    const __m256i keep = _mm256_sub_epi16(full, SpreadAlpha(source));
    return _mm256_add_epi16(source, Div255(_mm256_mullo_epi16(dest, keep)));
  }
  __m256i coverage = SpreadAlpha(source);
  if constexpr (kWeighted) {
    coverage = Div255(_mm256_mullo_epi16(coverage, k.weight));
  }
  const __m256i keep = _mm256_sub_epi16(full, coverage);
  return Div255(
      _mm256_add_epi16(_mm256_mullo_epi16(source, coverage), _mm256_mullo_epi16(dest, keep)));
}

// How texels are fetched: nearest with one gather, bilinear from 64-bit texel pairs, or
// bilinear with four gathers for textures of a single row or column.
enum class Fetch { kNearest, kPairs, kGathers };

template <Fetch kFetch, bool kPremultiplied, bool kWeighted>
KIT_AVX2 void DrawSpan(const TextureSampler& sampler, const SpanConstants& k, Pixel* row, int count,
                       SpanPath path) {
  const int* texels = reinterpret_cast<const int*>(sampler.texels);
  const __m256i lastX = _mm256_set1_epi32(sampler.width - 1);
  const __m256i lastY = _mm256_set1_epi32(sampler.height - 1);
  const __m256i lastPairX = _mm256_set1_epi32(sampler.width - 2);
  const __m256i lastPairY = _mm256_set1_epi32(sampler.height - 2);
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
  const __m256i rounding = _mm256_set1_epi32(128);

  for (int i = 0; i < count; i += 8) {
    __m256i sourceLow;
    __m256i sourceHigh;
    if constexpr (kFetch == Fetch::kPairs) {
      SampleBilinearPairs(sampler.texels, pitch, lastPairX, lastPairY,
                          _mm256_srai_epi32(_mm256_add_epi32(u, rounding), 8),
                          _mm256_srai_epi32(_mm256_add_epi32(v, rounding), 8), &sourceLow,
                          &sourceHigh);
    } else if constexpr (kFetch == Fetch::kGathers) {
      const __m256i fu = _mm256_srai_epi32(_mm256_add_epi32(u, rounding), 8);
      const __m256i fv = _mm256_srai_epi32(_mm256_add_epi32(v, rounding), 8);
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
    sourceLow = ShadeChannels(k, sourceLow);
    sourceHigh = ShadeChannels(k, sourceHigh);
    // The last step may reach past the span: its extra lanes sample clamped texels and
    // are neither loaded nor stored.
    int* out = reinterpret_cast<int*>(row + i);
    const int remaining = count - i;
    const __m256i lanes = _mm256_cmpgt_epi32(_mm256_set1_epi32(remaining), steps);
    __m256i result;
    if (!kWeighted && AllOpaque(sourceLow, sourceHigh)) {
      result = _mm256_packus_epi16(sourceLow, sourceHigh);
    } else {
      const __m256i dest = remaining >= 8
                               ? _mm256_loadu_si256(reinterpret_cast<const __m256i*>(out))
                               : _mm256_maskload_epi32(out, lanes);
      result = _mm256_packus_epi16(
          BlendChannels<kPremultiplied, kWeighted>(k, sourceLow, _mm256_unpacklo_epi8(dest, zero)),
          BlendChannels<kPremultiplied, kWeighted>(k, sourceHigh,
                                                   _mm256_unpackhi_epi8(dest, zero)));
    }
    if (remaining >= 8) {
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), result);
    } else {
      _mm256_maskstore_epi32(out, lanes, result);
    }
    u = _mm256_add_epi32(u, du8);
    v = _mm256_add_epi32(v, dv8);
  }
}

template <Fetch kFetch>
KIT_AVX2 void DrawSpanFor(const TextureSampler& sampler, const SourceShade& shade,
                          const SpanConstants& k, Pixel* row, int count, SpanPath path) {
  const bool weighted = shade.weight != 255;
  if (shade.blendMode == kBlendPremultipliedAlpha) {
    weighted ? DrawSpan<kFetch, true, true>(sampler, k, row, count, path)
             : DrawSpan<kFetch, true, false>(sampler, k, row, count, path);
  } else {
    weighted ? DrawSpan<kFetch, false, true>(sampler, k, row, count, path)
             : DrawSpan<kFetch, false, false>(sampler, k, row, count, path);
  }
}

}  // namespace

KIT_AVX2 void DrawTexturedSpanAvx2(const TextureSampler& sampler, const SourceShade& shade,
                                   Pixel* row, int count, SpanPath path) {
  SpanConstants k;
  const auto word = [](uint32_t value) { return static_cast<short>(value); };
  k.tint = _mm256_set1_epi64x(static_cast<long long>(
      (0xFFULL << 48) | (static_cast<unsigned long long>(shade.tintBlue) << 32) |
      (static_cast<unsigned long long>(shade.tintGreen) << 16) | shade.tintRed));
  k.weight = _mm256_set1_epi16(word(shade.weight));
  k.opaque =
      shade.opaqueMask != 0 ? _mm256_set1_epi64x(0x00FF000000000000) : _mm256_setzero_si256();
  k.tinted = shade.Tinted();
  if (!sampler.bilinear) {
    DrawSpanFor<Fetch::kNearest>(sampler, shade, k, row, count, path);
  } else if (sampler.width >= 2 && sampler.height >= 2) {
    DrawSpanFor<Fetch::kPairs>(sampler, shade, k, row, count, path);
  } else {
    DrawSpanFor<Fetch::kGathers>(sampler, shade, k, row, count, path);
  }
}
