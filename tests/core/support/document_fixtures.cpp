#include "tests/core/support/document_fixtures.h"

#include <memory>

#include "core/mesh.h"
#include "core/store.h"
#include "kit/kit.h"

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

void ResetDocument() {
  for (int i = 0; i < kMaxLayers; ++i) {
    ReleaseLayer(i, 0);
  }
}

KeyImageRecord& AppendKeyImage(LayerRecord& layer, int32_t width, int32_t height) {
  auto& slot = layer.keyImages[layer.keyImageCount++];
  slot = std::make_unique<KeyImageRecord>();
  slot->width = width;
  slot->height = height;
  slot->texture = CreateRenderTarget(width, height, 1);
  for (int half = 0; half < 2; ++half) {
    BuildMesh(*slot, width, height, half, slot->drawOrder[half]);
  }
  return *slot;
}
