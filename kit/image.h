// The kit's images: textures, render targets and the back buffer are all RGBA8 buffers
// of this one shape, shared between the handle table and the draws that use them.
#ifndef KIT_IMAGE_H_INCLUDED
#define KIT_IMAGE_H_INCLUDED

#include <cstdint>
#include <memory>

#include "kit/pixel_buffer.h"

struct Image {
  int width = 0;   // stored pixels per row
  int height = 0;  // stored rows
  // False for a target made without alpha: its alpha is ignored when it is drawn from
  // and it is saved as RGB.
  bool hasAlpha = true;
  // Stored pixels per visible pixel along each axis: 2 for a supersampled back buffer.
  int scale = 1;
  PixelBuffer pixels;  // width x height, rows top-down

  Pixel* Row(int y) { return pixels.data() + static_cast<size_t>(y) * width; }
  const Pixel* Row(int y) const { return pixels.data() + static_cast<size_t>(y) * width; }
};

using ImagePtr = std::shared_ptr<Image>;

// A new image of width x height (0, 0, 0, 0) pixels, or nullptr when memory runs out.
ImagePtr MakeImage(int width, int height, bool hasAlpha);

inline Pixel PackPixel(uint32_t r, uint32_t g, uint32_t b, uint32_t a) {
  return r | (g << 8) | (b << 16) | (a << 24);
}
inline uint32_t PixelRed(Pixel p) {
  return p & 0xFF;
}
inline uint32_t PixelGreen(Pixel p) {
  return (p >> 8) & 0xFF;
}
inline uint32_t PixelBlue(Pixel p) {
  return (p >> 16) & 0xFF;
}
inline uint32_t PixelAlpha(Pixel p) {
  return p >> 24;
}

#endif  // KIT_IMAGE_H_INCLUDED
