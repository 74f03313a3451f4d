#include "core/mesh.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <numeric>
#include <random>
#include <set>
#include <tuple>

#include "tests/core/support/document_fixtures.h"

namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using Ids = std::array<int32_t, 3>;

int64_t TwiceArea(const MeshTriangle& t) {
  return (int64_t{t.x2} - t.x0) * (int64_t{t.y1} - t.y0) -
         (int64_t{t.x1} - t.x0) * (int64_t{t.y2} - t.y0);
}

// Draw key as the draw order must honour it: corners last, then hidden partners first.
int ExpectedKey(const KeyImageRecord& keyImage, int half, const MeshTriangle& t) {
  int hidden = 0;
  for (int32_t id : {t.vertex0, t.vertex1, t.vertex2}) {
    if (id < 0) {
      return 5;
    }
    hidden += keyImage.points[1 - half][id]->noInformation;
  }
  return 4 - hidden;
}

// Checks everything the synthesis and the file formats rely on: present triangles in the
// lowest slots, all turned one way, stored positions matching their ids, and a draw order
// listing them by key, then slot, then the empty slots.
void ExpectOrderedMesh(const KeyImageRecord& keyImage, int half, int32_t w, int32_t h) {
  const auto& slots = keyImage.triangles[half];
  const int m = PresentTriangles(keyImage, half);
  std::vector<std::pair<int, int>> keyed;
  for (int i = 0; i < kMaxTriangles; ++i) {
    ASSERT_EQ(slots[i] != nullptr, i < m) << "gap at slot " << i;
    if (slots[i] == nullptr) {
      continue;
    }
    const MeshTriangle& t = *slots[i];
    EXPECT_EQ(t.present, 1);
    EXPECT_GE(TwiceArea(t), 0) << "slot " << i << " is clockwise";
    const int32_t ids[3] = {t.vertex0, t.vertex1, t.vertex2};
    const int32_t xs[3] = {t.x0, t.x1, t.x2};
    const int32_t ys[3] = {t.y0, t.y1, t.y2};
    for (int v = 0; v < 3; ++v) {
      int32_t x = 0;
      int32_t y = 0;
      if (ids[v] < 0) {
        ASSERT_GE(ids[v], -4);
        x = (ids[v] == -2 || ids[v] == -4) ? w : 0;
        y = (ids[v] == -1 || ids[v] == -2) ? h : 0;
      } else {
        const ControlPoint* point = keyImage.points[half][ids[v]].get();
        ASSERT_NE(point, nullptr);
        EXPECT_EQ(point->noInformation, 0);
        x = point->x;
        y = point->y;
      }
      EXPECT_EQ(xs[v], x);
      EXPECT_EQ(ys[v], y);
    }
    keyed.emplace_back(ExpectedKey(keyImage, half, t), i);
  }
  std::sort(keyed.begin(), keyed.end());
  std::vector<int32_t> expectedOrder;
  for (const auto& entry : keyed) {
    expectedOrder.push_back(entry.second);
  }
  for (int i = m; i < kMaxTriangles; ++i) {
    expectedOrder.push_back(i);
  }
  EXPECT_THAT(keyImage.drawOrder[half], ElementsAreArray(expectedOrder));
}

// An ordered mesh whose triangles, all turned one way, add up to the rectangle's area.
void ExpectWellFormedMesh(const KeyImageRecord& keyImage, int half, int32_t w, int32_t h) {
  ExpectOrderedMesh(keyImage, half, w, h);
  int64_t area = 0;
  for (const auto& t : keyImage.triangles[half]) {
    area += t != nullptr ? TwiceArea(*t) : 0;
  }
  EXPECT_EQ(area, 2 * int64_t{w} * h);
}

std::vector<int32_t> Iota(int from, int count) {
  std::vector<int32_t> values(count);
  std::iota(values.begin(), values.end(), from);
  return values;
}

