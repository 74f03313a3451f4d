// Playback files and their atlases read from disk: only regular files are read, and a data
// file is only shown with an atlas that holds every key image's rectangle.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "tests/core/support/test_png.h"
#include "tests/kit/support/fed_fifo.h"
#include "tests/viewer/support/playback_fixture.h"
#include "viewer/playback_document.h"

namespace {

// One layer of 64 x 36 whose one key image fills it, at (atlasX, atlasY) in the atlas.
std::vector<uint8_t> OneKeyImageFile(int32_t atlasX = 0, int32_t atlasY = 0) {
  auto layer = MakeTestLayer(64, 36);
  AddTestKeyImage(*layer, {0, 0, 64, 36}, atlasX, atlasY);
  UpdateTestMaxima(*layer);
  return PlaybackBytes({layer.get()});
}

// An opaque grey atlas of side x side pixels written at path.
void WriteAtlas(const std::string& path, int side) {
  TestPng atlas;
  atlas.width = side;
  atlas.height = side;
  atlas.data.assign(static_cast<std::size_t>(side) * side * 4, 128);
  ASSERT_TRUE(WriteTestPng(path, atlas));
}

std::vector<uint8_t> FileBytes(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// A FIFO in the data file's place, or the atlas's, is no file to read: the viewer neither
// waits for a writer nor takes what one sends. A FIFO data file is unreadable; a FIFO atlas
// is a missing one.
TEST(PlaybackFile, ReadsNeitherDataNorAtlasFromAFifo) {
  TempFolder folder;
  const std::string data = folder.file("walk.tnd");
  const std::string atlas = folder.file("walk.png");
  const std::vector<uint8_t> dataBytes = OneKeyImageFile();
  WriteAtlas(folder.file("atlas-bytes.png"), 64);
  const std::vector<uint8_t> atlasBytes = FileBytes(folder.file("atlas-bytes.png"));
  // Each FIFO is fed a whole readable file, should the reader open it.
  const auto read = [&data] { return ReadPlaybackFile(data.c_str()); };

  {
    SCOPED_TRACE("data file");
    ASSERT_EQ(mkfifo(data.c_str(), 0600), 0);
    WriteAtlas(atlas, 64);
    EXPECT_FALSE(ReadBesideFedFifo(data, dataBytes, read));
    ASSERT_EQ(unlink(data.c_str()), 0);
    ASSERT_EQ(unlink(atlas.c_str()), 0);
  }
  {
    SCOPED_TRACE("atlas");
    ASSERT_TRUE(WriteFileBytes(data, dataBytes));
    ASSERT_EQ(mkfifo(atlas.c_str(), 0600), 0);
    const auto document = ReadBesideFedFifo(atlas, atlasBytes, read);
    ASSERT_NE(document, nullptr);
    EXPECT_EQ(document->atlasImage, -1);
  }
}

// A key image is read only with an atlas that holds its whole rectangle, edges included: a
// data file beside an atlas written for another (a save cut off between its two renames)
// counts as unreadable. Without an atlas there is nothing to check against.
TEST(PlaybackFile, RefusesAKeyImageWhoseRectangleLeavesTheAtlas) {
  constexpr int32_t kFar = std::numeric_limits<int32_t>::max() - 10;
  const struct {
    const char* name;
    int atlasSide;  // 0: no atlas
    int32_t atlasX;
    int32_t atlasY;
    bool readable;
  } cases[] = {
      {"at the top-left corner", 64, 0, 0, true},
      {"touching the bottom edge", 64, 0, 28, true},
      {"one pixel past the right edge", 64, 1, 0, false},
      {"one pixel past the bottom edge", 64, 0, 29, false},
      {"left of the atlas", 64, -1, 0, false},
      {"above the atlas", 64, 0, -1, false},
      {"past the end of the numbers", 64, kFar, kFar, false},
      {"in a larger atlas", 128, 64, 92, true},
      {"beside a smaller atlas", 32, 0, 0, false},
      {"with no atlas", 0, 1, 0, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    ASSERT_TRUE(WriteFileBytes(folder.file("walk.tnd"), OneKeyImageFile(c.atlasX, c.atlasY)));
    if (c.atlasSide > 0) {
      WriteAtlas(folder.file("walk.png"), c.atlasSide);
    }
    const auto document = ReadPlaybackFile(folder.file("walk.tnd").c_str());
    EXPECT_EQ(document != nullptr, c.readable);
    if (document) {
      EXPECT_EQ(document->atlasImage >= 0, c.atlasSide > 0);
    }
  }
}

// Every layer's key images are checked, not only the drawn layer 0's.
TEST(PlaybackFile, RefusesARectangleOutsideTheAtlasInAnyLayer) {
  TempFolder folder;
  auto layer0 = MakeTestLayer(64, 36);
  AddTestKeyImage(*layer0, {0, 0, 64, 36}, 0, 0);
  UpdateTestMaxima(*layer0);
  auto layer1 = MakeTestLayer(64, 36);
  AddTestKeyImage(*layer1, {0, 0, 4, 4}, 0, 0);
  AddTestKeyImage(*layer1, {0, 0, 4, 4}, 0, 61);
  UpdateTestMaxima(*layer1);
  WriteAtlas(folder.file("walk.png"), 64);
  ASSERT_TRUE(WriteFileBytes(folder.file("walk.tnd"), PlaybackBytes({layer0.get(), layer1.get()})));
  EXPECT_FALSE(ReadPlaybackFile(folder.file("walk.tnd").c_str()));
}

}  // namespace
