#include "core/synthesis.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "core/current_selection.h"
#include "core/mesh.h"
#include "core/store.h"
#include "tests/core/support/document_fixtures.h"

namespace {

using Lists = std::array<std::array<Vertex2D, kFrameListVertices>, 2>;

class SynthesisTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetDocument();
    AddLayer();
    currentLayer = 0;
    currentKeyImage = 0;
    selectedPoint = -1;
  }
  void TearDown() override {
    ResetDocument();
    selectedPoint = -1;
  }

  // A key image of layer 0 with the given pairs and fresh meshes; textures are not needed.
  KeyImageRecord& AddKeyImage(int32_t w, int32_t h, const std::vector<PairSpec>& pairs) {
    KeyImageRecord& keyImage = AppendKeyImage(*layerTable[0], w, h);
    keyImage.textureWidth = 1;
    keyImage.textureHeight = 1;
    while (keyImage.textureWidth < w) {
      keyImage.textureWidth *= 2;
    }
    while (keyImage.textureHeight < h) {
      keyImage.textureHeight *= 2;
    }
    for (const PairSpec& pair : pairs) {
      SetPair(keyImage, pair);
    }
    for (int half = 0; half < 2; ++half) {
      BuildMesh(keyImage, w, h, half, keyImage.drawOrder[half]);
    }
    return keyImage;
  }

  void Build(const KeyImageRecord& keyImage, float t, uint8_t identity) {
    reportList_ = -7;
    BuildFrameTriangles({lists_[0], lists_[1]}, counts_, keyImage, t, &reportList_, &reportVertex_,
                        identity);
  }

  // Where the selected point was drawn, from the report.
  std::pair<float, float> SelectedPosition() const {
    const Vertex2D& vertex = lists_[reportList_][reportVertex_];
    return {vertex.x, vertex.y};
  }

  Lists lists_{};
  std::array<int32_t, 2> counts_{};
  int32_t reportList_ = -7;
  int32_t reportVertex_ = -7;
};

TEST(BlendWeights, CrossFadeOverTheStep) {
  struct Case {
    float t;
    int32_t current;
    int32_t next;
  };
  for (const Case& c : {Case{0.0f, 255, 0}, Case{0.25f, 255, 127}, Case{0.5f, 255, 255},
                        Case{0.9f, 255, 255}, Case{0.95f, 127, 255}, Case{0.99f, 25, 255}}) {
    const BlendWeights weights = BlendWeightsAt(c.t);
    EXPECT_EQ(weights.current, c.current) << c.t;
    EXPECT_EQ(weights.next, c.next) << c.t;
  }
}

TEST_F(SynthesisTest, EveryVertexCarriesItsListsWeightAndBuildTimeTextureCoordinates) {
  KeyImageRecord& keyImage = AddKeyImage(640, 480, {});
  Build(keyImage, 0.95f, 1);
  ASSERT_EQ(counts_[0], 2);
  ASSERT_EQ(counts_[1], 2);
  for (int list = 0; list < 2; ++list) {
    for (int i = 0; i < 6; ++i) {
      const Vertex2D& vertex = lists_[list][i];
      EXPECT_EQ(vertex.color, PackVertexColor(255, 255, 255, list == 0 ? 127 : 255));
      EXPECT_EQ(vertex.rhw, 1.0f);
      EXPECT_EQ(vertex.u, vertex.x / 1024.0f);
      EXPECT_EQ(vertex.v, vertex.y / 512.0f);
    }
  }
  // Slot 0, the first in the draw order, is (0, h), (w, h), (0, 0) turned counter-clockwise.
  EXPECT_EQ(lists_[0][0].x, 0.0f);
  EXPECT_EQ(lists_[0][0].y, 480.0f);
  EXPECT_EQ(lists_[0][0].u, 0.0f);
  EXPECT_EQ(lists_[0][0].v, 0.9375f);
}

TEST_F(SynthesisTest, ThePreviewFitsTheCurrentKeyImageAndCentresEachKeyImage) {
  struct Case {
    int32_t currentWidth, currentHeight;  // 0 x 0: a key image whose file did not load
    int32_t width, height;
    float x, y;  // where the point at (10, 10) is drawn
  };
  for (const Case& c : {Case{400, 800, 400, 800, 210, 10}, Case{1600, 800, 1600, 800, 5, 205},
                        Case{400, 400, 400, 400, 20, 20}, Case{1600, 800, 400, 800, 305, 5},
                        Case{0, 0, 400, 800, 210, 10}}) {
    ResetDocument();
    AddLayer();
    AddKeyImage(c.currentWidth, c.currentHeight, {});
    const KeyImageRecord& keyImage = AddKeyImage(c.width, c.height, {{0, 10, 10, 10, 10}});
    currentKeyImage = 0;
    selectedPoint = 0;
    Build(keyImage, 0.0f, 0);
    ASSERT_GE(reportVertex_, 0);
    EXPECT_EQ(SelectedPosition(), std::pair(c.x, c.y)) << c.currentWidth << " " << c.width;
  }
}

