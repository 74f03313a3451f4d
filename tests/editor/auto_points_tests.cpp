#include "editor/auto_points.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/control_point_matching.h"
#include "core/current_selection.h"
#include "core/feature_detection.h"
#include "core/record_bytes.h"
#include "core/records.h"
#include "core/rgba_rows.h"
#include "editor/dialog_seam.h"
#include "editor/generation_flags.h"
#include "tests/core/support/test_png.h"
#include "tests/core/support/test_scenes.h"

namespace {

constexpr int32_t kWidth = 240;
constexpr int32_t kHeight = 180;

std::vector<uint8_t> Bytes(const ControlPoint* point) {
  std::vector<uint8_t> bytes(kControlPointBytes + 1, 0);
  if (point) {
    bytes[0] = 1;
    EncodeControlPoint(
        *point, std::span<uint8_t, kControlPointBytes>(bytes.data() + 1, kControlPointBytes));
  }
  return bytes;
}

std::vector<uint8_t> Bytes(const KeyImageRecord& keyImage) {
  std::vector<uint8_t> all;
  for (const auto& half : keyImage.points) {
    for (const auto& slot : half) {
      const std::vector<uint8_t> one = Bytes(slot.get());
      all.insert(all.end(), one.begin(), one.end());
    }
  }
  return all;
}

int32_t PresentPairs(const KeyImageRecord& keyImage) {
  int32_t count = 0;
  for (int32_t s = 0; s < kMaxPoints; ++s) {
    EXPECT_EQ(keyImage.points[0][s] == nullptr, keyImage.points[1][s] == nullptr) << s;
    count += keyImage.points[0][s] ? 1 : 0;
  }
  return count;
}

class AutoPointsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = std::filesystem::path(TWEENARY_TEST_BINARY_DIR) / "auto_points_tests" /
              ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_);
    for (auto& layer : layerTable) {
      layer.reset();
    }
    currentLayer = 0;
    currentKeyImage = 0;
    generationDone = 0;
    generationCancelled = 0;
    onlyImagesWithoutPoints = 0;
    DialogHooks hooks;
    hooks.messageBox = [this](std::string_view text, MessageBoxStyle style) {
      messages_.emplace_back(text);
      styles_.push_back(style);
    };
    InstallDialogHooks(std::move(hooks));
  }

  void TearDown() override { InstallDialogHooks({}); }

  // Writes the picture as a PNG file named after `name` and returns its path.
  std::string Picture(const std::string& name, const RgbaRows& rows) {
    const std::string path = (folder_ / (name + ".png")).string();
    EXPECT_TRUE(WriteRgbaRowsAsPng(path, rows));
    return path;
  }

  // Appends a key image showing the file at `path` to the layer, making the layer if needed.
  KeyImageRecord& AddKeyImage(int32_t layerIndex, const std::string& path, int32_t width = kWidth,
                              int32_t height = kHeight) {
    auto& layer = layerTable[layerIndex];
    if (!layer) {
      layer = std::make_unique<LayerRecord>();
      layer->enabled = 1;
    }
    layer->width = width;
    layer->height = height;
    auto keyImage = std::make_unique<KeyImageRecord>();
    std::strncpy(keyImage->path.data(), path.c_str(), keyImage->path.size() - 1);
    keyImage->width = width;
    keyImage->height = height;
    auto& slot = layer->keyImages[layer->keyImageCount++];
    slot = std::move(keyImage);
    return *slot;
  }

  // Gives the key image one pair of an earlier run, in slot 5.
  static void GiveOldPair(KeyImageRecord& keyImage) {
    keyImage.points[0][5] = std::make_unique<ControlPoint>(ControlPoint{1, 7, 7});
    keyImage.points[1][5] = std::make_unique<ControlPoint>(ControlPoint{1, 8, 8});
    keyImage.hasPoints = 1;
  }

  static bool HasOnlyOldPair(const KeyImageRecord& keyImage) {
    return keyImage.hasPoints == 1 && keyImage.points[0][5] && keyImage.points[0][5]->x == 7 &&
           keyImage.points[1][5] && keyImage.points[1][5]->x == 8 && PresentPairs(keyImage) == 1;
  }

  void ExpectEndedCleanly() {
    EXPECT_EQ(generationDone.load(), 1);
    EXPECT_EQ(onlyImagesWithoutPoints.load(), 0);
  }

  std::filesystem::path folder_;
  std::vector<std::string> messages_;
  std::vector<MessageBoxStyle> styles_;
};

