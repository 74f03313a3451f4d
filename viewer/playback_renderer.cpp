#include "viewer/playback_renderer.h"

#include <algorithm>
#include <cmath>

MorphVertexTable playbackVertices;
PlaybackVertexBuffers playbackVertexBuffers;

namespace {

// The layer's centre to the origin, scaled (z flattened), rotated, then to the window point.
Matrix4x4 ViewMatrix(const ViewTransform& view) {
  const double scaleX = view.mirror != 0 ? -view.scaleX : view.scaleX;
  Matrix4x4 m = MatrixTranslate(static_cast<float>(-view.halfWidth),
                                static_cast<float>(-view.halfHeight), 0.0f);
  m = MatrixMultiply(
      m, MatrixScale(static_cast<float>(scaleX), static_cast<float>(view.scaleY), 0.0f));
  m = MatrixMultiply(m, MatrixRotateZ(static_cast<float>(view.rotation)));
  return MatrixMultiply(
      m, MatrixTranslate(static_cast<float>(view.centreX), static_cast<float>(view.centreY), 0.0f));
}

void SetUsedRectCorners(MorphVertexSet& set, const ViewerKeyImage& key) {
  SetMorphCorners(set, static_cast<float>(key.usedLeft), static_cast<float>(key.usedTop),
                  static_cast<float>(key.usedRight), static_cast<float>(key.usedBottom));
}

// The whole part of the play position reduced modulo layer 0's count, and its fraction. The
// fraction is taken before the reduction; below 0 (the backward loop's one frame between
// minus the speed and 0) it is drawn as 0, which shows the first key image unblended.
void SplitPosition(float position, int32_t count, int32_t& index, float& fraction) {
  index = 0;
  fraction = 0.0f;
  if (!std::isfinite(position)) {
    return;
  }
  const float whole = std::trunc(position);
  fraction = std::max(0.0f, position - whole);
  if (whole >= static_cast<float>(count)) {
    index = static_cast<int32_t>(std::fmod(static_cast<double>(whole), count));
  } else if (whole > 0.0f) {
    index = static_cast<int32_t>(whole);
  }
}

}  // namespace

int AllocVertexBuffers() {
  for (std::vector<Vertex2D>& buffer : playbackVertexBuffers) {
    buffer.assign(kPlaybackVerticesPerList, Vertex2D{});
  }
  return 0;
}

void ReleaseVertexBuffers() {
  for (std::vector<Vertex2D>& buffer : playbackVertexBuffers) {
    buffer = {};
  }
}

void BlendPlaybackPoints(const LayerRecord& layer, const ViewerKeyImage& current,
                         MorphVertexTable& table, float t) {
  for (int32_t slot = 0; slot < layer.maxPointCount; ++slot) {
    if (current.points[0][slot].present != 0) {
      BlendMorphEntry(table, MorphEntry(slot), t);
    }
  }
}

