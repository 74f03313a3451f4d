#include "tests/core/support/document_fixtures.h"

#include <memory>

void SetPair(KeyImageRecord& keyImage, const PairSpec& pair) {
  auto& end0 = keyImage.points[0][pair.slot];
  auto& end1 = keyImage.points[1][pair.slot];
  end0 = std::make_unique<ControlPoint>(
      ControlPoint{.present = 1, .x = pair.x0, .y = pair.y0, .noInformation = pair.noInformation0});
  end1 = std::make_unique<ControlPoint>(
      ControlPoint{.present = 1, .x = pair.x1, .y = pair.y1, .noInformation = pair.noInformation1});
}

std::vector<std::array<int32_t, 3>> TriangleIds(const KeyImageRecord& keyImage, int half) {
  std::vector<std::array<int32_t, 3>> ids;
  for (const auto& triangle : keyImage.triangles[half]) {
    if (triangle != nullptr) {
      ids.push_back({triangle->vertex0, triangle->vertex1, triangle->vertex2});
    }
  }
  return ids;
}

int PresentTriangles(const KeyImageRecord& keyImage, int half) {
  int count = 0;
  for (const auto& triangle : keyImage.triangles[half]) {
    count += triangle != nullptr ? 1 : 0;
  }
  return count;
}