RgbaRows Scene(uint32_t seed, int32_t shiftX = 0, int32_t shiftY = 0) {
  return MakeScene({.width = kWidth,
                    .height = kHeight,
                    .seed = seed,
                    .shapes = 10,
                    .shiftX = shiftX,
                    .shiftY = shiftY});
}

RgbaRows Flat() {
  return MakeScene({.width = kWidth, .height = kHeight, .shapes = 0});
}

// What a key image holds after a run, built from the pair layout: this image's feature points
// with their matches in the next image, then the next image's feature points with their
// matches in this image, each partner a fresh record with only the matcher's fields; then
// pruned.
KeyImageRecord ExpectedPairs(const RgbaRows& here, const RgbaRows& there, int32_t layerWidth,
                             int32_t layerHeight) {
  std::atomic<int32_t> stop{0};
  std::atomic<int32_t> cancelled{0};
  PointSlots herePoints;
  PointSlots therePoints;
  const int32_t c1 = DetectFeaturePoints(here, kWidth, kHeight, herePoints);
  const int32_t c2 = DetectFeaturePoints(there, kWidth, kHeight, therePoints);
  MatchResults inHere{};
  MatchResults inThere{};
  MatchFeaturePoints(inHere, therePoints, c2, here, there, kWidth, kHeight, stop, cancelled);
  MatchFeaturePoints(inThere, herePoints, c1, there, here, kWidth, kHeight, stop, cancelled);
  const auto partner = [](const ControlPoint& p) {
    auto record = std::make_unique<ControlPoint>();
    record->present = p.present;
    record->x = p.x;
    record->y = p.y;
    record->direction = p.direction;
    record->distance = p.distance;
    return record;
  };
  KeyImageRecord expected;
  for (int32_t s = 0; s < c1; ++s) {
    expected.points[0][s] = std::move(herePoints[s]);
    expected.points[1][s] = partner(inThere[s]);
  }
  for (int32_t s = 0; s < c2; ++s) {
    expected.points[0][c1 + s] = partner(inHere[s]);
    expected.points[1][c1 + s] = partner(*therePoints[s]);
  }
  PruneDuplicatePairs(layerWidth, layerHeight, expected);
  return expected;
}

TEST_F(AutoPointsTest, PairsEachKeyImageWithTheNextAndTheLastWithTheFirst) {
  const RgbaRows first = Scene(3);
  const RgbaRows second = Scene(3, 6, -3);
  AddKeyImage(0, Picture("first", first));
  AddKeyImage(0, Picture("second", second));
  generationScope = ScopeLayer;

  AutoPointsThread();

  ExpectEndedCleanly();
  EXPECT_EQ(generationCancelled.load(), 0);
  EXPECT_TRUE(messages_.empty());
  const LayerRecord& layer = *layerTable[0];
  EXPECT_EQ(Bytes(*layer.keyImages[0]), Bytes(ExpectedPairs(first, second, kWidth, kHeight)));
  EXPECT_EQ(Bytes(*layer.keyImages[1]), Bytes(ExpectedPairs(second, first, kWidth, kHeight)));
  for (const auto& keyImage : {layer.keyImages[0].get(), layer.keyImages[1].get()}) {
    EXPECT_EQ(keyImage->hasPoints, 1);
    EXPECT_GT(PresentPairs(*keyImage), 10);
    // Both meshes are built over the new points: more than the two start triangles.
    for (int half = 0; half < 2; ++half) {
      EXPECT_TRUE(keyImage->triangles[half][2]) << half;
    }
  }
}

