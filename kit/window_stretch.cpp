#include "kit/window_stretch.h"

#include <algorithm>
#include <cstddef>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "kit/worker_pool.h"

namespace kit {
namespace {

// Where target position i (of targetSize) samples a source of sourceSize pixels: the two source
// pixels around it and the weight of the second, 0..255.
struct Tap {
  int first;
  int second;
  uint16_t weight;
};

void FillTaps(std::vector<Tap>& taps, int sourceSize, int targetSize) {
  taps.resize(targetSize);
  for (int i = 0; i < targetSize; ++i) {
    // The target pixel's centre in source pixels, measured from the first source centre.
    const double position = (i + 0.5) * sourceSize / targetSize - 0.5;
    const double clamped = std::clamp(position, 0.0, sourceSize - 1.0);
    const int first = static_cast<int>(clamped);
    const int second = std::min(first + 1, sourceSize - 1);
    const auto weight = static_cast<uint16_t>((clamped - first) * 256.0 + 0.5);
    taps[i] = weight == 256 ? Tap{second, second, 0} : Tap{first, second, weight};
  }
}

// Both passes blend two values as (a x (256 - w) + b x w + 128) / 256, in 16-bit lanes where
// SSE2 is there: 255 x 256 + 128 still fits.
inline uint16_t Mix(uint32_t a, uint32_t b, uint32_t weight) {
  return static_cast<uint16_t>((a * (256 - weight) + b * weight + 128) >> 8);
}

// Blends two source rows of `count` bytes into `blended`, one 16-bit value per byte.
void BlendRows(const uint8_t* upper, const uint8_t* lower, uint16_t weight, uint16_t* blended,
               int count) {
  int i = 0;
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128();
  const __m128i half = _mm_set1_epi16(128);
  const __m128i second = _mm_set1_epi16(static_cast<int16_t>(weight));
  const __m128i first = _mm_set1_epi16(static_cast<int16_t>(256 - weight));
  const auto mix = [&](__m128i a, __m128i b) {
    const __m128i sum = _mm_add_epi16(_mm_mullo_epi16(a, first), _mm_mullo_epi16(b, second));
    return _mm_srli_epi16(_mm_add_epi16(sum, half), 8);
  };
  for (; i + 16 <= count; i += 16) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(upper + i));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(lower + i));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(blended + i),
                     mix(_mm_unpacklo_epi8(a, zero), _mm_unpacklo_epi8(b, zero)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(blended + i + 8),
                     mix(_mm_unpackhi_epi8(a, zero), _mm_unpackhi_epi8(b, zero)));
  }
#endif
  for (; i < count; ++i) {
    blended[i] = Mix(upper[i], lower[i], weight);
  }
}

// Samples the blended row (four values per pixel) at every column's taps into `out`.
void SampleRow(const uint16_t* blended, const std::vector<Tap>& columns, uint8_t* out) {
  const int count = static_cast<int>(columns.size());
  int x = 0;
#if defined(__SSE2__)
  const __m128i half = _mm_set1_epi16(128);
  const __m128i full = _mm_set1_epi16(256);
  // Two target pixels per step: each 64-bit half holds one pixel's four channels.
  for (; x + 2 <= count; x += 2) {
    const Tap& left = columns[x];
    const Tap& right = columns[x + 1];
    const auto pixel = [&](int index) {
      return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(blended + 4 * index));
    };
    const __m128i a = _mm_unpacklo_epi64(pixel(left.first), pixel(right.first));
    const __m128i b = _mm_unpacklo_epi64(pixel(left.second), pixel(right.second));
    const __m128i second = _mm_unpacklo_epi64(_mm_set1_epi16(static_cast<int16_t>(left.weight)),
                                              _mm_set1_epi16(static_cast<int16_t>(right.weight)));
    const __m128i first = _mm_sub_epi16(full, second);
    const __m128i sum = _mm_add_epi16(_mm_mullo_epi16(a, first), _mm_mullo_epi16(b, second));
    const __m128i result = _mm_srli_epi16(_mm_add_epi16(sum, half), 8);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out + 4 * x), _mm_packus_epi16(result, result));
  }
#endif
  for (; x < count; ++x) {
    const Tap& column = columns[x];
    for (int c = 0; c < 4; ++c) {
      out[4 * x + c] = static_cast<uint8_t>(
          Mix(blended[4 * column.first + c], blended[4 * column.second + c], column.weight));
    }
  }
}

}  // namespace

void StretchBilinear(const uint8_t* source, int sourceWidth, int sourceHeight, uint8_t* target,
                     int targetPitch, int targetWidth, int targetHeight) {
  // Kept per thread so that a frame allocates nothing once the sizes have been seen. The
  // workers reach the caller's through these references (a thread_local named in the lambda
  // would be the worker's own).
  thread_local std::vector<Tap> columnTaps;
  thread_local std::vector<Tap> rowTaps;
  FillTaps(columnTaps, sourceWidth, targetWidth);
  FillTaps(rowTaps, sourceHeight, targetHeight);
  const std::vector<Tap>& columns = columnTaps;
  const std::vector<Tap>& rows = rowTaps;
  const size_t sourcePitch = static_cast<size_t>(sourceWidth) * 4;
  const int bandCount = std::min(targetHeight, WorkerThreadCount() * 4);
  RunOnWorkers(bandCount, [&](int band) {
    // The two source rows of a target row blended vertically, then sampled along x; each
    // thread its own.
    thread_local std::vector<uint16_t> blended;
    blended.resize(sourcePitch);
    const int rowBegin = targetHeight * band / bandCount;
    const int rowEnd = targetHeight * (band + 1) / bandCount;
    for (int y = rowBegin; y < rowEnd; ++y) {
      const Tap& row = rows[y];
      BlendRows(source + row.first * sourcePitch, source + row.second * sourcePitch, row.weight,
                blended.data(), static_cast<int>(sourcePitch));
      SampleRow(blended.data(), columns, target + static_cast<size_t>(y) * targetPitch);
    }
  });
}

}  // namespace kit
