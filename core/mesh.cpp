#include "core/mesh.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <utility>

namespace {

// A point joins the cavity of a triangle only when it lies inside the circumcircle by more than
// this margin, so points on a circumcircle (on a corner, on an earlier point) stay out.
constexpr double kCavityMargin = -0.9555;
constexpr double kFullTurn = 6.2831853071796;
constexpr int32_t kEmptyKey = 999;
constexpr int32_t kCornerKey = 5;

struct Position {
  int32_t x;
  int32_t y;
};

// Builds the triangles of one half; the vertices it places are the corners and the half's
// points, by id.
class MeshBuilder {
 public:
  MeshBuilder(KeyImageRecord& keyImage, int32_t width, int32_t height, int half)
      : keyImage_(keyImage),
        slots_(keyImage.triangles[half]),
        width_(width),
        height_(height),
        half_(half) {}

  void Build() {
    for (auto& slot : slots_) {
      slot.reset();
    }
    slots_[0] = MakeTriangle(kCornerBottomLeft, kCornerBottomRight, kCornerTopLeft);
    slots_[1] = MakeTriangle(kCornerTopLeft, kCornerBottomRight, kCornerTopRight);
    for (int32_t j = 0; j < kMaxPoints; ++j) {
      const ControlPoint* point = keyImage_.points[half_][j].get();
      if (point != nullptr && point->noInformation == 0) {
        Insert(j, Position{point->x, point->y});
      }
    }
    CloseGaps();
  }

 private:
  Position PositionOf(int32_t id) const {
    switch (id) {
      case kCornerBottomLeft:
        return {0, height_};
      case kCornerBottomRight:
        return {width_, height_};
      case kCornerTopLeft:
        return {0, 0};
      case kCornerTopRight:
        return {width_, 0};
      default: {
        const ControlPoint& point = *keyImage_.points[half_][id];
        return {point.x, point.y};
      }
    }
  }

  std::unique_ptr<MeshTriangle> MakeTriangle(int32_t id0, int32_t id1, int32_t id2) const {
    const Position p0 = PositionOf(id0);
    const Position p1 = PositionOf(id1);
    const Position p2 = PositionOf(id2);
    return std::make_unique<MeshTriangle>(MeshTriangle{.present = 1,
                                                       .vertex0 = id0,
                                                       .vertex1 = id1,
                                                       .vertex2 = id2,
                                                       .x0 = p0.x,
                                                       .x1 = p1.x,
                                                       .x2 = p2.x,
                                                       .y0 = p0.y,
                                                       .y1 = p1.y,
                                                       .y2 = p2.y});
  }

  // Removes the triangles whose circumcircle holds the point and joins the point to the
  // cavity's vertices by a fan, ordered by angle around the point.
  void Insert(int32_t slot, Position point) {
    std::array<int32_t, kMaxTriangles> cavity;  // vertex ids in order of first appearance
    int count = 0;
    std::array<bool, kMaxTriangles> removed{};
    int removedCount = 0;
    int emptyCount = 0;
    for (int i = 0; i < kMaxTriangles; ++i) {
      const MeshTriangle* triangle = slots_[i].get();
      if (triangle == nullptr) {
        ++emptyCount;
        continue;
      }
      if (!(IncircleValue(*triangle, point.x, point.y) < kCavityMargin)) {
        continue;
      }
      for (int32_t id : {triangle->vertex0, triangle->vertex1, triangle->vertex2}) {
        if (count < kMaxTriangles &&
            std::find(cavity.begin(), cavity.begin() + count, id) == cavity.begin() + count) {
          cavity[count++] = id;
        }
      }
      removed[i] = true;
      ++removedCount;
    }
    // A point on no circumcircle by the margin stays out, and so does a point whose fan would
    // need more slots than the mesh has left: the mesh is then left as it was.
    if (count == 0 || emptyCount + removedCount < count) {
      return;
    }
    for (int i = 0; i < kMaxTriangles; ++i) {
      if (removed[i]) {
        slots_[i].reset();
      }
    }

    std::array<double, kMaxTriangles> angles;
    for (int i = 0; i < count; ++i) {
      const Position p = PositionOf(cavity[i]);
      angles[i] =
          std::atan2(static_cast<double>(p.y) - point.y, static_cast<double>(p.x) - point.x);
      if (angles[i] < 0) {
        angles[i] += kFullTurn;
      }
    }
    // Exchange passes that move only strictly smaller angles forward keep equal angles in
    // their order of entry.
    for (int pass = 0; pass < count; ++pass) {
      for (int i = 1; i < count; ++i) {
        if (angles[i] < angles[i - 1]) {
          std::swap(angles[i], angles[i - 1]);
          std::swap(cavity[i], cavity[i - 1]);
        }
      }
    }

    for (int f = 1; f <= count; ++f) {
      auto empty = std::find(slots_.begin(), slots_.end(), nullptr);
      *empty = MakeTriangle(slot, cavity[f - 1], cavity[f % count]);
    }
  }

