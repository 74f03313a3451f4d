// Images behind handles: loading, creating, measuring, saving and freeing them, and the
// pixel images read by the atlas measurement.
#include <algorithm>
#include <memory>
#include <vector>

#include "kit/atomic_file.h"
#include "kit/back_buffer.h"
#include "kit/blend.h"
#include "kit/draw_state.h"
#include "kit/image_table.h"
#include "kit/kit.h"
#include "kit/load_settings.h"
#include "kit/png_codec.h"

namespace {

constexpr int kMaxImageSide = 32768;

void Premultiply(Image& image) {
  for (Pixel& p : image.pixels) {
    const uint32_t a = PixelAlpha(p);
    p = PackPixel(Div255(PixelRed(p) * a), Div255(PixelGreen(p) * a), Div255(PixelBlue(p) * a), a);
  }
}

// The pixels of the current draw target at visible resolution: the target itself, or a
// resolved copy of a supersampled back buffer (held in storage).
const Image* VisibleTarget(const ImagePtr& target, Image& storage) {
  if (target->scale == 1) {
    return target.get();
  }
  int width = 0;
  int height = 0;
  if (!GetBackBufferSize(&width, &height)) {
    return nullptr;
  }
  storage.width = width;
  storage.height = height;
  storage.hasAlpha = target->hasAlpha;
  storage.pixels = PixelBuffer(static_cast<size_t>(width) * height);
  ResolveBackBuffer(reinterpret_cast<uint8_t*>(storage.pixels.data()), width * 4);
  return &storage;
}

}  // namespace

int LoadImageFile(const char* path, int) {
  return AddDecodedImage(DecodeImageFile(path));
}

std::shared_ptr<Image> DecodeImageFile(const char* path) {
  ImagePtr image = DecodePngFile(path);
  if (image && PremultiplyOnLoad()) {
    Premultiply(*image);
  }
  return image;
}

int AddDecodedImage(std::shared_ptr<Image> image) {
  return image ? AddImage(std::move(image)) : -1;
}

int GetImageFileSize(const char* path, int* width, int* height) {
  return width && height && ReadPngSize(path, width, height) ? 0 : -1;
}

int GetImageSize(int image, int* width, int* height) {
  if (!width || !height) {
    return -1;
  }
  if (image == kBackBuffer) {
    return GetBackBufferSize(width, height) ? 0 : -1;
  }
  const ImagePtr found = FindImage(image);
  if (!found) {
    return -1;
  }
  *width = found->width;
  *height = found->height;
  return 0;
}

int DeleteImage(int image, int) {
  return RemoveImage(image) ? 0 : -1;
}

int CreateRenderTarget(int width, int height, int withAlpha) {
  if (width < 1 || height < 1 || width > kMaxImageSide || height > kMaxImageSide) {
    return -1;
  }
  ImagePtr image = MakeImage(width, height, withAlpha != 0);
  return image ? AddImage(std::move(image)) : -1;
}

int SaveDrawTargetAsPng(int x1, int y1, int x2, int y2, const char* path) {
  DrawContext context;
  if (!path || !GetDrawContext(&context)) {
    return -1;
  }
  Image resolved;
  const Image* image = VisibleTarget(context.target, resolved);
  if (!image) {
    return -1;
  }
  x1 = std::clamp(x1, 0, image->width);
  x2 = std::clamp(x2, 0, image->width);
  y1 = std::clamp(y1, 0, image->height);
  y2 = std::clamp(y2, 0, image->height);
  if (x1 >= x2 || y1 >= y2) {
    return -1;
  }
  AtomicFile file(path);
  const bool saved = file.IsOpen() &&
                     EncodePng(image->Row(y1) + x1, static_cast<size_t>(image->width), x2 - x1,
                               y2 - y1, image->hasAlpha, file) &&
                     file.Commit();
  return saved ? 0 : -1;
}

int LoadPixelImage(const char* path) {
  ImagePtr image = DecodePngFile(path);
  return image ? AddPixelImage(std::move(image)) : -1;
}

int GetPixelImagePixel(int pixelImage, int x, int y, int* red, int* green, int* blue, int* alpha) {
  // Pixel images are read pixel after pixel, often by several threads at once, each its own
  // image: each thread remembers the image it read last rather than locking the handle table
  // for every pixel. The image is remembered weakly, so deleting it is seen at once.
  thread_local int lastHandle = kInvalidImage;
  thread_local std::weak_ptr<Image> lastImage;
  ImagePtr image = pixelImage == lastHandle ? lastImage.lock() : nullptr;
  if (!image) {
    image = FindPixelImage(pixelImage);
    lastHandle = pixelImage;
    lastImage = image;
  }
  if (!image || x < 0 || y < 0 || x >= image->width || y >= image->height) {
    return -1;
  }
  const Pixel p = image->Row(y)[x];
  if (red)
    *red = static_cast<int>(PixelRed(p));
  if (green)
    *green = static_cast<int>(PixelGreen(p));
  if (blue)
    *blue = static_cast<int>(PixelBlue(p));
  if (alpha)
    *alpha = static_cast<int>(PixelAlpha(p));
  return 0;
}

int DeletePixelImage(int pixelImage) {
  return RemovePixelImage(pixelImage) ? 0 : -1;
}
