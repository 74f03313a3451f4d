// Feeds arbitrary bytes, as a PNG file, to the kit's image loading the way both programs use
// it: the editor makes a key image's texture from a premultiplied load, the viewer loads its
// atlas with the values as stored. Either both loads fail, or both give the file's image: the
// texture holds the atlas load's pixels premultiplied at its top-left corner and transparent
// black beyond them.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/records.h"
#include "core/store.h"
#include "kit/image_table.h"
#include "kit/kit.h"
#include "tests/fuzz/support/scratch_folder.h"

namespace {

void Check(bool condition) {
  if (!condition) {
    std::abort();
  }
}

bool IsPowerOfTwo(int32_t value) {
  return value > 0 && (value & (value - 1)) == 0;
}

// Premultiplying keeps alpha, keeps an opaque colour as it is, and scales the rest down.
void CheckPremultiplied(Pixel stored, Pixel premultiplied) {
  const uint32_t alpha = PixelAlpha(stored);
  Check(PixelAlpha(premultiplied) == alpha);
  for (const auto channel : {PixelRed, PixelGreen, PixelBlue}) {
    Check(channel(premultiplied) <= alpha);
    Check(channel(premultiplied) <= channel(stored));
    Check(alpha != 255 || channel(premultiplied) == channel(stored));
  }
}

void CheckTexture(const Image& stored, const Image& texture) {
  for (int y = 0; y < texture.height; ++y) {
    for (int x = 0; x < texture.width; ++x) {
      const Pixel pixel = texture.Row(y)[x];
      if (x < stored.width && y < stored.height) {
        CheckPremultiplied(stored.Row(y)[x], pixel);
      } else {
        Check(pixel == 0);
      }
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  static const std::string path = std::string(ScratchFolderPath()) + "/image.png";
  std::FILE* file = std::fopen(path.c_str(), "wb");
  Check(file != nullptr);
  Check(std::fwrite(data, 1, size, file) == size);
  Check(std::fclose(file) == 0);

  SetPremultiplyOnLoad(0);
  const int atlas = LoadImageFile(path.c_str());
  SetPremultiplyOnLoad(1);
  KeyImageRecord keyImage;
  LoadKeyImageTexture(path.c_str(), keyImage);
  SetPremultiplyOnLoad(0);

  Check((atlas == kInvalidImage) == (keyImage.texture == kInvalidImage));
  if (atlas != kInvalidImage) {
    const ImagePtr stored = FindImage(atlas);
    const ImagePtr texture = FindImage(keyImage.texture);
    Check(stored && texture);
    Check(keyImage.width == stored->width && keyImage.height == stored->height);
    Check(texture->width == keyImage.textureWidth && texture->height == keyImage.textureHeight);
    Check(IsPowerOfTwo(keyImage.textureWidth) && keyImage.textureWidth >= keyImage.width);
    Check(IsPowerOfTwo(keyImage.textureHeight) && keyImage.textureHeight >= keyImage.height);
    CheckTexture(*stored, *texture);
  }
  DeleteImage(atlas);
  DeleteImage(keyImage.texture);
  return 0;
}
