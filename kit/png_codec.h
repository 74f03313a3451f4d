// PNG reading and writing through libpng.
#ifndef KIT_PNG_CODEC_H_INCLUDED
#define KIT_PNG_CODEC_H_INCLUDED

#include <cstddef>
#include <cstdint>

#include "kit/atomic_file.h"
#include "kit/image.h"

// Decodes a PNG held in memory to RGBA8, whatever its colour type, bit depth and
// interlacing (palette and grey expanded, 16-bit scaled to 8, alpha 255 where the file has
// none). nullptr for data that is not a PNG, is damaged or truncated, or would need more
// than kMaxDecodedPixels pixels.
ImagePtr DecodePng(const uint8_t* data, size_t size);
// The same for a file; nullptr also when it cannot be read.
ImagePtr DecodePngFile(const char* path);

inline constexpr long long kMaxDecodedPixels = 1LL << 28;

// Encodes width x height pixels starting at first, rows pitch pixels apart, as an 8-bit
// RGBA (or, without alpha, RGB) PNG: not interlaced, all row filters, default
// compression. Writes to the file; false when libpng or a write failed.
bool EncodePng(const Pixel* first, size_t pitch, int width, int height, bool withAlpha,
               AtomicFile& file);

#endif  // KIT_PNG_CODEC_H_INCLUDED
