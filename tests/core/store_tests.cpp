#include "core/store.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <vector>

#include "core/record_bytes.h"
#include "kit/kit.h"
#include "tests/core/support/document_fixtures.h"

namespace {

using ::testing::ElementsAre;

std::array<uint8_t, kLayerRecordBytes> EmptyLayerBytes() {
  std::array<uint8_t, kLayerRecordBytes> bytes{};
  bytes[0] = 1;
  return bytes;
}

std::array<uint8_t, kLayerRecordBytes> BytesOf(const LayerRecord& layer) {
  std::array<uint8_t, kLayerRecordBytes> bytes;
  EncodeLayerRecord(layer, bytes);
  return bytes;
}

bool TextureExists(int texture) {
  int width = 0;
  int height = 0;
  return GetImageSize(texture, &width, &height) == 0;
}

class StoreTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetDocument(); }
  void TearDown() override { ResetDocument(); }
};

TEST_F(StoreTest, AddLayerTakesTheLowestEmptySlotUntilTheTableIsFull) {
  for (int i = 0; i < 3; ++i) {
    ASSERT_EQ(AddLayer(), i);
  }
  EXPECT_EQ(AddLayer(), 3);
  EXPECT_EQ(BytesOf(*layerTable[3]), EmptyLayerBytes());

  ReleaseLayer(1, 0);
  EXPECT_EQ(AddLayer(), 1);

  while (AddLayer() != -1) {
  }
  EXPECT_TRUE(std::all_of(layerTable.begin(), layerTable.end(),
                          [](const auto& layer) { return layer != nullptr; }));
  const LayerRecord* last = layerTable[kMaxLayers - 1].get();
  EXPECT_EQ(AddLayer(), -1);
  EXPECT_EQ(layerTable[kMaxLayers - 1].get(), last);
}

TEST_F(StoreTest, ReleasingWithKeepEmptiesTheLayerAndFreesItsTextures) {
  AddLayer();
  LayerRecord& layer = *layerTable[0];
  std::vector<int> textures;
  for (int j = 0; j < 3; ++j) {
    KeyImageRecord& keyImage = AppendKeyImage(layer, 64, 32);
    SetPair(keyImage, {0, 10, 10, 12, 12});
    textures.push_back(keyImage.texture);
  }
  layer.width = 64;
  layer.height = 32;
  layer.maxPointCount = 1;
  layer.maxTriangleCount = 4;
  const LayerRecord* record = &layer;

  ReleaseLayer(0, 1);
  ASSERT_EQ(layerTable[0].get(), record);
  EXPECT_EQ(BytesOf(*layerTable[0]), EmptyLayerBytes());
  for (int texture : textures) {
    EXPECT_FALSE(TextureExists(texture));
  }
}

TEST_F(StoreTest, ReleasingWithoutKeepEmptiesTheSlot) {
  AddLayer();
  AddLayer();
  const int texture = AppendKeyImage(*layerTable[1], 8, 8).texture;
  ReleaseLayer(1, 0);
  EXPECT_EQ(layerTable[1], nullptr);
  EXPECT_FALSE(TextureExists(texture));
  // Empty slots and indices outside the table are ignored.
  ReleaseLayer(1, 0);
  ReleaseLayer(-1, 1);
  ReleaseLayer(kMaxLayers, 1);
  EXPECT_NE(layerTable[0], nullptr);
}

TEST_F(StoreTest, ClearDocumentKeepsOnlyAnEmptyLayerZero) {
  std::vector<int> textures;
  for (int i = 0; i < 3; ++i) {
    AddLayer();
    textures.push_back(AppendKeyImage(*layerTable[i], 16, 16).texture);
  }
  ClearDocument();
  ASSERT_NE(layerTable[0], nullptr);
  EXPECT_EQ(BytesOf(*layerTable[0]), EmptyLayerBytes());
  EXPECT_EQ(layerTable[1], nullptr);
  EXPECT_EQ(layerTable[2], nullptr);
  for (int texture : textures) {
    EXPECT_FALSE(TextureExists(texture));
  }
}

TEST_F(StoreTest, PreparingForWritingMovesPairsDownAndRebuildsTheMeshes) {
  AddLayer();
  LayerRecord& layer = *layerTable[0];
  KeyImageRecord& keyImage = AppendKeyImage(layer, 100, 100);
  SetPair(keyImage, {.slot = 5, .x0 = 70, .y0 = 60, .x1 = 71, .y1 = 61, .noInformation1 = 1});
  SetPair(keyImage, {2, 30, 40, 31, 41});
  const ControlPoint* first0 = keyImage.points[0][2].get();
  const ControlPoint* second1 = keyImage.points[1][5].get();

  PrepareLayerForWriting(layer);

  for (int half = 0; half < 2; ++half) {
    for (int j = 2; j < kMaxPoints; ++j) {
      EXPECT_EQ(keyImage.points[half][j], nullptr) << half << " " << j;
    }
  }
  EXPECT_EQ(keyImage.points[0][0].get(), first0);
  EXPECT_EQ(keyImage.points[1][1].get(), second1);
  EXPECT_EQ(keyImage.points[1][0]->x, 31);
  EXPECT_EQ(keyImage.points[0][1]->x, 70);
  // Half 0's mesh holds both points at their new slots; half 1's only the informed one.
  std::vector<int32_t> half0Ids;
  for (const auto& ids : TriangleIds(keyImage, 0)) {
    half0Ids.insert(half0Ids.end(), ids.begin(), ids.end());
  }
  EXPECT_THAT(half0Ids, ::testing::IsSupersetOf({0, 1}));
  EXPECT_THAT(half0Ids, ::testing::Each(::testing::Lt(2)));
  EXPECT_EQ(PresentTriangles(keyImage, 0), 6);
  EXPECT_EQ(PresentTriangles(keyImage, 1), 4);
  EXPECT_EQ(layer.maxPointCount, 2);
  EXPECT_EQ(layer.maxTriangleCount, 6);
}

