// Builds meshes over arbitrary point sets and image sizes, then both triangle lists of the
// in-between, so that no placement of points (outside the image, on top of each other, on
// edges, more than fit) makes the mesh leave its 300 slots, leave gaps, lose a slot from its
// draw order, or hand a non-finite vertex to drawing.
//
// Input: width and height (int32 each), a fraction byte, then pairs of 17 bytes: x0, y0, x1,
// y1 (int32 each) and a flags byte (bit 0: hidden in half 0, bit 1: hidden in half 1).

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "core/current_selection.h"
#include "core/mesh.h"
#include "core/synthesis.h"

namespace {

int32_t ReadI32(const uint8_t* data) {
  uint32_t value = 0;
  std::memcpy(&value, data, 4);
  return static_cast<int32_t>(value);
}

void Check(bool condition) {
  if (!condition) {
    __builtin_trap();
  }
}

void CheckMesh(const KeyImageRecord& keyImage, int half) {
  const auto& slots = keyImage.triangles[half];
  const auto firstEmpty = std::find(slots.begin(), slots.end(), nullptr);
  Check(std::all_of(firstEmpty, slots.end(), [](const auto& t) { return t == nullptr; }));
  std::array<bool, kMaxTriangles> listed{};
  for (int32_t slot : keyImage.drawOrder[half]) {
    Check(slot >= 0 && slot < kMaxTriangles && !listed[slot]);
    listed[slot] = true;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  constexpr std::size_t kHeader = 9;
  constexpr std::size_t kPair = 17;
  if (size < kHeader) {
    return 0;
  }
  auto layer = std::make_unique<LayerRecord>();
  auto& keyImage = layer->keyImages[0];
  keyImage = std::make_unique<KeyImageRecord>();
  keyImage->width = ReadI32(data);
  keyImage->height = ReadI32(data + 4);
  keyImage->textureWidth = 1;
  keyImage->textureHeight = 1;
  const float t = static_cast<float>(data[8]) / 255.0f;
  const std::size_t pairs = std::min<std::size_t>((size - kHeader) / kPair, kMaxPoints);
  for (std::size_t j = 0; j < pairs; ++j) {
    const uint8_t* pair = data + kHeader + j * kPair;
    for (int half = 0; half < 2; ++half) {
      keyImage->points[half][j] = std::make_unique<ControlPoint>(
          ControlPoint{.present = 1,
                       .x = ReadI32(pair + 8 * half),
                       .y = ReadI32(pair + 8 * half + 4),
                       .noInformation = static_cast<uint8_t>((pair[16] >> half) & 1)});
    }
  }
  for (int half = 0; half < 2; ++half) {
    BuildMesh(*keyImage, keyImage->width, keyImage->height, half, keyImage->drawOrder[half]);
    CheckMesh(*keyImage, half);
  }

  layerTable[0] = std::move(layer);
  currentLayer = 0;
  currentKeyImage = 0;
  selectedPoint = 0;
  static std::array<std::array<Vertex2D, kFrameListVertices>, 2> lists;
  std::array<int32_t, 2> counts{};
  int32_t reportList = -1;
  int32_t reportVertex = -1;
  for (uint8_t identity : {0, 1}) {
    BuildFrameTriangles({lists[0], lists[1]}, counts, *layerTable[0]->keyImages[0], t, &reportList,
                        &reportVertex, identity);
    for (int list = 0; list < 2; ++list) {
      Check(counts[list] >= 0 && counts[list] <= kMaxTriangles);
      for (int i = 0; i < 3 * counts[list]; ++i) {
        const Vertex2D& v = lists[list][i];
        Check(std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.u) && std::isfinite(v.v));
      }
    }
    Check(reportVertex < 3 * kMaxTriangles);
  }
  layerTable[0].reset();
  return 0;
}
