#include "kit/save_image_as_png.h"

#include "kit/atomic_file.h"
#include "kit/image_table.h"
#include "kit/png_codec.h"

int SaveImageAsPng(int image, const char* path) {
  // The shared pointer keeps the pixels alive even if the handle is deleted meanwhile.
  const ImagePtr found = FindImage(image);
  if (!found || !path) {
    return -1;
  }
  AtomicFile file(path);
  const bool saved = file.IsOpen() &&
                     EncodePng(found->Row(0), static_cast<size_t>(found->width), found->width,
                               found->height, found->hasAlpha, file) &&
                     file.Commit();
  return saved ? 0 : -1;
}