TEST_F(AutoPointsTest, SkippedKeyImagesAndSeveralLayersGiveTheOneByOneResult) {
  // Layer 0: the second key image is skipped, the last pairs with the first again. Layer 1: a
  // single key image. Layer 2: every key image is skipped, so its files (which do not exist)
  // are never loaded.
  const RgbaRows scenes[] = {Scene(11), Scene(12, 4, 2), Scene(13), Scene(14, -3, 5), Scene(15)};
  std::vector<std::string> paths;
  for (int i = 0; i < 5; ++i) {
    paths.push_back(Picture("scene" + std::to_string(i), scenes[i]));
  }
  for (int i = 0; i < 4; ++i) {
    AddKeyImage(0, paths[i]);
  }
  GiveOldPair(*layerTable[0]->keyImages[1]);
  AddKeyImage(1, paths[4]);
  GiveOldPair(AddKeyImage(2, (folder_ / "missing0.png").string()));
  GiveOldPair(AddKeyImage(2, (folder_ / "missing1.png").string()));
  generationScope = ScopeAllLayers;
  onlyImagesWithoutPoints = 1;

  AutoPointsThread();

  ExpectEndedCleanly();
  EXPECT_TRUE(messages_.empty());
  const LayerRecord& layer = *layerTable[0];
  EXPECT_EQ(Bytes(*layer.keyImages[0]),
            Bytes(ExpectedPairs(scenes[0], scenes[1], kWidth, kHeight)));
  EXPECT_TRUE(HasOnlyOldPair(*layer.keyImages[1]));
  EXPECT_EQ(Bytes(*layer.keyImages[2]),
            Bytes(ExpectedPairs(scenes[2], scenes[3], kWidth, kHeight)));
  EXPECT_EQ(Bytes(*layer.keyImages[3]),
            Bytes(ExpectedPairs(scenes[3], scenes[0], kWidth, kHeight)));
  EXPECT_EQ(Bytes(*layerTable[1]->keyImages[0]),
            Bytes(ExpectedPairs(scenes[4], scenes[4], kWidth, kHeight)));
  EXPECT_TRUE(HasOnlyOldPair(*layerTable[2]->keyImages[0]));
  EXPECT_TRUE(HasOnlyOldPair(*layerTable[2]->keyImages[1]));
}

TEST_F(AutoPointsTest, ASingleKeyImagePairsWithItself) {
  const RgbaRows only = Scene(4);
  KeyImageRecord& keyImage = AddKeyImage(0, Picture("only", only));
  generationScope = ScopeKeyImage;

  AutoPointsThread();

  ExpectEndedCleanly();
  PointSlots features;
  const int32_t c1 = DetectFeaturePoints(only, kWidth, kHeight, features);
  ASSERT_GT(c1, 5);
  // Every feature gives the same pair twice; pruning keeps the later copy.
  for (int32_t s = 0; s < kMaxPoints; ++s) {
    SCOPED_TRACE(s);
    if (s >= c1 && s < 2 * c1) {
      ASSERT_TRUE(keyImage.points[0][s] && keyImage.points[1][s]);
      EXPECT_EQ(keyImage.points[0][s]->x, features[s - c1]->x);
      EXPECT_EQ(keyImage.points[0][s]->y, features[s - c1]->y);
      EXPECT_EQ(keyImage.points[1][s]->x, features[s - c1]->x);
      EXPECT_EQ(keyImage.points[1][s]->y, features[s - c1]->y);
    } else {
      EXPECT_FALSE(keyImage.points[0][s] || keyImage.points[1][s]);
    }
  }
}

TEST_F(AutoPointsTest, ImagesWithoutFeaturesStillCountAsDone) {
  // Layer 0: this image is flat, the next has features. Layer 1: both flat.
  const RgbaRows busy = Scene(5);
  KeyImageRecord& flatFirst = AddKeyImage(0, Picture("flat", Flat()));
  AddKeyImage(0, Picture("busy", busy));
  KeyImageRecord& flatOnly = AddKeyImage(1, Picture("flat", Flat()));
  AddKeyImage(1, Picture("flat", Flat()));
  generationScope = ScopeAllLayers;

  AutoPointsThread();

  ExpectEndedCleanly();
  // With no feature point here, the next image's points keep their slots in half 1, as fresh
  // records, with their matches in half 0.
  PointSlots features;
  const int32_t c2 = DetectFeaturePoints(busy, kWidth, kHeight, features);
  ASSERT_GT(c2, 5);
  int32_t kept = 0;
  for (int32_t s = 0; s < kMaxPoints; ++s) {
    if (flatFirst.points[1][s]) {
      ASSERT_LT(s, c2);
      EXPECT_EQ(flatFirst.points[1][s]->x, features[s]->x);
      EXPECT_EQ(flatFirst.points[1][s]->detected, 0);
      ++kept;
    }
  }
  EXPECT_GT(kept, 0);
  EXPECT_EQ(flatFirst.hasPoints, 1);
  EXPECT_EQ(PresentPairs(flatOnly), 0);
  EXPECT_EQ(flatOnly.hasPoints, 1);
}

