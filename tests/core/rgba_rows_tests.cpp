/*
 * Checks that PNG files, loaded into a bitmap and read as RgbaRows, come out as 8-bit RGBA pixels
 * with the top row first, whatever colour type and bit depth the file uses. The fixture writes
 * each TestPng into a folder of its own and decodes it through LoadPngAsBitmap and ReadRgbaRows.
 * Further tests cover the gamma option and the inputs that must not load: missing or broken files,
 * a directory, a FIFO, and an image over the kit's pixel limit. For these the loader returns an
 * empty pointer.
 */
#include "core/rgba_rows.h"

#include <FreeImage.h>
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "kit/kit.h"
#include "tests/core/support/test_png.h"
#include "tests/kit/support/fed_fifo.h"

namespace {

class RgbaRowsTest : public ::testing::Test {
 protected:
  // Each test starts with an emptied folder named after it, so files from earlier runs or other
  // tests cannot be read.
  void SetUp() override {
    folder_ = std::filesystem::path(TWEENARY_TEST_BINARY_DIR) / "rgba_rows_tests" /
              ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_);
  }

  // Writes the file, decodes it the way the matcher does and returns the rows.
  RgbaRows Decode(const TestPng& png) {
    const std::string path = (folder_ / "image.png").string();
    EXPECT_TRUE(WriteTestPng(path, png));
    // An empty BitmapPtr means the load failed. Empty rows are then returned, so the caller's size
    // assertions fail instead of reading through a null bitmap.
    BitmapPtr bitmap = LoadPngAsBitmap(path.c_str());
    EXPECT_TRUE(bitmap);
    if (!bitmap) {
      return {};
    }
    return ReadRgbaRows(bitmap.get());
  }

  std::filesystem::path folder_;
};

using Rgba = std::array<int32_t, 4>;

// Packs the arguments into a TestPng. Palette and palette alpha stay empty unless a palette case
// passes them.
TestPng Png(int width, int height, int colorType, int bitDepth, std::vector<uint8_t> data,
            std::vector<png_color> palette = {}, std::vector<uint8_t> paletteAlpha = {}) {
  return TestPng{width,
                 height,
                 colorType,
                 bitDepth,
                 std::move(data),
                 std::move(palette),
                 std::move(paletteAlpha)};
}

// Copies the four channel bytes of pixel (x, y) into ints, so whole pixels compare and print as
// numbers.
Rgba PixelAt(const RgbaRows& rows, int x, int y) {
  const uint8_t* p = rows.Pixel(x, y);
  return {p[0], p[1], p[2], p[3]};
}

TEST_F(RgbaRowsTest, RgbaFileKeepsChannelsAndTopRowFirst) {
  // Each row is twelve bytes, three RGBA pixels, with the top row first. The pixel with alpha 0
  // keeps its colour, so the rows are not premultiplied.
  TestPng png = Png(3, 2, PNG_COLOR_TYPE_RGBA, 8, {});
  png.data = {10, 20, 30, 40,  50, 60, 70, 80, 90, 100, 110, 120,
              1,  2,  3,  255, 4,  5,  6,  0,  7,  8,   9,   128};
  const RgbaRows rows = Decode(png);
  ASSERT_EQ(rows.width, 3);
  ASSERT_EQ(rows.height, 2);
  EXPECT_EQ(PixelAt(rows, 0, 0), (Rgba{10, 20, 30, 40}));
  EXPECT_EQ(PixelAt(rows, 2, 0), (Rgba{90, 100, 110, 120}));
  EXPECT_EQ(PixelAt(rows, 1, 1), (Rgba{4, 5, 6, 0}));
  EXPECT_EQ(PixelAt(rows, 2, 1), (Rgba{7, 8, 9, 128}));
}

