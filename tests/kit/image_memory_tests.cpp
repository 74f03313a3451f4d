// Images take memory that is zero without being cleared by hand. These tests free an image
// full of other values first, so that memory reused in place without being cleared again
// would show.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "kit/atomic_file.h"
#include "kit/image_table.h"
#include "kit/kit.h"
#include "kit/png_codec.h"
#include "tests/kit/support/kit_pixels.h"

namespace {

constexpr Pixel kLeftOver = 0xA5A5A5A5;

struct Size {
  const char* name;
  int width;
  int height;
};

// Small images come from the heap, large ones have pages of their own.
constexpr Size kSizes[] = {
    {"small", 7, 5},
    {"just below a page of its own", 255, 256},
    {"a page of its own", 256, 256},
    {"a 1080p key image's texture", 2048, 2048},
};

// An image of the size, filled with other values and freed again.
void FreeAFilledImageOf(int width, int height) {
  const int image = CreateRenderTarget(width, height, 1);
  ASSERT_GE(image, 1);
  const ImagePtr pixels = FindImage(image);
  std::fill(pixels->pixels.begin(), pixels->pixels.end(), kLeftOver);
  ASSERT_EQ(DeleteImage(image), 0);
}

TEST(ImageMemoryTest, EveryNewImageIsZeroEvenWhereAFreedImageOfItsSizeWas) {
  for (const Size& size : kSizes) {
    SCOPED_TRACE(size.name);
    for (int round = 0; round < 3; ++round) {
      FreeAFilledImageOf(size.width, size.height);
      const int image = CreateRenderTarget(size.width, size.height, 1);
      ASSERT_GE(image, 1);
      const ImagePtr found = FindImage(image);
      ASSERT_EQ(found->pixels.size(), static_cast<size_t>(size.width) * size.height);
      EXPECT_TRUE(
          std::all_of(found->pixels.begin(), found->pixels.end(), [](Pixel p) { return p == 0; }))
          << "round " << round;
      DeleteImage(image);
    }
  }
}

TEST(ImageMemoryTest, ADecodedImageHoldsExactlyTheFilesPixelsWhereAFreedImageOfItsSizeWas) {
  const std::string folder = MakeTestFolder("image_memory");
  for (const Size& size : kSizes) {
    SCOPED_TRACE(size.name);
    // Transparent black where the left-over values would show most, and other values.
    std::vector<Pixel> expected(static_cast<size_t>(size.width) * size.height);
    for (size_t i = 0; i < expected.size(); ++i) {
      expected[i] = i % 3 == 0 ? 0 : PackPixel(i % 251, i % 7 * 30, 200, i % 256);
    }
    const std::string path = folder + "/" + std::to_string(size.width) + ".png";
    AtomicFile file(path);
    ASSERT_TRUE(EncodePng(expected.data(), static_cast<size_t>(size.width), size.width, size.height,
                          true, file) &&
                file.Commit());

    FreeAFilledImageOf(size.width, size.height);
    const ImagePtr decoded = DecodePngFile(path.c_str());
    ASSERT_NE(decoded, nullptr);
    EXPECT_EQ(decoded->width, size.width);
    EXPECT_EQ(decoded->height, size.height);
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), decoded->pixels.begin(),
                           decoded->pixels.end()));
  }
}

}  // namespace
