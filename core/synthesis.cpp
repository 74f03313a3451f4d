#include "core/synthesis.h"

#include <algorithm>

#include "core/current_selection.h"

MorphVertexTable morphVertices;

namespace {

constexpr float kPreviewSize = 800.0f;

const KeyImageRecord* CurrentKeyImage() {
  if (currentLayer < 0 || currentLayer >= kMaxLayers || layerTable[currentLayer] == nullptr ||
      currentKeyImage < 0 || currentKeyImage >= kMaxKeyImages) {
    return nullptr;
  }
  return layerTable[currentLayer]->keyImages[currentKeyImage].get();
}

// The fit into the preview: the current key image's longer side fills the area, and K is
// centred along its own shorter side.
Matrix4x4 PreviewTransform(const KeyImageRecord& keyImage) {
  float scale = 1.0f;
  const KeyImageRecord* current = CurrentKeyImage();
  // A key image whose file could not be loaded has no size to fit.
  if (current != nullptr && current->width > 0 && current->height > 0) {
    const auto byWidth = static_cast<float>(kPreviewSize / current->width);
    const auto byHeight = static_cast<float>(kPreviewSize / current->height);
    scale = std::min(byWidth, byHeight);
  }
  float offsetX = 0.0f;
  float offsetY = 0.0f;
  if (keyImage.width > keyImage.height) {
    offsetY = (kPreviewSize - static_cast<float>(keyImage.height) * scale) * 0.5f;
  } else {
    offsetX = (kPreviewSize - static_cast<float>(keyImage.width) * scale) * 0.5f;
  }
  return MatrixMultiply(MatrixScale(scale, scale, scale), MatrixTranslate(offsetX, offsetY, 0.0f));
}

void FillTable(MorphVertexTable& table, const KeyImageRecord& keyImage, const Matrix4x4& m) {
  const auto width = static_cast<float>(keyImage.width);
  const auto height = static_cast<float>(keyImage.height);
  for (int half = 0; half < 2; ++half) {
    MorphVertexSet& set = table[half];
    SetMorphCorners(set, 0.0f, 0.0f, width, height);
    for (int e = 0; e < kMorphCornerEntries; ++e) {
      set[e] = TransformMorphVertex(set[e], m);
    }
    for (int j = 0; j < kMaxPoints; ++j) {
      if (const ControlPoint* point = keyImage.points[half][j].get(); point != nullptr) {
        const MorphVertex position{static_cast<float>(LoadCoordinate(point->x)),
                                   static_cast<float>(LoadCoordinate(point->y)),
                                   static_cast<float>(point->z)};
        set[MorphEntry(j)] = TransformMorphVertex(position, m);
      }
    }
  }
}

}  // namespace

void BlendControlPoints(MorphVertexTable& table, const KeyImageRecord& keyImage, float t) {
  for (int j = 0; j < kMaxPoints; ++j) {
    if (keyImage.points[0][j] != nullptr) {
      BlendMorphEntry(table, MorphEntry(j), t);
    }
  }
}

void BuildFrameTriangles(std::array<FrameVertexList, 2> buffers, std::array<int32_t, 2>& counts,
                         const KeyImageRecord& keyImage, float t, int32_t* reportList,
                         int32_t* reportVertex, uint8_t identity) {
  const Matrix4x4 m = identity != 0 ? MatrixIdentity() : PreviewTransform(keyImage);
  counts = {0, 0};
  FillTable(morphVertices, keyImage, m);
  BlendControlPoints(morphVertices, keyImage, t);
  const BlendWeights weights = BlendWeightsAt(t);
  const int32_t selected = selectedPoint.load();
  if (reportVertex != nullptr) {
    *reportVertex = -1;
  }

  const MorphVertexSet& moved = morphVertices[0];
  const auto textureWidth = static_cast<float>(keyImage.textureWidth);
  const auto textureHeight = static_cast<float>(keyImage.textureHeight);
  for (int list = 0; list < 2; ++list) {
    const int32_t weight = list == 0 ? weights.current : weights.next;
    for (int32_t entry : keyImage.drawOrder[list]) {
      const int32_t slot = (entry >= 0 && entry < kMaxTriangles) ? entry : 0;
      const MeshTriangle* triangle = keyImage.triangles[list][slot].get();
      if (triangle == nullptr) {
        continue;
      }
      const int32_t ids[3] = {triangle->vertex0, triangle->vertex1, triangle->vertex2};
      const int32_t xs[3] = {triangle->x0, triangle->x1, triangle->x2};
      const int32_t ys[3] = {triangle->y0, triangle->y1, triangle->y2};
      if (IsFoldedOver(moved[MorphEntry(ids[0])], moved[MorphEntry(ids[1])],
                       moved[MorphEntry(ids[2])])) {
        continue;
      }
      const int32_t first = 3 * counts[list];
      for (int v = 0; v < 3; ++v) {
        buffers[list][first + v] = MakeFrameVertex(moved[MorphEntry(ids[v])], weight,
                                                   static_cast<float>(xs[v]) / textureWidth,
                                                   static_cast<float>(ys[v]) / textureHeight);
        if (reportVertex != nullptr && selected >= 0 && ids[v] == selected) {
          if (reportList != nullptr) {
            *reportList = list;
          }
          *reportVertex = first + v;
        }
      }
      ++counts[list];
    }
  }
}