TEST_F(AutoPointsTest, OnlyImagesWithoutPointsSkipsTheOthersUnloaded) {
  // The files do not exist: loading either would report a failure.
  GiveOldPair(AddKeyImage(0, (folder_ / "missing0.png").string()));
  GiveOldPair(AddKeyImage(0, (folder_ / "missing1.png").string()));
  generationScope = ScopeAllLayers;
  onlyImagesWithoutPoints = 1;

  AutoPointsThread();

  ExpectEndedCleanly();
  EXPECT_TRUE(messages_.empty());
  EXPECT_TRUE(HasOnlyOldPair(*layerTable[0]->keyImages[0]));
  EXPECT_TRUE(HasOnlyOldPair(*layerTable[0]->keyImages[1]));
}

TEST_F(AutoPointsTest, AStopRequestDiscardsThePointsOfTheLayerOrKeyImage) {
  struct Case {
    const char* name;
    int32_t scope;
    bool wholeLayerCleared;
  };
  const Case cases[] = {{"all layers", ScopeAllLayers, true},
                        {"one key image", ScopeKeyImage, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    const std::string picture = Picture("picture", Scene(6));
    // Layer 0 is done already; in layer 1 the first key image is skipped and the second is
    // the one at work when the stop request comes; layer 2 is never reached.
    GiveOldPair(AddKeyImage(0, picture));
    GiveOldPair(AddKeyImage(1, picture));
    KeyImageRecord& atWork = AddKeyImage(1, picture);
    GiveOldPair(AddKeyImage(2, picture));
    GiveOldPair(AddKeyImage(2, picture));
    generationScope = c.scope;
    currentLayer = 1;
    currentKeyImage = 1;
    onlyImagesWithoutPoints = 1;
    generationDone = 1;  // Cancel, pressed before the first search ends

    AutoPointsThread();

    ExpectEndedCleanly();
    EXPECT_EQ(generationCancelled.load(), 1);
    EXPECT_EQ(PresentPairs(atWork), 0);
    EXPECT_EQ(atWork.hasPoints, 0);
    EXPECT_EQ(PresentPairs(*layerTable[1]->keyImages[0]), c.wholeLayerCleared ? 0 : 1);
    EXPECT_TRUE(HasOnlyOldPair(*layerTable[0]->keyImages[0]));
    EXPECT_TRUE(HasOnlyOldPair(*layerTable[2]->keyImages[0]));
    // The cleared key image's meshes are rebuilt at once: just the two start triangles.
    EXPECT_TRUE(atWork.triangles[0][1]);
    EXPECT_FALSE(atWork.triangles[0][2]);
  }
}

TEST_F(AutoPointsTest, AMissingFileEndsTheRunWithOneMessage) {
  const std::string picture = Picture("picture", Scene(7));
  KeyImageRecord& first = AddKeyImage(0, picture);
  GiveOldPair(AddKeyImage(0, picture));
  GiveOldPair(AddKeyImage(0, (folder_ / "missing.png").string()));
  GiveOldPair(AddKeyImage(0, picture));
  generationScope = ScopeLayer;

  AutoPointsThread();

  ExpectEndedCleanly();
  EXPECT_EQ(messages_, std::vector<std::string>{"画像ファイルの読み込みに失敗しました"});
  EXPECT_EQ(styles_, std::vector<MessageBoxStyle>{MessageBoxStyle::Plain});
  EXPECT_GT(PresentPairs(first), 1);
  for (int32_t j = 1; j < 4; ++j) {
    EXPECT_TRUE(HasOnlyOldPair(*layerTable[0]->keyImages[j])) << j;
  }
}

TEST_F(AutoPointsTest, ANextImageOfAnotherSizeIsMatchedWithinThisFrame) {
  KeyImageRecord& keyImage = AddKeyImage(0, Picture("large", Scene(8)));
  AddKeyImage(0, Picture("small", MakeScene({.width = 100, .height = 60, .seed = 8})));
  generationScope = ScopeKeyImage;

  AutoPointsThread();

  ExpectEndedCleanly();
  EXPECT_GT(PresentPairs(keyImage), 0);
  for (const auto& half : keyImage.points) {
    for (const auto& point : half) {
      if (point) {
        EXPECT_TRUE(point->x >= 0 && point->x < kWidth && point->y >= 0 && point->y < kHeight);
      }
    }
  }
}

}  // namespace