class MeshTest : public ::testing::Test {
 protected:
  void Build(int half, int32_t w, int32_t h) {
    BuildMesh(*keyImage_, w, h, half, keyImage_->drawOrder[half]);
  }
  // Pairs at the same position in both halves.
  void AddPoint(int slot, int32_t x, int32_t y) { SetPair(*keyImage_, {slot, x, y, x, y}); }
  // `count` pairs at distinct seeded-random positions strictly inside a w x h image.
  void AddRandomPoints(int count, int32_t w, int32_t h, unsigned seed) {
    std::mt19937 random(seed);
    std::set<std::pair<int32_t, int32_t>> used;
    for (int slot = 0; slot < count;) {
      const int32_t x = 1 + static_cast<int32_t>(random() % (w - 1));
      const int32_t y = 1 + static_cast<int32_t>(random() % (h - 1));
      if (used.insert({x, y}).second) {
        AddPoint(slot++, x, y);
      }
    }
  }

  std::unique_ptr<KeyImageRecord> keyImage_ = std::make_unique<KeyImageRecord>();
};

TEST_F(MeshTest, WithoutPointsTheStartTrianglesCoverTheImage) {
  Build(0, 640, 480);
  EXPECT_THAT(TriangleIds(*keyImage_, 0), ElementsAre(Ids{-1, -2, -3}, Ids{-3, -2, -4}));
  EXPECT_THAT(keyImage_->drawOrder[0], ElementsAreArray(Iota(0, kMaxTriangles)));
  ExpectWellFormedMesh(*keyImage_, 0, 640, 480);
}

TEST_F(MeshTest, OneCentralPointReplacesBothStartTrianglesByItsFan) {
  AddPoint(0, 50, 50);
  Build(0, 100, 100);
  EXPECT_THAT(TriangleIds(*keyImage_, 0),
              ElementsAre(Ids{0, -1, -2}, Ids{0, -3, -1}, Ids{0, -4, -3}, Ids{0, -2, -4}));
  EXPECT_THAT(keyImage_->drawOrder[0], ElementsAreArray(Iota(0, kMaxTriangles)));
  ExpectWellFormedMesh(*keyImage_, 0, 100, 100);
}

TEST_F(MeshTest, PointsOnACornerOrOnAnEarlierPointAreLeftOut) {
  AddPoint(0, 100, 0);  // on corner -4: only the start triangles exist yet
  Build(0, 100, 100);
  EXPECT_EQ(PresentTriangles(*keyImage_, 0), 2);

  keyImage_ = std::make_unique<KeyImageRecord>();
  AddPoint(0, 50, 50);
  AddPoint(1, 50, 50);
  Build(0, 100, 100);
  EXPECT_EQ(PresentTriangles(*keyImage_, 0), 4);
  ExpectWellFormedMesh(*keyImage_, 0, 100, 100);
}

TEST_F(MeshTest, PointsWithoutInformationInTheirHalfAreLeftOut) {
  SetPair(*keyImage_, {.slot = 4, .x0 = 50, .y0 = 50, .x1 = 50, .y1 = 50, .noInformation0 = 1});
  Build(0, 100, 100);
  Build(1, 100, 100);
  EXPECT_EQ(PresentTriangles(*keyImage_, 0), 2);
  EXPECT_EQ(PresentTriangles(*keyImage_, 1), 4);
}

TEST_F(MeshTest, APointOnAnEdgeLeavesACollinearTriangleThatStays) {
  AddPoint(0, 50, 0);   // on the top edge
  AddPoint(1, 50, 10);  // close below it
  Build(0, 100, 100);
  const auto ids = TriangleIds(*keyImage_, 0);
  const auto collinear = std::count_if(
      keyImage_->triangles[0].begin(), keyImage_->triangles[0].end(),
      [](const auto& t) { return t != nullptr && TwiceArea(*t) == 0 && t->y0 == 0 && t->y1 == 0; });
  EXPECT_EQ(collinear, 1);
  EXPECT_EQ(ids.size(), 6u);
  ExpectWellFormedMesh(*keyImage_, 0, 100, 100);
}

