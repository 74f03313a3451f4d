#include "tests/kit/support/kit_pixels.h"

#include <algorithm>
#include <filesystem>

#include <gtest/gtest.h>

#include "kit/image_table.h"
#include "kit/kit.h"

int MakeImageWith(int width, int height, const std::vector<Pixel>& pixels) {
  const int handle = CreateRenderTarget(width, height, 1);
  const ImagePtr image = FindImage(handle);
  if (!image) {
    ADD_FAILURE() << "no " << width << " x " << height << " render target could be made";
    return handle;
  }
  const size_t count = image->pixels.size();
  if (pixels.size() != count) {
    ADD_FAILURE() << pixels.size() << " pixels given for a " << width << " x " << height
                  << " image of " << count;
  }
  std::copy_n(pixels.begin(), std::min(pixels.size(), count), image->pixels.begin());
  return handle;
}

std::vector<Pixel> PixelsOf(int image) {
  const ImagePtr found = FindImage(image);
  return found ? std::vector<Pixel>(found->pixels.begin(), found->pixels.end())
               : std::vector<Pixel>{};
}

void SetPixel(int image, int x, int y, Pixel value) {
  FindImage(image)->Row(y)[x] = value;
}

std::string MakeTestFolder(const std::string& name) {
  const std::filesystem::path folder =
      std::filesystem::path(TWEENARY_TEST_BINARY_DIR) / "kit_test_files" / name;
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  return folder.string();
}
