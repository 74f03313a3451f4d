#include "editor/atlas_export.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "core/store.h"
#include "editor/atlas_packing.h"
#include "kit/kit.h"
#include "tests/editor/support/key_image_files.h"
#include "tests/editor/support/temp_folder.h"

namespace {

class AtlasExportTest : public ::testing::Test {
 protected:
  void SetUp() override { SetPremultiplyOnLoad(1); }

  void TearDown() override {
    ClearDocument();
    for (auto& layer : layerTable) {
      layer.reset();
    }
  }

  std::string PathIn(const std::string& name) const { return (folder_.path() / name).string(); }

  TempFolder folder_;
};

std::vector<uint8_t> Opaque(int width, int height) {
  std::vector<uint8_t> rgba(static_cast<size_t>(width) * height * 4);
  for (size_t i = 0; i < rgba.size(); i += 4) {
    rgba[i] = static_cast<uint8_t>(i / 4);
    rgba[i + 1] = 90;
    rgba[i + 2] = static_cast<uint8_t>(255 - i / 4 % 256);
    rgba[i + 3] = 255;
  }
  return rgba;
}

TEST_F(AtlasExportTest, OneOpaqueImageFillsTheTopLeftOfAPowerOfTwoAtlas) {
  const std::vector<uint8_t> image = Opaque(100, 100);
  AppendKeyImage(0, 100, 100, image, PathIn("key.png"));
  const int drawTarget = GetDrawTarget();
  const std::unique_ptr<AtomicFile> file = ExportAtlas(PathIn("walk.old.tnd").c_str());
  ASSERT_TRUE(file && file->Commit());

  const PngPixels atlas = ReadPngPixels(PathIn("walk.old.png"));
  ASSERT_EQ(atlas.width, 128);
  ASSERT_EQ(atlas.height, 128);
  for (int y = 0; y < 128; ++y) {
    for (int x = 0; x < 128; ++x) {
      const uint8_t* pixel = &atlas.rgba[(y * 128 + x) * 4];
      const std::vector<uint8_t> got(pixel, pixel + 4);
      const std::vector<uint8_t> expected =
          x < 100 && y < 100
              ? std::vector<uint8_t>(&image[(y * 100 + x) * 4], &image[(y * 100 + x) * 4] + 4)
              : std::vector<uint8_t>(4, 0);
      ASSERT_EQ(got, expected) << x << ", " << y;
    }
  }
  EXPECT_EQ(GetDrawTarget(), drawTarget);
}

TEST_F(AtlasExportTest, EveryFileIsStoredOncePremultipliedAtItsEntry) {
  // Two files, one shown in both layers; each has transparent borders and partly
  // transparent pixels.
  std::mt19937 random(5);
  std::uniform_int_distribution<int> value(0, 255);
  const struct {
    const char* name;
    int width, height;
  } files[] = {{"a.png", 30, 20}, {"b.png", 30, 20}};
  std::vector<std::vector<uint8_t>> pixels;
  for (const auto& file : files) {
    std::vector<uint8_t> rgba(static_cast<size_t>(file.width) * file.height * 4, 0);
    for (int y = 3; y < file.height - 2; ++y) {
      for (int x = 4; x < file.width - 5; ++x) {
        for (int k = 0; k < 4; ++k) {
          rgba[(y * file.width + x) * 4 + k] = static_cast<uint8_t>(value(random));
        }
      }
    }
    pixels.push_back(rgba);
  }
  AppendKeyImage(0, 30, 20, pixels[0], PathIn("a.png"));
  AppendKeyImage(0, 30, 20, pixels[1], PathIn("b.png"));
  AppendKeyImage(1, 30, 20, pixels[0], PathIn("a.png"));
  const std::unique_ptr<AtomicFile> file = ExportAtlas(PathIn("out.tnd").c_str());
  ASSERT_TRUE(file && file->Commit());

  ASSERT_EQ(atlasEntryCount, 2);
  const PngPixels atlas = ReadPngPixels(PathIn("out.png"));
  ASSERT_GT(atlas.width, 0);
  std::vector<uint8_t> expected(atlas.rgba.size(), 0);
  for (int e = 0; e < atlasEntryCount; ++e) {
    const AtlasEntry& entry = *atlasEntries[e];
    const std::vector<uint8_t>& file =
        std::string(entry.path.data()) == PathIn("a.png") ? pixels[0] : pixels[1];
    for (int y = 0; y < 20; ++y) {
      for (int x = 0; x < 30; ++x) {
        const uint8_t* in = &file[(y * 30 + x) * 4];
        if (in[3] == 0) {
          continue;  // premultiplied (0, 0, 0, 0): leaves the atlas as it was
        }
        const int ax = x + entry.atlasX - entry.usedLeft;
        const int ay = y + entry.atlasY - entry.usedTop;
        uint8_t* out = &expected[(static_cast<size_t>(ay) * atlas.width + ax) * 4];
        for (int k = 0; k < 3; ++k) {
          out[k] = static_cast<uint8_t>((in[k] * in[3] + 127) / 255);
        }
        out[3] = in[3];
      }
    }
  }
  EXPECT_EQ(atlas.rgba, expected);
}

TEST_F(AtlasExportTest, AnAtlasNameThatWouldBeCutIsNotWritten) {
  AppendKeyImage(0, 4, 4, Opaque(4, 4), PathIn("key.png"));
  std::filesystem::path deep = folder_.path();
  while (deep.string().size() < 400) {
    deep /= std::string(120, 'd');
  }
  std::filesystem::create_directories(deep);
  EXPECT_EQ(ExportAtlas((deep / "walk.tnd").c_str()), nullptr);

  int pngFiles = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder_.path())) {
    pngFiles += entry.path().extension() == ".png";
  }
  EXPECT_EQ(pngFiles, 1);         // the key image alone
  EXPECT_EQ(atlasEntryCount, 1);  // the records still get their atlas positions
}

}  // namespace
