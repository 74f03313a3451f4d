// Key-image textures loaded through the kit, and the in-between drawn with them.

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include "core/store.h"
#include "core/synthesis.h"
#include "kit/kit.h"
#include "tests/core/support/document_fixtures.h"
#include "tests/core/support/test_png.h"

namespace {

using Rgba = std::array<int, 4>;

// A 5 x 3 picture with opaque, half-transparent and fully transparent pixels.
RgbaRows SamplePicture() {
  // Row y gets alpha 255, 128 and 0 in turn. Red grows with x (30 to 190), green falls with y
  // (200, 150, 100) and blue mixes both. So every sample fits a byte, and the pixels within a row
  // all differ.
  RgbaRows rows;
  rows.width = 5;
  rows.height = 3;
  for (int y = 0; y < rows.height; ++y) {
    for (int x = 0; x < rows.width; ++x) {
      const int32_t alpha = std::array<int32_t, 3>{255, 128, 0}[y];
      for (int32_t value : {40 * x + 30, 200 - 50 * y, 17 * x + 60 * y + 5, alpha}) {
        rows.samples.push_back(static_cast<uint8_t>(value));
      }
    }
  }
  return rows;
}

// Scales each colour by alpha and rounds to nearest. Red 30 at alpha 128 gives (3840 + 127) / 255
// = 15, alpha 255 keeps the colour, and alpha 0 gives transparent black.
Rgba Premultiplied(const RgbaRows& rows, int x, int y) {
  const uint8_t* p = rows.Pixel(x, y);
  return {(p[0] * p[3] + 127) / 255, (p[1] * p[3] + 127) / 255, (p[2] * p[3] + 127) / 255, p[3]};
}

class KeyImageTextureTest : public ::testing::Test {
 protected:
  // Each test gets an emptied folder named after it, and starts from a reset document with
  // premultiply-on-load switched on.
  void SetUp() override {
    folder_ = std::filesystem::path(TWEENARY_TEST_BINARY_DIR) / "key_image_texture_tests" /
              ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_);
    SetPremultiplyOnLoad(1);
    ResetDocument();
  }
  // Resetting again afterwards keeps a document built by one test from carrying into the next.
  void TearDown() override { ResetDocument(); }

  // Every call writes the same key.png, so a later call overwrites the earlier picture.
  std::string WritePicture(const RgbaRows& rows) {
    const std::string path = (folder_ / "key.png").string();
    EXPECT_TRUE(WriteRgbaRowsAsPng(path, rows));
    return path;
  }

  // The pixels of a draw target, read back through a PNG file as the kit stores them.
  std::vector<Rgba> ReadTarget(int target, int width, int height) {
    // The target is made current only for the save, and the caller's target is put back before the
    // file is read.
    const int saved = GetDrawTarget();
    SetDrawTarget(target);
    const std::string path = (folder_ / "target.png").string();
    EXPECT_EQ(SaveDrawTargetAsPng(0, 0, width, height, path.c_str()), 0);
    SetDrawTarget(saved);
    // Reloading the saved file gives the pixels as stored, in row-major order, so index y * width
    // + x is pixel (x, y).
    const int pixels = LoadPixelImage(path.c_str());
    std::vector<Rgba> result;
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        Rgba pixel{};
        GetPixelImagePixel(pixels, x, y, &pixel[0], &pixel[1], &pixel[2], &pixel[3]);
        result.push_back(pixel);
      }
    }
    DeletePixelImage(pixels);
    return result;
  }

  std::filesystem::path folder_;
};

TEST_F(KeyImageTextureTest, TexturesHavePowerOfTwoSides) {
  struct Case {
    int width, height, textureWidth, textureHeight;
  };
  // Each side rounds up to the next power of two, and an exact power stays as it is. So 640 x 480
  // gives 1024 x 512, 257 gives 512, 3 gives 4 and 1000 gives 1024, while 1 and 512 stay.
  for (const Case& c : {Case{640, 480, 1024, 512}, Case{1, 1, 1, 1}, Case{512, 512, 512, 512},
                        Case{257, 3, 512, 4}, Case{1000, 2, 1024, 2}}) {
    RgbaRows rows;
    rows.width = c.width;
    rows.height = c.height;
    // An opaque white picture, since only the sizes matter here.
    rows.samples.assign(static_cast<size_t>(c.width) * c.height * 4, 255);
    KeyImageRecord keyImage;
    LoadKeyImageTexture(WritePicture(rows).c_str(), keyImage);
    EXPECT_EQ(keyImage.width, c.width);
    EXPECT_EQ(keyImage.height, c.height);
    EXPECT_EQ(keyImage.textureWidth, c.textureWidth) << c.width;
    EXPECT_EQ(keyImage.textureHeight, c.textureHeight) << c.height;
    int width = 0;
    int height = 0;
    // The texture's own reported size must agree with the record's texture sides, not with the
    // picture's.
    ASSERT_EQ(GetImageSize(keyImage.texture, &width, &height), 0);
    EXPECT_EQ(width, c.textureWidth);
    EXPECT_EQ(height, c.textureHeight);
    DeleteImage(keyImage.texture);
  }
}

