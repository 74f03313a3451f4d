#include "editor/atlas_packing.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tests/core/support/test_png.h"
#include "tests/editor/support/temp_folder.h"

namespace {

struct Size {
  int32_t w;
  int32_t h;
};

struct Position {
  int32_t x;
  int32_t y;
  bool operator==(const Position&) const = default;
};

void PrintTo(const Position& p, std::ostream* os) {
  *os << "(" << p.x << ", " << p.y << ")";
}

class AtlasPackingTest : public ::testing::Test {
 protected:
  void TearDown() override {
    for (auto& layer : layerTable) {
      layer.reset();
    }
  }

  LayerRecord& Layer(int index) {
    if (!layerTable[index]) {
      layerTable[index] = std::make_unique<LayerRecord>();
      layerTable[index]->enabled = 1;
    }
    return *layerTable[index];
  }

  // A key image in the next slot of the layer with its used rectangle already measured.
  KeyImageRecord& AddKeyImage(int layerIndex, const std::string& path, int32_t left, int32_t top,
                              int32_t right, int32_t bottom) {
    LayerRecord& layer = Layer(layerIndex);
    auto keyImage = std::make_unique<KeyImageRecord>();
    std::snprintf(keyImage->path.data(), keyImage->path.size(), "%s", path.c_str());
    keyImage->texture = 100 + layer.keyImageCount;
    keyImage->usedLeft = left;
    keyImage->usedTop = top;
    keyImage->usedRight = right;
    keyImage->usedBottom = bottom;
    layer.keyImages[layer.keyImageCount] = std::move(keyImage);
    return *layer.keyImages[layer.keyImageCount++];
  }

  // One key image per size, each its own file, all in layer 0.
  void AddFiles(const std::vector<Size>& sizes) {
    for (size_t i = 0; i < sizes.size(); ++i) {
      AddKeyImage(0, "file" + std::to_string(i), 0, 0, sizes[i].w, sizes[i].h);
    }
  }

