#include "editor/ui/scaled_picture.h"

#include <wx/image.h>

#include <cmath>
#include <vector>

namespace {

// For each window position from 0 to `count`, the picture pixel whose area holds the
// position's centre, or -1 outside the picture's `extent` pixels.
std::vector<int32_t> SourceIndices(int32_t count, int32_t offset, double scale, int32_t extent) {
  std::vector<int32_t> indices(static_cast<size_t>(count), -1);
  for (int32_t i = 0; i < count; ++i) {
    const double source = std::floor((i + 0.5 - offset) / scale);
    if (source >= 0 && source < extent) {
      indices[i] = static_cast<int32_t>(source);
    }
  }
  return indices;
}

// One picture as it is sampled: its pixels and, per window column and row, the pixel taken.
struct Sampler {
  Sampler(const wxImage* image, const PictureView& view, double scaleX, double scaleY)
      : rgb(image != nullptr ? image->GetData() : nullptr),
        alpha(image != nullptr ? image->GetAlpha() : nullptr),
        width(image != nullptr ? image->GetWidth() : 0) {
    if (image != nullptr) {
      columns = SourceIndices(view.size.x, view.offset.x, scaleX, image->GetWidth());
      rows = SourceIndices(view.size.y, view.offset.y, scaleY, image->GetHeight());
    }
  }

  // The pixel shown at window position (x, y) as straight red, green, blue and alpha; alpha
  // 0 where the picture does not reach.
  void At(int32_t x, int32_t y, int& r, int& g, int& b, int& a) const {
    r = g = b = a = 0;
    if (rgb == nullptr || columns[x] < 0 || rows[y] < 0) {
      return;
    }
    const size_t i = static_cast<size_t>(rows[y]) * width + columns[x];
    r = rgb[3 * i];
    g = rgb[3 * i + 1];
    b = rgb[3 * i + 2];
    a = alpha != nullptr ? alpha[i] : 255;
  }

  const unsigned char* rgb;
  const unsigned char* alpha;
  int32_t width;
  std::vector<int32_t> columns;
  std::vector<int32_t> rows;
};

}  // namespace

wxImage ScalePictures(const wxImage* picture, const wxImage* trace, int32_t width, int32_t height,
                      const PictureView& view) {
  wxImage scaled(view.size, true);
  scaled.SetAlpha();
  std::fill_n(scaled.GetAlpha(), static_cast<size_t>(view.size.x) * view.size.y, 0);
  if (width <= 0 || height <= 0) {
    return scaled;
  }
  const double scaleX = static_cast<int32_t>(view.zoom * width) / static_cast<double>(width);
  const double scaleY = static_cast<int32_t>(view.zoom * height) / static_cast<double>(height);
  const Sampler below(picture, view, scaleX, scaleY);
  const Sampler over(trace, view, scaleX, scaleY);
  unsigned char* rgb = scaled.GetData();
  unsigned char* alpha = scaled.GetAlpha();
  for (int32_t y = 0; y < view.size.y; ++y) {
    for (int32_t x = 0; x < view.size.x; ++x, rgb += 3, ++alpha) {
      int r0, g0, b0, a0, r1, g1, b1, a1;
      below.At(x, y, r0, g0, b0, a0);
      over.At(x, y, r1, g1, b1, a1);
      // The trace over the picture, source-over in straight alpha.
      const int under = a0 * (255 - a1);
      const int a = a1 + (under + 127) / 255;
      if (a == 0) {
        continue;
      }
      const int divisor = a * 255;
      rgb[0] = static_cast<unsigned char>((r1 * a1 * 255 + r0 * under + divisor / 2) / divisor);
      rgb[1] = static_cast<unsigned char>((g1 * a1 * 255 + g0 * under + divisor / 2) / divisor);
      rgb[2] = static_cast<unsigned char>((b1 * a1 * 255 + b0 * under + divisor / 2) / divisor);
      *alpha = static_cast<unsigned char>(a);
    }
  }
  return scaled;
}
