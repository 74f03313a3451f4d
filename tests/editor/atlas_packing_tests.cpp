#include "editor/atlas_packing.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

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

TEST(AtlasSegmentsCross, CountsTouchingAndCollinearSegments) {
  const struct {
    const char* name;
    AtlasPoint a0, a1, b0, b1;
    bool crosses;
  } cases[] = {
      {"crossing", {0, 5}, {10, 5}, {5, 0}, {5, 10}, true},
      {"end on the other segment", {0, 5}, {10, 5}, {10, 0}, {10, 10}, true},
      {"shared end point", {0, 0}, {10, 0}, {10, 0}, {10, 10}, true},
      {"short of the other line", {0, 5}, {9, 5}, {10, 0}, {10, 10}, false},
      {"beyond the other segment's end", {0, 11}, {20, 11}, {10, 0}, {10, 10}, false},
      {"parallel", {0, 0}, {10, 0}, {0, 1}, {10, 1}, false},
      {"collinear apart", {0, 0}, {1, 0}, {5, 0}, {6, 0}, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SegmentsCross(c.a0, c.a1, c.b0, c.b1), c.crosses) << c.name;
  }
}

TEST(AtlasRectsOverlap, MatchesTheClosedExtentTest) {
  // Small coordinates so that touching edges, shared corners, containment and crossings all
  // occur often.
  std::mt19937 random(7);
  std::uniform_int_distribution<int32_t> position(0, 12);
  std::uniform_int_distribution<int32_t> size(1, 6);
  for (int i = 0; i < 20000; ++i) {
    const AtlasRect e{position(random), position(random), size(random), size(random)};
    const AtlasRect f{position(random), position(random), size(random), size(random)};
    const bool expected =
        e.x <= f.x + f.w && f.x <= e.x + e.w && e.y <= f.y + f.h && f.y <= e.y + e.h;
    ASSERT_EQ(RectsOverlap(e, f), expected)
        << e.x << "," << e.y << " " << e.w << "x" << e.h << " / " << f.x << "," << f.y << " " << f.w
        << "x" << f.h;
  }
}

}  // namespace