TEST_F(MeshTest, TrianglesOfPointsHiddenInTheOtherHalfAreDrawnFirst) {
  AddPoint(0, 400, 400);
  AddPoint(1, 600, 400);
  AddPoint(2, 500, 600);
  SetPair(*keyImage_, {.slot = 3, .x0 = 500, .y0 = 470, .x1 = 500, .y1 = 470, .noInformation1 = 1});
  Build(0, 1000, 1000);
  Build(1, 1000, 1000);
  ExpectWellFormedMesh(*keyImage_, 0, 1000, 1000);
  ExpectWellFormedMesh(*keyImage_, 1, 1000, 1000);

  // Half 0: the three triangles around slot 3 (key 3) come first, in slot order.
  std::vector<int32_t> aroundHidden;
  for (int i = 0; i < kMaxTriangles; ++i) {
    const MeshTriangle* t = keyImage_->triangles[0][i].get();
    if (t != nullptr && (t->vertex0 == 3 || t->vertex1 == 3 || t->vertex2 == 3) &&
        std::min({t->vertex0, t->vertex1, t->vertex2}) >= 0) {
      aroundHidden.push_back(i);
    }
  }
  ASSERT_EQ(aroundHidden.size(), 3u);
  EXPECT_TRUE(
      std::equal(aroundHidden.begin(), aroundHidden.end(), keyImage_->drawOrder[0].begin()));
  // Half 1 has no vertex for slot 3.
  for (const Ids& ids : TriangleIds(*keyImage_, 1)) {
    EXPECT_THAT(ids, ::testing::Not(::testing::Contains(3)));
  }
}

// Random point sets: every build tiles the image, and in general position each inserted point
// adds two triangles.
TEST_F(MeshTest, RandomPointSetsGiveWellFormedMeshes) {
  for (const auto& [count, seed] : {std::tuple{10, 1u}, std::tuple{60, 2u}, std::tuple{149, 3u}}) {
    keyImage_ = std::make_unique<KeyImageRecord>();
    AddRandomPoints(count, 1920, 1080, seed);
    Build(0, 1920, 1080);
    SCOPED_TRACE(count);
    EXPECT_EQ(PresentTriangles(*keyImage_, 0), 2 + 2 * count);
    ExpectWellFormedMesh(*keyImage_, 0, 1920, 1080);
  }
}

TEST_F(MeshTest, PointsWhoseFanWouldNotFitAreLeftOut) {
  AddRandomPoints(kMaxPoints, 800, 600, 7);
  Build(0, 800, 600);
  ExpectWellFormedMesh(*keyImage_, 0, 800, 600);
  EXPECT_GE(PresentTriangles(*keyImage_, 0), kMaxTriangles - 10);
  // Building again from the same points gives the same mesh: nothing depends on leftovers.
  const auto first = TriangleIds(*keyImage_, 0);
  Build(0, 800, 600);
  EXPECT_EQ(TriangleIds(*keyImage_, 0), first);
}

// Points on the image's edges make collinear triangles; a later cavity can then take more
// triangles than its fan gives back, which must not leave empty slots among the present ones.
TEST_F(MeshTest, ShortFansLeaveNoGapsAmongTheTriangles) {
  const int32_t points[][2] = {{3, 5}, {5, 2}, {2, 5}, {0, 4}, {5, 0}, {1, 1}};
  for (int slot = 0; slot < 6; ++slot) {
    AddPoint(slot, points[slot][0], points[slot][1]);
  }
  Build(0, 11, 10);
  ExpectOrderedMesh(*keyImage_, 0, 11, 10);
}

TEST(IncircleValue, IsNegativeInsideAndNotANumberForCollinearVertices) {
  const MeshTriangle right{.present = 1, .x0 = 0, .x1 = 2, .x2 = 0, .y0 = 0, .y1 = 0, .y2 = 2};
  EXPECT_DOUBLE_EQ(IncircleValue(right, 1, 1), -2.0);
  EXPECT_DOUBLE_EQ(IncircleValue(right, 2, 2), 0.0);
  const MeshTriangle flat{.present = 1, .x0 = 0, .x1 = 5, .x2 = 10, .y0 = 0, .y1 = 0, .y2 = 0};
  EXPECT_TRUE(std::isnan(IncircleValue(flat, 5, 1)));
}

}  // namespace
