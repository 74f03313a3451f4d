#include "kit/save_image_as_png.h"

#include "kit/atomic_file.h"
#include "kit/image_table.h"
#include "kit/png_codec.h"

bool WriteImageAsPng(int image, AtomicFile& file) {
  // The shared pointer keeps the pixels alive even if the handle is deleted meanwhile.
  const ImagePtr found = FindImage(image);
  return found && file.IsOpen() &&
         EncodePng(found->Row(0), static_cast<size_t>(found->width), found->width, found->height,
                   found->hasAlpha, file);
}

int SaveImageAsPng(int image, const char* path) {
  if (!path || !FindImage(image)) {
    return -1;
  }
  AtomicFile file(path);
  return WriteImageAsPng(image, file) && file.Commit() ? 0 : -1;
}