// The texture holds the premultiplied picture at its top-left and transparent black beside
// it, whatever blend mode was left in force, and the draw target is as it was.
TEST_F(KeyImageTextureTest, TextureHoldsThePremultipliedPictureAndNothingElse) {
  const RgbaRows picture = SamplePicture();
  const std::string path = WritePicture(picture);
  const int target = CreateRenderTarget(4, 4, 1);
  SetDrawTarget(target);
  SetBlendMode(kBlendAlpha, 128);

  KeyImageRecord keyImage;
  LoadKeyImageTexture(path.c_str(), keyImage);
  EXPECT_EQ(GetDrawTarget(), target);
  // The 5 x 3 picture rounds up to an 8 x 4 texture, which leaves three spare columns and one
  // spare row.
  ASSERT_EQ(keyImage.textureWidth, 8);
  ASSERT_EQ(keyImage.textureHeight, 4);
  const std::vector<Rgba> texels = ReadTarget(keyImage.texture, 8, 4);
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 8; ++x) {
      // Texels inside the 5 x 3 corner must equal the rounded premultiplied picture, so its bottom
      // row, at alpha 0, also reads as zero. Every other texel must be transparent black.
      const Rgba expected = (x < 5 && y < 3) ? Premultiplied(picture, x, y) : Rgba{0, 0, 0, 0};
      EXPECT_EQ(texels[y * 8 + x], expected) << x << "," << y;
    }
  }
  DeleteImage(keyImage.texture);
  DeleteImage(target);
}

// A key image without points at t = 0, drawn at its own pixels, is its premultiplied picture.
TEST_F(KeyImageTextureTest, AnInBetweenAtZeroIsTheKeyImageItself) {
  const RgbaRows picture = SamplePicture();
  AddLayer();
  // The key image goes into layer 0's first slot. keyImageCount is raised only after the image has
  // loaded.
  auto& slot = layerTable[0]->keyImages[0];
  slot = std::make_unique<KeyImageRecord>();
  const std::string path = WritePicture(picture);
  std::copy(path.begin(), path.end(), slot->path.begin());
  ASSERT_EQ(LoadKeyImage(*slot), 0);
  layerTable[0]->keyImageCount = 1;

  // Static storage keeps the two vertex lists, each kFrameListVertices long, off the stack and
  // zero-initialized.
  static std::array<std::array<Vertex2D, kFrameListVertices>, 2> lists;
  std::array<int32_t, 2> counts{};
  // Fills one list per half with its geometry at t = 0 and writes their lengths into counts, which
  // the draws below use as they are.
  BuildFrameTriangles({lists[0], lists[1]}, counts, *slot, 0.0f, nullptr, nullptr, 1);
  // Drawn at the picture's own pixels, nearest and bilinear filtering must both give the exact
  // premultiplied values.
  for (int filter : {kFilterNearest, kFilterBilinear}) {
    const int frame = CreateRenderTarget(picture.width, picture.height, 1);
    SetDrawTarget(frame);
    // Premultiplied-alpha blending at full strength suits texels that are already premultiplied.
    SetBlendMode(kBlendPremultipliedAlpha, 255);
    SetTextureFilter(filter);
    DrawTexturedTriangles(lists[0].data(), counts[0], slot->texture, 1);
    DrawTexturedTriangles(lists[1].data(), counts[1], slot->texture, 1);  // weight 0
    // The back buffer becomes current, so ReadTarget switches to the frame and then back to the
    // back buffer.
    SetDrawTarget(kBackBuffer);
    const std::vector<Rgba> pixels = ReadTarget(frame, picture.width, picture.height);
    for (int y = 0; y < picture.height; ++y) {
      for (int x = 0; x < picture.width; ++x) {
        EXPECT_EQ(pixels[y * picture.width + x], Premultiplied(picture, x, y))
            << x << "," << y << " filter " << filter;
      }
    }
    DeleteImage(frame);
  }
}

}  // namespace