  // A fan with fewer triangles than the cavity it replaced leaves empty slots among the
  // present ones; moving the later triangles down keeps the mesh in its lowest slots, which
  // the draw order and both file formats rely on.
  void CloseGaps() {
    std::stable_partition(slots_.begin(), slots_.end(),
                          [](const std::unique_ptr<MeshTriangle>& t) { return t != nullptr; });
  }

  KeyImageRecord& keyImage_;
  std::array<std::unique_ptr<MeshTriangle>, kMaxTriangles>& slots_;
  int32_t width_;
  int32_t height_;
  int half_;
};

// Draw key of a triangle: corners last (5), then by how many of its points are hidden in the
// other image, those first (1..4); empty slots after everything (999).
int32_t DrawKey(const KeyImageRecord& keyImage, int half, const MeshTriangle* triangle) {
  if (triangle == nullptr) {
    return kEmptyKey;
  }
  int32_t hidden = 0;
  for (int32_t id : {triangle->vertex0, triangle->vertex1, triangle->vertex2}) {
    if (id < 0) {
      return kCornerKey;
    }
    const ControlPoint* partner = keyImage.points[1 - half][id].get();
    if (partner != nullptr && partner->noInformation != 0) {
      ++hidden;
    }
  }
  return 4 - hidden;
}

// Wide enough for the product of two differences of int32 coordinates.
__extension__ using Int128 = __int128;

// True when the stored vertices run clockwise on screen (y down). Exact for any coordinates,
// however far outside the image a point was moved.
bool IsClockwise(const MeshTriangle& t) {
  const Int128 lhs = Int128{int64_t{t.x2} - t.x0} * (int64_t{t.y1} - t.y0);
  const Int128 rhs = Int128{int64_t{t.x1} - t.x0} * (int64_t{t.y2} - t.y0);
  return lhs < rhs;
}

}  // namespace

double IncircleValue(const MeshTriangle& triangle, int32_t px, int32_t py) {
  const double x0 = triangle.x0;
  const double y0 = triangle.y0;
  const double x1 = triangle.x1;
  const double y1 = triangle.y1;
  const double x2 = triangle.x2;
  const double y2 = triangle.y2;
  const double a1 = x0 * x0 + y0 * y0 - x1 * x1 - y1 * y1;
  const double a2 = x0 * x0 + y0 * y0 - x2 * x2 - y2 * y2;
  const double d = 2 * ((y0 - y2) * (x0 - x1) - (y0 - y1) * (x0 - x2));
  if (d == 0) {
    return std::numeric_limits<double>::quiet_NaN();
  }
  const double cx = ((y0 - y2) * a1 - (y0 - y1) * a2) / d;
  const double cy = ((x0 - x1) * a2 - (x0 - x2) * a1) / d;
  const double dx = px - cx;
  const double dy = py - cy;
  const double rx = x0 - cx;
  const double ry = y0 - cy;
  return dx * dx + dy * dy - (rx * rx + ry * ry);
}

void BuildMesh(KeyImageRecord& keyImage, int32_t width, int32_t height, int half,
               std::array<int32_t, kMaxTriangles>& drawOrder) {
  MeshBuilder(keyImage, width, height, half).Build();

  auto& slots = keyImage.triangles[half];
  std::array<int32_t, kMaxTriangles> keys;
  int present = 0;
  for (int i = 0; i < kMaxTriangles; ++i) {
    drawOrder[i] = i;
    keys[i] = DrawKey(keyImage, half, slots[i].get());
    present += slots[i] != nullptr;
  }
  // Orient one triangle and run one exchange pass per step; with the present triangles in the
  // lowest slots this sorts them by key, equal keys in slot order. The empty slots after them
  // carry the largest key and never move, and a pass over sorted keys changes nothing, so
  // passes over the present triangles alone give the same order.
  for (int r = 0; r < present; ++r) {
    if (MeshTriangle* t = slots[r].get(); t != nullptr && IsClockwise(*t)) {
      std::swap(t->vertex1, t->vertex2);
      std::swap(t->x1, t->x2);
      std::swap(t->y1, t->y2);
    }
    for (int p = 1; p < present; ++p) {
      if (keys[p - 1] > keys[p]) {
        std::swap(keys[p - 1], keys[p]);
        std::swap(drawOrder[p - 1], drawOrder[p]);
      }
    }
  }
}
