// PNG reading and writing through libpng.
#ifndef KIT_PNG_CODEC_H_INCLUDED
#define KIT_PNG_CODEC_H_INCLUDED

#include <cstddef>
#include <cstdint>

#include "kit/atomic_file.h"
#include "kit/image.h"

// Decodes a PNG file to RGBA8, whatever its colour type, bit depth and interlacing (palette
// and grey expanded, 16-bit scaled to 8, alpha 255 where the file has none). The file is read
// as it is decoded, so one that is refused by its first bytes is read no further. nullptr
// for a file that is not a regular file or cannot be read, is not a PNG, is damaged or
// truncated, or would need more than kMaxDecodedPixels pixels.
ImagePtr DecodePngFile(const char* path);

// The width and height that the header of a PNG file declares, read from its first bytes
// only; false (and nothing written) when those bytes are no PNG signature and header or claim
// more than kMaxDecodedPixels pixels. Damage further on is not looked for.
bool ReadPngSize(const char* path, int* width, int* height);

// Encodes width x height pixels starting at first, rows pitch pixels apart, as an 8-bit
// RGBA (or, without alpha, RGB) PNG: not interlaced, all row filters, default
// compression. Writes to the file; false when libpng or a write failed.
bool EncodePng(const Pixel* first, size_t pitch, int width, int height, bool withAlpha,
               AtomicFile& file);

#endif  // KIT_PNG_CODEC_H_INCLUDED