void BuildPlaybackTriangles(const ViewerKeyImage& current, PlaybackVertexBuffers& buffers,
                            std::array<int32_t, 2>& counts, const ViewerKeyImage& next,
                            const LayerRecord& layer, const PlaybackDocument& document, float t,
                            const ViewTransform& view) {
  const Matrix4x4 m = ViewMatrix(view);
  counts = {0, 0};

  // Each vertex is transformed once, before blending; the untransformed corners give the
  // corners' texture coordinates.
  const std::array<const ViewerKeyImage*, 2> textured = {&current, &next};
  std::array<MorphVertexSet, 2> corners;
  for (int half = 0; half < 2; ++half) {
    SetUsedRectCorners(corners[half], *textured[half]);
    for (int entry = 0; entry < kMorphCornerEntries; ++entry) {
      playbackVertices[half][entry] = TransformMorphVertex(corners[half][entry], m);
    }
    for (int32_t slot = 0; slot < layer.maxPointCount; ++slot) {
      const ControlPoint& point = current.points[half][slot];
      if (point.present != 0) {
        const MorphVertex position = {static_cast<float>(point.x), static_cast<float>(point.y),
                                      static_cast<float>(point.z)};
        playbackVertices[half][MorphEntry(slot)] = TransformMorphVertex(position, m);
      }
    }
  }
  BlendPlaybackPoints(layer, current, playbackVertices, t);

  const BlendWeights weights = BlendWeightsAt(t);
  const std::array<int32_t, 2> listWeights = {weights.current, weights.next};
  const float atlasWidth = static_cast<float>(document.atlasWidth);
  const float atlasHeight = static_cast<float>(document.atlasHeight);
  const MorphVertexSet& moved = playbackVertices[0];
  for (int half = 0; half < 2; ++half) {
    const ViewerKeyImage& source = *textured[half];
    const float offsetX = static_cast<float>(source.atlasX) - static_cast<float>(source.usedLeft);
    const float offsetY = static_cast<float>(source.atlasY) - static_cast<float>(source.usedTop);
    Vertex2D* out = buffers[half].data();
    for (int32_t k = 0; k < layer.maxTriangleCount; ++k) {
      int32_t slot = current.drawOrder[half][k];
      if (slot < 0 || slot >= layer.maxTriangleCount) {
        slot = 0;
      }
      const MeshTriangle& triangle = current.triangles[half][slot];
      if (triangle.present == 0) {
        continue;
      }
      const std::array<int32_t, 3> ids = {triangle.vertex0, triangle.vertex1, triangle.vertex2};
      // Both lists are culled on the current key image's moved vertices. Mirroring turns
      // every triangle over, so the test turns with it.
      const MorphVertex& p0 = moved[MorphEntry(ids[0])];
      const MorphVertex& p1 = moved[MorphEntry(ids[1])];
      const MorphVertex& p2 = moved[MorphEntry(ids[2])];
      if (view.mirror != 0 ? IsFoldedOver(p0, p2, p1) : IsFoldedOver(p0, p1, p2)) {
        continue;
      }
      const std::array<int32_t, 3> storedX = {triangle.x0, triangle.x1, triangle.x2};
      const std::array<int32_t, 3> storedY = {triangle.y0, triangle.y1, triangle.y2};
      for (int j = 0; j < 3; ++j) {
        const int entry = MorphEntry(ids[j]);
        // A corner is the list's own key image's rectangle corner, not blended; a point is
        // the blended position in both lists.
        const bool isCorner = ids[j] < 0;
        const MorphVertex& position = isCorner ? playbackVertices[half][entry] : moved[entry];
        const float x = isCorner ? corners[half][entry].x : static_cast<float>(storedX[j]);
        const float y = isCorner ? corners[half][entry].y : static_cast<float>(storedY[j]);
        *out++ = MakeFrameVertex(position, listWeights[half], (x + offsetX) / atlasWidth,
                                 (y + offsetY) / atlasHeight);
      }
      ++counts[half];
    }
  }
}

int DrawPlaybackFrame(const ViewTransform& view) {
  const PlaybackDocument* document = view.document.get();
  // Without an atlas nothing would show; without a key image in layer 0 there is no cycle.
  if (document == nullptr || document->atlasImage < 0 || document->layers.empty() ||
      playbackVertexBuffers[0].size() < kPlaybackVerticesPerList) {
    return 0;
  }
  const int32_t count = document->layers[0].record.keyImageCount;
  if (count <= 0) {
    return 0;
  }
  int32_t index = 0;
  float fraction = 0.0f;
  SplitPosition(view.position, count, index, fraction);
  // A list at weight 0 (the next image at the very start of a step) leaves every pixel as it
  // was, so it is not drawn at all.
  const BlendWeights weights = BlendWeightsAt(fraction);
  const std::array<bool, 2> visible = {weights.current > 0, weights.next > 0};
  std::array<int32_t, 2> counts{};
  for (auto layer = document->layers.rbegin(); layer != document->layers.rend(); ++layer) {
    const std::vector<std::optional<ViewerKeyImage>>& keys = layer->keyImages;
    if (layer->record.enabled == 0 || index >= static_cast<int32_t>(keys.size())) {
      continue;
    }
    // A layer is drawn where its slot holds a key image and so does the slot it blends
    // towards; an empty slot on either side leaves the layer out at that position.
    const std::optional<ViewerKeyImage>& current = keys[index];
    const std::optional<ViewerKeyImage>& next = keys[(index + 1) % keys.size()];
    if (!current || !next) {
      continue;
    }
    BuildPlaybackTriangles(*current, playbackVertexBuffers, counts, *next, layer->record, *document,
                           fraction, view);
    for (int list = 0; list < 2; ++list) {
      if (visible[list]) {
        DrawTexturedTriangles(playbackVertexBuffers[list].data(), counts[list],
                              document->atlasImage, 1);
      }
    }
  }
  return 0;
}
