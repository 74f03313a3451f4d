#include "kit/window_stretch.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <vector>

#include "kit/worker_pool.h"

namespace kit {
namespace {

// Where target position i (of targetSize) samples a source of sourceSize pixels: the two source
// pixels around it and the weight of the second, 0..255.
struct Tap {
  int first;
  int second;
  uint32_t weight;
};

void FillTaps(std::vector<Tap>& taps, int sourceSize, int targetSize) {
  taps.resize(targetSize);
  for (int i = 0; i < targetSize; ++i) {
    // The target pixel's centre in source pixels, measured from the first source centre.
    const double position = (i + 0.5) * sourceSize / targetSize - 0.5;
    const double clamped = std::clamp(position, 0.0, sourceSize - 1.0);
    const int first = static_cast<int>(clamped);
    const int second = std::min(first + 1, sourceSize - 1);
    const auto weight = static_cast<uint32_t>((clamped - first) * 256.0 + 0.5);
    taps[i] = weight == 256 ? Tap{second, second, 0} : Tap{first, second, weight};
  }
}

// (a x (256 - w) + b x w + 128) / 256 for each of the four bytes of a pixel, two bytes at a
// time in the 16-bit halves of a word: 255 x 256 + 128 still fits in 16 bits.
inline uint32_t Mix(uint32_t a, uint32_t b, uint32_t weight) {
  constexpr uint32_t kEven = 0x00FF00FF;
  constexpr uint32_t kHalf = 0x00800080;
  const uint32_t inverse = 256 - weight;
  const uint32_t even = (((a & kEven) * inverse + (b & kEven) * weight + kHalf) >> 8) & kEven;
  const uint32_t odd =
      (((a >> 8) & kEven) * inverse + ((b >> 8) & kEven) * weight + kHalf) & ~kEven;
  return even | odd;
}

uint32_t LoadPixel(const uint8_t* bytes) {
  uint32_t pixel;
  std::memcpy(&pixel, bytes, 4);
  return pixel;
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
    thread_local std::vector<uint32_t> blended;
    blended.resize(sourceWidth);
    const int rowBegin = targetHeight * band / bandCount;
    const int rowEnd = targetHeight * (band + 1) / bandCount;
    for (int y = rowBegin; y < rowEnd; ++y) {
      const Tap& row = rows[y];
      const uint8_t* upper = source + row.first * sourcePitch;
      const uint8_t* lower = source + row.second * sourcePitch;
      for (int x = 0; x < sourceWidth; ++x) {
        blended[x] = Mix(LoadPixel(upper + 4 * x), LoadPixel(lower + 4 * x), row.weight);
      }
      uint8_t* out = target + static_cast<size_t>(y) * targetPitch;
      for (int x = 0; x < targetWidth; ++x) {
        const Tap& column = columns[x];
        const uint32_t pixel = Mix(blended[column.first], blended[column.second], column.weight);
        std::memcpy(out + 4 * x, &pixel, 4);
      }
    }
  });
}

}  // namespace kit