TEST_F(StoreTest, MaximaCountPresentSlotsOverAllKeyImagesAndHalves) {
  AddLayer();
  LayerRecord& layer = *layerTable[0];
  KeyImageRecord& three = AppendKeyImage(layer, 1000, 1000);
  KeyImageRecord& seven = AppendKeyImage(layer, 1000, 1000);
  for (int j = 0; j < 3; ++j) {
    SetPair(three, {10 * j, 100 + 100 * j, 200, 100 + 100 * j, 200});
  }
  for (int j = 0; j < 7; ++j) {
    SetPair(seven, {290 - j, 100 + 100 * j, 500 + 10 * j, 100 + 100 * j, 500});
  }
  // Counts, not the highest slot: slots 20 and 290 are taken before compaction.
  UpdateLayerMaxCounts(layer);
  EXPECT_EQ(layer.maxPointCount, 7);
  EXPECT_EQ(layer.maxTriangleCount, 2);  // meshes are still the start triangles

  KeyImageRecord& one = AppendKeyImage(layer, 100, 100);
  SetPair(one, {0, 50, 50, 50, 50});
  for (auto& keyImage : {&three, &seven}) {
    for (auto& half : keyImage->points) {
      for (auto& point : half) {
        point.reset();
      }
    }
  }
  PrepareLayerForWriting(layer);
  EXPECT_EQ(layer.maxPointCount, 1);
  EXPECT_EQ(layer.maxTriangleCount, 4);
}

TEST_F(StoreTest, ClearingPointsRebuildsTheMeshesOnlyWhenAsked) {
  AddLayer();
  AddLayer();
  KeyImageRecord& kept = AppendKeyImage(*layerTable[0], 100, 100);
  KeyImageRecord& rebuilt = AppendKeyImage(*layerTable[1], 100, 100);
  for (KeyImageRecord* keyImage : {&kept, &rebuilt}) {
    SetPair(*keyImage, {0, 50, 50, 50, 50});
    keyImage->hasPoints = 1;
    PrepareLayerForWriting(*layerTable[keyImage == &kept ? 0 : 1]);
  }

  ClearKeyImagePoints(0, 0, 0);
  EXPECT_EQ(kept.hasPoints, 0);
  EXPECT_EQ(kept.points[0][0], nullptr);
  EXPECT_EQ(kept.points[1][0], nullptr);
  EXPECT_EQ(PresentTriangles(kept, 0), 4);  // stale until the next build

  ClearLayerPoints(1, 1);
  EXPECT_EQ(rebuilt.hasPoints, 0);
  EXPECT_THAT(TriangleIds(rebuilt, 1),
              ElementsAre(std::array<int32_t, 3>{-1, -2, -3}, std::array<int32_t, 3>{-3, -2, -4}));

  ClearAllPoints();
  EXPECT_EQ(PresentTriangles(kept, 0), 2);
  EXPECT_EQ(PresentTriangles(kept, 1), 2);

  // Absent layers and key images are ignored.
  ClearKeyImagePoints(0, 5, 1);
  ClearKeyImagePoints(7, 0, 1);
  ClearKeyImagePoints(-1, -1, 1);
}

TEST_F(StoreTest, HasPointsFollowsThePointSlots) {
  auto keyImage = std::make_unique<KeyImageRecord>();
  keyImage->hasPoints = 1;
  UpdateHasPointsFlag(*keyImage);
  EXPECT_EQ(keyImage->hasPoints, 0);
  SetPair(*keyImage, {299, 1, 1, 1, 1});
  keyImage->points[0][299].reset();  // a half scanned after half 0 still counts
  UpdateHasPointsFlag(*keyImage);
  EXPECT_EQ(keyImage->hasPoints, 1);
}

TEST_F(StoreTest, AKeyImageThatCannotBeLoadedHasNoTextureAndAFlatMesh) {
  AddLayer();
  auto keyImage = std::make_unique<KeyImageRecord>();
  const std::string missing =
      (std::filesystem::path(TWEENARY_TEST_BINARY_DIR) / "no such key image.png").string();
  std::copy(missing.begin(), missing.end(), keyImage->path.begin());
  keyImage->texture = 5;  // whatever a file held
  SetPair(*keyImage, {0, 10, 10, 10, 10});

  EXPECT_EQ(LoadKeyImage(*keyImage), 0);
  EXPECT_EQ(keyImage->texture, kInvalidImage);
  EXPECT_EQ(keyImage->width, 0);
  EXPECT_EQ(keyImage->height, 0);
  EXPECT_EQ(keyImage->textureWidth, 1);
  EXPECT_EQ(keyImage->textureHeight, 1);
  for (int half = 0; half < 2; ++half) {
    EXPECT_EQ(PresentTriangles(*keyImage, half), 2);
    EXPECT_EQ(keyImage->drawOrder[half][0], 0);
    EXPECT_EQ(keyImage->drawOrder[half][1], 1);
  }
}

}  // namespace
