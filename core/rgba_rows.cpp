#include "core/rgba_rows.h"

#include <FreeImage.h>

#include <filesystem>

#include "kit/kit.h"

void BitmapUnloader::operator()(FIBITMAP* bitmap) const {
  FreeImage_Unload(bitmap);
}

namespace {

bool IsEightBitsPerChannelColour(FIBITMAP* bitmap) {
  const unsigned bits = FreeImage_GetBPP(bitmap);
  return FreeImage_GetImageType(bitmap) == FIT_BITMAP && (bits == 24 || bits == 32);
}

// Reads only the header, so that an image larger than the kit would load is refused before
// its pixels take any memory.
bool FitsPixelLimit(const char* path) {
  const BitmapPtr header(FreeImage_Load(FIF_PNG, path, FIF_LOAD_NOPIXELS));
  return header && static_cast<long long>(FreeImage_GetWidth(header.get())) *
                           FreeImage_GetHeight(header.get()) <=
                       kMaxDecodedPixels;
}

}  // namespace

BitmapPtr LoadPngAsBitmap(const char* path, PngGamma gamma) {
  // Only a regular file is an image file; opening a FIFO would wait for a writer for ever.
  std::error_code error;
  if (!std::filesystem::is_regular_file(path, error) || !FitsPixelLimit(path)) {
    return nullptr;
  }
  BitmapPtr bitmap(
      FreeImage_Load(FIF_PNG, path, gamma == PngGamma::Ignored ? PNG_IGNOREGAMMA : PNG_DEFAULT));
  if (!bitmap || IsEightBitsPerChannelColour(bitmap.get())) {
    return bitmap;
  }
  // Reading any other layout byte by byte would take the wrong step between pixels and run
  // past the end of each line, so everything else becomes 32 bits per pixel first.
  if (FreeImage_GetImageType(bitmap.get()) != FIT_BITMAP &&
      FreeImage_GetImageType(bitmap.get()) != FIT_RGB16 &&
      FreeImage_GetImageType(bitmap.get()) != FIT_RGBA16) {
    bitmap.reset(FreeImage_ConvertToType(bitmap.get(), FIT_BITMAP, TRUE));
    if (!bitmap) {
      return bitmap;
    }
  }
  return BitmapPtr(FreeImage_ConvertTo32Bits(bitmap.get()));
}

RgbaRows ReadRgbaRows(FIBITMAP* bitmap) {
  RgbaRows rows;
  rows.width = static_cast<int32_t>(FreeImage_GetWidth(bitmap));
  rows.height = static_cast<int32_t>(FreeImage_GetHeight(bitmap));
  if (rows.width == 0 || rows.height == 0) {
    return rows;
  }
  const unsigned step = FreeImage_GetLine(bitmap) / FreeImage_GetWidth(bitmap);
  const bool hasAlpha = FreeImage_GetColorType(bitmap) == FIC_RGBALPHA;
  rows.samples.resize(static_cast<size_t>(rows.width) * rows.height * 4);
  for (int32_t i = 0; i < rows.height; ++i) {
    // FreeImage keeps the bottom scan line first.
    const BYTE* line = FreeImage_GetScanLine(bitmap, rows.height - 1 - i);
    uint8_t* out = rows.Pixel(0, i);
    for (int32_t x = 0; x < rows.width; ++x, line += step, out += 4) {
      out[0] = line[2];
      out[1] = line[1];
      out[2] = line[0];
      out[3] = hasAlpha ? line[3] : uint8_t{255};
    }
  }
  return rows;
}

std::optional<RgbaRows> LoadPngAsRgbaRows(const char* path) {
  const BitmapPtr bitmap = LoadPngAsBitmap(path);
  if (!bitmap) {
    return std::nullopt;
  }
  return ReadRgbaRows(bitmap.get());
}
