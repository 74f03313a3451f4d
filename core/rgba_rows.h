// Key images as the control-point matcher reads them: decoded through FreeImage into rows of
// integer pixels, top row first.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

struct FIBITMAP;

// An image as height rows of width pixels; each pixel is four channels R, G, B, A, each
// 0..255. Row 0 is the top row, so (x, y) is the pixel x to the right of and y below the
// top-left corner: the frame in which control points store their positions. The channels are
// held as bytes: the matcher compares them as integers, and a quarter of the memory of wider
// integers makes its passes over every pixel that much lighter.
struct RgbaRows {
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint8_t> samples;  // height * width * 4 values, row after row

  const uint8_t* Pixel(int32_t x, int32_t y) const {
    return samples.data() + (static_cast<size_t>(y) * width + x) * 4;
  }
  uint8_t* Pixel(int32_t x, int32_t y) {
    return samples.data() + (static_cast<size_t>(y) * width + x) * 4;
  }
};

struct BitmapUnloader {
  void operator()(FIBITMAP* bitmap) const;
};
using BitmapPtr = std::unique_ptr<FIBITMAP, BitmapUnloader>;

// Whether decoding corrects the pixels by the file's gamma chunk (gAMA) for the screen.
enum class PngGamma {
  Applied,  // as the matcher reads key images
  Ignored,  // the stored values, as the manual editor's picture windows show them
};

// Loads a PNG file with FreeImage. Palettised, grey, 16-bit-per-channel and other layouts are
// converted to 32 bits per pixel, so what comes back is always a 24- or 32-bit bitmap in
// blue, green, red (, alpha) byte order that ReadRgbaRows can read. Null when the path is not a
// regular file, when the file cannot be decoded, and when its header claims more pixels than
// the kit loads (kMaxDecodedPixels).
BitmapPtr LoadPngAsBitmap(const char* path, PngGamma gamma = PngGamma::Applied);

// Converts a 24- or 32-bit bitmap (as LoadPngAsBitmap returns it) into rows. Alpha comes from
// the fourth byte only when FreeImage classes the bitmap as RGBA; otherwise it is 255. The
// bitmap is only read.
RgbaRows ReadRgbaRows(FIBITMAP* bitmap);

// LoadPngAsBitmap and ReadRgbaRows in one, the bitmap unloaded again: the rows of a PNG file,
// or nothing when it cannot be decoded. Safe on several threads at once, each with its own
// file.
std::optional<RgbaRows> LoadPngAsRgbaRows(const char* path);