  static std::vector<Position> EntryPositions() {
    std::vector<Position> positions;
    for (int32_t i = 0; i < atlasEntryCount; ++i) {
      positions.push_back({atlasEntries[i]->atlasX, atlasEntries[i]->atlasY});
    }
    return positions;
  }
};

TEST_F(AtlasPackingTest, PlacesEntriesAsTheCandidateSearchDecides) {
  const struct {
    const char* name;
    std::vector<Size> sizes;
    std::vector<Position> positions;
    Size atlas;
  } cases[] = {
      {"four squares",
       {{100, 100}, {100, 100}, {100, 100}, {100, 100}},
       {{0, 0}, {101, 0}, {0, 101}, {101, 101}},
       {256, 256}},
      {"a fifth square",
       {{100, 100}, {100, 100}, {100, 100}, {100, 100}, {100, 100}},
       {{0, 0}, {101, 0}, {0, 101}, {101, 101}, {202, 0}},
       {512, 256}},
      {"equal areas keep their order", {{200, 50}, {50, 200}}, {{0, 0}, {0, 51}}, {256, 256}},
      {"large then small",
       {{300, 300}, {100, 100}, {100, 100}, {100, 100}},
       {{0, 0}, {301, 0}, {0, 301}, {101, 301}},
       {512, 512}},
      {"small first in the document, placed last",
       {{100, 100}, {300, 300}},
       {{0, 0}, {301, 0}},
       {512, 512}},
      {"one image", {{100, 60}}, {{0, 0}}, {128, 64}},
      {"one pixel", {{1, 1}}, {{0, 0}}, {1, 1}},
      {"empty document", {}, {}, {1, 1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    AddFiles(c.sizes);
    int32_t width = -1;
    int32_t height = -1;
    PackAtlas(width, height);
    EXPECT_EQ(EntryPositions(), c.positions);
    EXPECT_EQ(width, c.atlas.w);
    EXPECT_EQ(height, c.atlas.h);
  }
}

TEST_F(AtlasPackingTest, KeyImagePositionFollowsItsEntryAndItsOwnRectangle) {
  // One file in two layers with different used rectangles: one entry over their union, and
  // both key images put the file's pixel (0, 0) at the same atlas pixel.
  KeyImageRecord& small = AddKeyImage(0, "/k/walk.png", 10, 20, 30, 40);
  KeyImageRecord& wide = AddKeyImage(1, "/k/walk.png", 5, 25, 50, 35);
  AddKeyImage(1, "/k/other.png", 0, 0, 70, 70);
  int32_t width = 0;
  int32_t height = 0;
  PackAtlas(width, height);

  ASSERT_EQ(atlasEntryCount, 2);
  const AtlasEntry& other = *atlasEntries[0];
  const AtlasEntry& walk = *atlasEntries[1];
  EXPECT_STREQ(other.path.data(), "/k/other.png");
  EXPECT_STREQ(walk.path.data(), "/k/walk.png");
  EXPECT_EQ(walk.texture, small.texture);  // the first key image of the file in layer order
  EXPECT_EQ(walk.usedLeft, 5);
  EXPECT_EQ(walk.usedTop, 20);
  EXPECT_EQ(walk.usedRight, 50);
  EXPECT_EQ(walk.usedBottom, 40);
  EXPECT_EQ(Position(walk.atlasX, walk.atlasY), Position(0, 71));
  for (const KeyImageRecord* keyImage : {&small, &wide}) {
    EXPECT_EQ(keyImage->atlasX - keyImage->usedLeft, walk.atlasX - walk.usedLeft);
    EXPECT_EQ(keyImage->atlasY - keyImage->usedTop, walk.atlasY - walk.usedTop);
  }
  EXPECT_EQ(width, 128);
  EXPECT_EQ(height, 128);
}

TEST_F(AtlasPackingTest, PathsAreComparedByteForByte) {
  AddKeyImage(0, "/k/Walk.png", 0, 0, 10, 10);
  AddKeyImage(0, "/k/walk.png", 0, 0, 10, 10);
  AddKeyImage(0, "/k//walk.png", 0, 0, 10, 10);
  AddKeyImage(1, "/k/walk.png", 0, 0, 10, 10);
  int32_t width = 0;
  int32_t height = 0;
  PackAtlas(width, height);
  EXPECT_EQ(atlasEntryCount, 3);
}

TEST_F(AtlasPackingTest, EqualAreasKeepTheirOrderInLongLists) {
  // 40 files whose areas alternate between two values: the larger ones come first, and each
  // group keeps the order of the document.
  for (int i = 0; i < 40; ++i) {
    AddKeyImage(0, "file" + std::to_string(i), 0, 0, i % 2 ? 20 : 10, 10);
  }
  int32_t width = 0;
  int32_t height = 0;
  PackAtlas(width, height);
  ASSERT_EQ(atlasEntryCount, 40);
  for (int i = 0; i < 40; ++i) {
    const int file = i < 20 ? 2 * i + 1 : 2 * (i - 20);
    EXPECT_EQ(std::string(atlasEntries[i]->path.data()), "file" + std::to_string(file)) << i;
  }
}

TEST_F(AtlasPackingTest, RepackingReplacesTheEntriesAndLeavesNoKeyImageListBehind) {
  AddFiles({{100, 100}, {50, 50}});
  int32_t width = 0;
  int32_t height = 0;
  PackAtlas(width, height);
  ASSERT_EQ(atlasEntryCount, 2);

  TearDown();
  AddFiles({{30, 30}});
  PackAtlas(width, height);
  EXPECT_EQ(atlasEntryCount, 1);
  EXPECT_EQ(atlasEntries[1], nullptr);
  EXPECT_EQ(width, 32);
  EXPECT_EQ(atlasKeyImages[0], nullptr);
}

struct Rect {
  int32_t left, top, right, bottom;
  bool operator==(const Rect&) const = default;
};

void PrintTo(const Rect& r, std::ostream* os) {
  *os << "(" << r.left << ", " << r.top << ")-(" << r.right << ", " << r.bottom << ")";
}

struct Pair {
  int32_t x0, y0;  // half 0
  int32_t x1, y1;  // half 1
  uint8_t noInformation0 = 0;
  uint8_t noInformation1 = 0;
};

enum class Pixels { Transparent, OpaqueBox, WithoutAlpha, Unreadable };

struct MeasureCase {
  const char* name;
  int32_t width, height;
  Pixels pixels;
  Rect box;                    // the opaque pixels, inclusive, for OpaqueBox
  std::vector<Pair> own;       // pairs of the key image measured
  std::vector<Pair> previous;  // pairs of the key image before it in the layer
  bool alone;                  // a layer of one key image: it is its own predecessor
  Rect expected;
};

void AddPairs(KeyImageRecord& keyImage, const std::vector<Pair>& pairs) {
  for (size_t slot = 0; slot < pairs.size(); ++slot) {
    const Pair& pair = pairs[slot];
    auto first = std::make_unique<ControlPoint>();
    first->present = 1;
    first->x = pair.x0;
    first->y = pair.y0;
    first->noInformation = pair.noInformation0;
    auto second = std::make_unique<ControlPoint>();
    second->present = 1;
    second->x = pair.x1;
    second->y = pair.y1;
    second->noInformation = pair.noInformation1;
    keyImage.points[0][slot] = std::move(first);
    keyImage.points[1][slot] = std::move(second);
  }
}

std::string WriteKeyImageFile(const std::filesystem::path& folder, const MeasureCase& c) {
  const std::string path = (folder / "key.png").string();
  TestPng png;
  png.width = c.width;
  png.height = c.height;
  if (c.pixels == Pixels::Unreadable) {
    return (folder / "missing.png").string();
  }
  if (c.pixels == Pixels::WithoutAlpha) {
    png.colorType = PNG_COLOR_TYPE_RGB;
    png.data.assign(static_cast<size_t>(c.width) * c.height * 3, 90);
  } else {
    png.data.assign(static_cast<size_t>(c.width) * c.height * 4, 0);
    for (int32_t y = 0; y < c.height; ++y) {
      for (int32_t x = 0; x < c.width; ++x) {
        uint8_t* pixel = &png.data[(static_cast<size_t>(y) * c.width + x) * 4];
        pixel[0] = 200;  // colour without alpha must not count
        const bool inBox = c.pixels == Pixels::OpaqueBox && c.box.left <= x && x <= c.box.right &&
                           c.box.top <= y && y <= c.box.bottom;
        pixel[3] = inBox ? 255 : 0;
      }
    }
  }
  EXPECT_TRUE(WriteTestPng(path, png));
  return path;
}

TEST_F(AtlasPackingTest, UsedRectangleCoversVisiblePixelsAndInformedPointsWithAMargin) {
  const MeasureCase cases[] = {
      {"nothing visible", 5, 5, Pixels::Transparent, {}, {}, {}, false, {0, 0, 2, 2}},
      {"nothing visible, one pixel wide",
       1,
       5,
       Pixels::Transparent,
       {},
       {},
       {},
       false,
       {0, 0, 1, 2}},
      {"nothing visible, one pixel high",
       5,
       1,
       Pixels::Transparent,
       {},
       {},
       {},
       false,
       {0, 0, 2, 1}},
      {"fully opaque",
       100,
       100,
       Pixels::OpaqueBox,
       {0, 0, 99, 99},
       {},
       {},
       false,
       {0, 0, 100, 100}},
      {"a span inside", 40, 40, Pixels::OpaqueBox, {10, 5, 20, 7}, {}, {}, false, {9, 4, 21, 8}},
      {"an uninformed point",
       40,
       40,
       Pixels::OpaqueBox,
       {10, 5, 20, 7},
       {{35, 35, 1, 1, 1}},
       {},
       false,
       {9, 4, 21, 8}},
      {"a point on the right edge",
       40,
       40,
       Pixels::Transparent,
       {},
       {{40, 10, 1, 1}},
       {},
       false,
       {39, 9, 40, 11}},
      {"the previous key image's half 1",
       40,
       40,
       Pixels::Transparent,
       {},
       {},
       {{1, 1, 3, 30}},
       false,
       {2, 29, 4, 31}},
      {"own half 1 and previous half 0",
       40,
       40,
       Pixels::Transparent,
       {},
       {{1, 1, 30, 30, 1, 0}},
       {{30, 30, 35, 35, 0, 1}},
       false,
       {0, 0, 2, 2}},
      {"alone, both halves are in this image",
       40,
       40,
       Pixels::Transparent,
       {},
       {{5, 5, 30, 30}},
       {},
       true,
       {4, 4, 31, 31}},
      {"a file without alpha", 6, 4, Pixels::WithoutAlpha, {}, {}, {}, false, {0, 0, 6, 4}},
      {"a file that cannot be read",
       6,
       4,
       Pixels::Unreadable,
       {},
       {{2, 2, 0, 0}},
       {},
       false,
       {0, 0, 6, 4}},
  };
  const TempFolder folder;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    const std::string path = WriteKeyImageFile(folder.path(), c);
    KeyImageRecord& keyImage = AddKeyImage(0, path, -7, -7, -7, -7);
    keyImage.width = c.width;
    keyImage.height = c.height;
    AddPairs(keyImage, c.own);
    if (!c.alone) {
      AddPairs(AddKeyImage(0, path, 0, 0, 0, 0), c.previous);
    }
    MeasureUsedRect(keyImage, *layerTable[0], 0);
    EXPECT_EQ(Rect(keyImage.usedLeft, keyImage.usedTop, keyImage.usedRight, keyImage.usedBottom),
              c.expected);
  }
}

TEST_F(AtlasPackingTest, MeasuringAllKeyImagesGivesWhatMeasuringEachGives) {
  // Files shared between layers, one shown at two sizes (the file changed between the drops),
  // one that cannot be read, and pairs that reach beyond the pixels.
  const TempFolder folder;
  std::vector<std::string> paths;
  for (const Rect box : {Rect{3, 4, 20, 9}, Rect{0, 0, 5, 5}, Rect{10, 12, 29, 19}}) {
    const MeasureCase file{"", 30, 20, Pixels::OpaqueBox, box, {}, {}, false, {}};
    paths.push_back(WriteKeyImageFile(folder.path(), file));
    const std::string named =
        (folder.path() / ("key" + std::to_string(paths.size()) + ".png")).string();
    std::filesystem::rename(paths.back(), named);
    paths.back() = named;
  }
  paths.push_back((folder.path() / "missing.png").string());
  struct Shown {
    int layer;
    size_t file;
    int32_t width, height;
    std::vector<Pair> pairs;
  };
  const Shown shown[] = {{0, 0, 30, 20, {{25, 2, 1, 1}}},
                         {0, 1, 30, 20, {}},
                         {0, 3, 30, 20, {{4, 4, 5, 5}}},
                         {1, 0, 12, 8, {}},
                         {1, 2, 30, 20, {{1, 18, 2, 2}}},
                         {1, 0, 30, 20, {}},
                         {2, 2, 30, 20, {}}};
  for (const Shown& s : shown) {
    KeyImageRecord& keyImage = AddKeyImage(s.layer, paths[s.file], -7, -7, -7, -7);
    keyImage.width = s.width;
    keyImage.height = s.height;
    AddPairs(keyImage, s.pairs);
  }

  MeasureAllUsedRects();
  std::vector<Rect> together;
  std::vector<Rect> oneByOne;
  for (int layer = 0; layer < 3; ++layer) {
    for (int32_t slot = 0; slot < layerTable[layer]->keyImageCount; ++slot) {
      KeyImageRecord& k = *layerTable[layer]->keyImages[slot];
      together.push_back(Rect{k.usedLeft, k.usedTop, k.usedRight, k.usedBottom});
      MeasureUsedRect(k, *layerTable[layer], slot);
      oneByOne.push_back(Rect{k.usedLeft, k.usedTop, k.usedRight, k.usedBottom});
    }
  }
  EXPECT_EQ(together, oneByOne);
  EXPECT_EQ(together[3], (Rect{2, 3, 12, 8}));  // the smaller size cuts the file's pixels
}

TEST(AtlasPlacementCost, CountsTenthsExactly) {
  const struct {
    AtlasRect candidate;
    int32_t width;
    int32_t height;
    int64_t tenfold;
  } cases[] = {
      {{101, 0, 100, 100}, 100, 100, 18651},
      {{0, 101, 100, 100}, 100, 100, 18651},  // a tie with the one above
      {{0, 101, 100, 100}, 201, 100, 22491},
      {{101, 101, 100, 100}, 201, 100, 23602},
      {{202, 0, 100, 100}, 201, 100, 29462},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(PlacementCost(c.candidate, c.width, c.height), c.tenfold)
        << c.candidate.x << ", " << c.candidate.y;
  }
}

TEST(AtlasPowerOfTwo, RoundsUpWithOneAsTheSmallest) {
  const int64_t cases[][2] = {{-5, 1}, {0, 1}, {1, 1}, {2, 2}, {3, 4}, {64, 64}, {65, 128}};
  for (const auto& c : cases) {
    EXPECT_EQ(AtlasPowerOfTwo(c[0]), c[1]) << c[0];
  }
}

TEST(AtlasRectsOverlap, ClosedExtentsThatShareAnyPointOverlap) {
  const AtlasRect f{10, 10, 5, 5};  // covers [10, 15] x [10, 15]
  const struct {
    const char* name;
    AtlasRect e;
    bool overlaps;
  } cases[] = {
      {"left neighbour touching", {0, 10, 10, 5}, true},
      {"left neighbour one pixel apart", {0, 10, 9, 5}, false},
      {"right neighbour touching", {15, 12, 3, 3}, true},
      {"right neighbour one pixel apart", {16, 10, 3, 3}, false},
      {"below, one pixel apart", {10, 16, 5, 5}, false},
      {"corners touching", {15, 15, 4, 4}, true},
      {"inside", {11, 11, 1, 1}, true},
      {"around", {0, 0, 40, 40}, true},
      {"crossing without a corner inside", {8, 12, 20, 1}, true},
      {"diagonal, apart", {16, 16, 2, 2}, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(RectsOverlap(c.e, f), c.overlaps) << c.name;
    EXPECT_EQ(RectsOverlap(f, c.e), c.overlaps) << c.name;
  }
}

}  // namespace
