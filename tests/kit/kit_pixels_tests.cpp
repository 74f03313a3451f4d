#include "tests/kit/support/kit_pixels.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <vector>

#include "kit/image.h"
#include "kit/kit.h"

namespace {

// A test that hands MakeImageWith a list of the wrong length fails instead of writing past the
// image or leaving part of it unset unnoticed; the image keeps the pixels both hold.
TEST(MakeImageWithTest, APixelListOfAnotherLengthThanTheImageFailsTheTest) {
  const Pixel given = PackPixel(10, 20, 30, 255);
  struct Case {
    const char* name;
    size_t count;  // pixels given for a 3 x 2 image
  };
  for (const Case& c : {Case{"longer", 7}, Case{"shorter", 5}, Case{"far longer", 4096}}) {
    SCOPED_TRACE(c.name);
    const std::vector<Pixel> pixels(c.count, given);
    int image = -1;
    EXPECT_NONFATAL_FAILURE(image = MakeImageWith(3, 2, pixels), "pixels given for a 3 x 2 image");
    const std::vector<Pixel> stored = PixelsOf(image);
    ASSERT_EQ(stored.size(), 6u);
    for (size_t i = 0; i < stored.size(); ++i) {
      EXPECT_EQ(stored[i], i < c.count ? given : Pixel{0}) << i;
    }
    DeleteImage(image);
  }
  const int exact = MakeImageWith(3, 2, std::vector<Pixel>(6, given));
  EXPECT_EQ(PixelsOf(exact), std::vector<Pixel>(6, given));
  DeleteImage(exact);
}

}  // namespace