TEST_F(SynthesisTest, WithoutACurrentKeyImageTheScaleIsOne) {
  const KeyImageRecord& keyImage = AddKeyImage(400, 800, {{0, 10, 10, 10, 10}});
  selectedPoint = 0;
  for (auto [layer, key] : {std::pair{0, 5}, std::pair{3, 0}, std::pair{-1, 0}}) {
    currentLayer = layer;
    currentKeyImage = key;
    Build(keyImage, 0.0f, 0);
    EXPECT_EQ(SelectedPosition(), std::pair(210.0f, 10.0f));
  }
  // Image pixels with identity, whatever the current key image.
  AddKeyImage(1600, 800, {});
  currentLayer = 0;
  currentKeyImage = 1;
  Build(keyImage, 0.0f, 1);
  EXPECT_EQ(SelectedPosition(), std::pair(10.0f, 10.0f));
}

TEST_F(SynthesisTest, PointsMoveInSinglePrecisionSteps) {
  const KeyImageRecord& keyImage = AddKeyImage(2000, 2000, {{0, 7, 7, 1234, 1234}});
  selectedPoint = 0;
  Build(keyImage, 0.1f, 1);
  // 7 + fl(0.1f * 1227) rounds to 129.700012f; one rounding of the exact value gives 129.699997f.
  EXPECT_EQ(SelectedPosition(), std::pair(129.700012f, 129.700012f));
  Build(keyImage, 0.0f, 1);
  EXPECT_EQ(SelectedPosition(), std::pair(7.0f, 7.0f));
}

TEST_F(SynthesisTest, FoldedTrianglesAreLeftOutOfBothListsButFlatOnesAreDrawn) {
  // Two points that change places: the triangles between them fold over past the middle.
  const KeyImageRecord& keyImage =
      AddKeyImage(100, 100, {{0, 30, 50, 70, 50}, {1, 70, 50, 30, 50}});
  // Each list culls on the moved positions: at t = 0 the points stand where half 1's mesh has
  // them swapped, so two of its triangles are folded.
  Build(keyImage, 0.0f, 1);
  EXPECT_EQ(counts_, (std::array<int32_t, 2>{6, 4}));

  Build(keyImage, 0.5f, 1);  // both points at (50, 50): the triangles between them are flat
  EXPECT_EQ(counts_, (std::array<int32_t, 2>{6, 6}));

  Build(keyImage, 0.9f, 1);
  EXPECT_EQ(counts_, (std::array<int32_t, 2>{4, 6}));
  for (int list = 0; list < 2; ++list) {
    for (int i = 0; i < counts_[list]; ++i) {
      const Vertex2D* v = &lists_[list][3 * i];
      EXPECT_GE((v[2].x - v[0].x) * (v[1].y - v[0].y), (v[1].x - v[0].x) * (v[2].y - v[0].y));
    }
  }
}

TEST_F(SynthesisTest, TheReportNamesTheLastVertexOfTheSelectedPoint) {
  const KeyImageRecord& keyImage = AddKeyImage(
      100, 100, {{.slot = 0, .x0 = 50, .y0 = 50, .x1 = 60, .y1 = 40}, {3, 20, 20, 20, 20}});
  selectedPoint = 0;
  Build(keyImage, 0.5f, 1);
  EXPECT_EQ(reportList_, 1);
  EXPECT_EQ(SelectedPosition(), std::pair(55.0f, 45.0f));
  int last = -1;
  for (int i = 0; i < 3 * counts_[1]; ++i) {
    if (lists_[1][i].x == 55.0f && lists_[1][i].y == 45.0f) {
      last = i;
    }
  }
  EXPECT_EQ(reportVertex_, last);

  selectedPoint = 9;  // no such point
  Build(keyImage, 0.5f, 1);
  EXPECT_EQ(reportVertex_, -1);
  EXPECT_EQ(reportList_, -7);

  selectedPoint = -1;  // nothing selected
  Build(keyImage, 0.5f, 1);
  EXPECT_EQ(reportVertex_, -1);

  // No destinations: nothing to report into.
  selectedPoint = 0;
  BuildFrameTriangles({lists_[0], lists_[1]}, counts_, keyImage, 0.5f, nullptr, nullptr, 1);
  EXPECT_EQ(counts_[0], 6);
}

TEST_F(SynthesisTest, DrawOrderEntriesOutsideTheSlotsDrawSlotZero) {
  KeyImageRecord& keyImage = AddKeyImage(100, 100, {});
  keyImage.drawOrder[0][2] = kMaxTriangles;
  keyImage.drawOrder[0][3] = -1;
  Build(keyImage, 0.0f, 1);
  EXPECT_EQ(counts_[0], 4);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(lists_[0][6 + i].x, lists_[0][i].x);
    EXPECT_EQ(lists_[0][9 + i].y, lists_[0][i].y);
  }
}

}  // namespace