TEST_F(RgbaRowsTest, OtherLayoutsDecodeToTheSameColours) {
  struct Case {
    const char* name;
    TestPng png;
    Rgba first;   // pixel (0, 0)
    Rgba second;  // pixel (1, 0)
  };
  const png_color red{255, 0, 0};
  const png_color teal{0, 128, 128};
  // Grey is copied into all three colour channels, and files without alpha read as alpha 255. The
  // one-bit byte 0x40 holds bits 0 and 1 for the two pixels. The four-bit byte 0x10 holds palette
  // indices 1 then 0, teal then red. Palette alpha {255, 0} makes entry 1, teal, transparent.
  // Big-endian 16-bit samples end as 8 bits: 0xFFFF gives 255 and 0x8000 gives 128.
  const Case cases[] = {
      {"rgb",
       Png(2, 1, PNG_COLOR_TYPE_RGB, 8, {1, 2, 3, 200, 100, 50}),
       {1, 2, 3, 255},
       {200, 100, 50, 255}},
      {"grey", Png(2, 1, PNG_COLOR_TYPE_GRAY, 8, {0, 77}), {0, 0, 0, 255}, {77, 77, 77, 255}},
      {"grey with alpha",
       Png(2, 1, PNG_COLOR_TYPE_GRAY_ALPHA, 8, {9, 255, 200, 0}),
       {9, 9, 9, 255},
       {200, 200, 200, 0}},
      {"one-bit grey",
       Png(2, 1, PNG_COLOR_TYPE_GRAY, 1, {0x40}),
       {0, 0, 0, 255},
       {255, 255, 255, 255}},
      {"palette",
       Png(2, 1, PNG_COLOR_TYPE_PALETTE, 8, {1, 0}, {red, teal}),
       {0, 128, 128, 255},
       {255, 0, 0, 255}},
      {"palette with transparency",
       Png(2, 1, PNG_COLOR_TYPE_PALETTE, 8, {1, 0}, {red, teal}, {255, 0}),
       {0, 128, 128, 0},
       {255, 0, 0, 255}},
      {"four-bit palette",
       Png(2, 1, PNG_COLOR_TYPE_PALETTE, 4, {0x10}, {red, teal}),
       {0, 128, 128, 255},
       {255, 0, 0, 255}},
      {"16-bit rgba",
       Png(2, 1, PNG_COLOR_TYPE_RGBA, 16,
           {255, 255, 0, 0, 128, 0, 255, 255, 0, 0, 0, 0, 0, 0, 0, 0}),
       {255, 0, 128, 255},
       {0, 0, 0, 0}},
      {"16-bit rgb",
       Png(2, 1, PNG_COLOR_TYPE_RGB, 16, {255, 255, 0, 0, 0, 0, 0, 0, 255, 255, 0, 0}),
       {255, 0, 0, 255},
       {0, 255, 0, 255}},
      {"16-bit grey",
       Png(2, 1, PNG_COLOR_TYPE_GRAY, 16, {0, 0, 255, 255}),
       {0, 0, 0, 255},
       {255, 255, 255, 255}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const RgbaRows rows = Decode(c.png);
    ASSERT_EQ(rows.width, 2);
    ASSERT_EQ(rows.height, 1);
    EXPECT_EQ(PixelAt(rows, 0, 0), c.first);
    EXPECT_EQ(PixelAt(rows, 1, 0), c.second);
  }
}

// A gAMA chunk corrects the pixels for the screen unless the caller asks for the stored
// values.
TEST_F(RgbaRowsTest, GammaChunkIsAppliedUnlessIgnored) {
  TestPng png = Png(1, 1, PNG_COLOR_TYPE_RGBA, 8, {100, 50, 200, 255});
  // A file gamma of 1.0 marks the samples as linear. When the gamma is applied, red 100 must come
  // out above 100.
  png.gamma = 1.0;
  const std::string path = (folder_ / "linear.png").string();
  ASSERT_TRUE(WriteTestPng(path, png));
  const BitmapPtr ignored = LoadPngAsBitmap(path.c_str(), PngGamma::Ignored);
  ASSERT_TRUE(ignored);
  EXPECT_EQ(PixelAt(ReadRgbaRows(ignored.get()), 0, 0), (Rgba{100, 50, 200, 255}));
  const BitmapPtr applied = LoadPngAsBitmap(path.c_str(), PngGamma::Applied);
  ASSERT_TRUE(applied);
  EXPECT_GT(PixelAt(ReadRgbaRows(applied.get()), 0, 0)[0], 100);
}

TEST_F(RgbaRowsTest, MissingOrBrokenFilesDoNotLoad) {
  // Neither a missing file nor one with a PNG signature followed only by text may give a bitmap.
  EXPECT_FALSE(LoadPngAsBitmap((folder_ / "missing.png").string().c_str()));
  const std::string broken = (folder_ / "broken.png").string();
  FILE* file = std::fopen(broken.c_str(), "wb");
  ASSERT_TRUE(file);
  std::fputs("\x89PNG\r\n\x1a\n not really", file);
  std::fclose(file);
  EXPECT_FALSE(LoadPngAsBitmap(broken.c_str()));
}

TEST_F(RgbaRowsTest, OnlyRegularFilesLoadAndAFifoIsNotWaitedFor) {
  // A directory path must be refused.
  EXPECT_FALSE(LoadPngAsBitmap(folder_.string().c_str()));
  // Not even a whole good PNG that a writer sends into the FIFO is taken.
  const std::string good = (folder_ / "good.png").string();
  ASSERT_TRUE(WriteTestPng(good, Png(2, 1, PNG_COLOR_TYPE_GRAY, 8, {0, 77})));
  std::ifstream goodFile(good, std::ios::binary);
  // The good file's bytes are fed into the FIFO by ReadBesideFedFifo while the lambda loads from
  // it. The expected false means no bitmap came back, even for a complete PNG.
  const std::vector<uint8_t> sent{std::istreambuf_iterator<char>(goodFile),
                                  std::istreambuf_iterator<char>()};
  const std::string fifo = (folder_ / "pipe.png").string();
  ASSERT_TRUE(MakeFifo(fifo));
  EXPECT_FALSE(
      ReadBesideFedFifo(fifo, sent, [&] { return LoadPngAsBitmap(fifo.c_str()) != nullptr; }));
}

// A small file can claim a huge image; what the kit refuses to load, the matcher and the
// picture windows refuse too, before decoding a pixel.
TEST_F(RgbaRowsTest, ImagesBeyondTheKitsPixelLimitDoNotLoad) {
  // The next line checks that 16385 x 16384 exceeds kMaxDecodedPixels. Each one-bit row needs
  // (16385 + 7) / 8 = 2049 bytes, all zero here, which compress to a small file.
  TestPng png = Png(16385, 16384, PNG_COLOR_TYPE_GRAY, 1, {});
  ASSERT_GT(static_cast<long long>(png.width) * png.height, kMaxDecodedPixels);
  png.data.assign(static_cast<size_t>((png.width + 7) / 8) * png.height, 0);
  const std::string path = (folder_ / "huge.png").string();
  ASSERT_TRUE(WriteTestPng(path, png));
  // Refusal shows as -1 from the kit's loader and as an empty pointer from the bitmap loader.
  EXPECT_EQ(LoadPixelImage(path.c_str()), -1);
  EXPECT_FALSE(LoadPngAsBitmap(path.c_str()));
}

}  // namespace
