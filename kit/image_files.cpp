#include "kit/image_table.h"
#include "kit/kit.h"

int LoadImageFile(const char*, int) {
  return -1;
}

int GetImageSize(int image, int* width, int* height) {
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
  if (width < 1 || height < 1 || width > 32768 || height > 32768) {
    return -1;
  }
  ImagePtr image = MakeImage(width, height, withAlpha != 0);
  return image ? AddImage(std::move(image)) : -1;
}

int SaveDrawTargetAsPng(int, int, int, int, const char*) {
  return -1;
}

int LoadPixelImage(const char*) {
  return -1;
}

int GetPixelImagePixel(int, int, int, int*, int*, int*, int*) {
  return -1;
}

int DeletePixelImage(int pixelImage) {
  return RemovePixelImage(pixelImage) ? 0 : -1;
}
