#include "viewer/playback_renderer.h"

#include <algorithm>
#include <cmath>

PlaybackVertexTable playbackVertices;
PlaybackVertexBuffers playbackVertexBuffers;

namespace {

constexpr int kCornerEntries = 4;

// A point as a row vector (x, y, z, 1) times m.
PlaybackVertex Transform(const Matrix4x4& m, float x, float y, float z) {
  return {x * m.m[0][0] + y * m.m[1][0] + z * m.m[2][0] + m.m[3][0],
          x * m.m[0][1] + y * m.m[1][1] + z * m.m[2][1] + m.m[3][1],
          x * m.m[0][2] + y * m.m[1][2] + z * m.m[2][2] + m.m[3][2]};
}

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

// Corner entries 0 to 3 (ids -4 to -1) of a used rectangle.
std::array<PlaybackVertex, kCornerEntries> UsedRectCorners(const ViewerKeyImage& key) {
  const float left = static_cast<float>(key.usedLeft);
  const float right = static_cast<float>(key.usedRight);
  const float top = static_cast<float>(key.usedTop);
  const float bottom = static_cast<float>(key.usedBottom);
  return {{{right, top, 0.0f}, {left, top, 0.0f}, {right, bottom, 0.0f}, {left, bottom, 0.0f}}};
}

// The cross-fade weights: the next image is fully in from half way, the current one stays
// until nine tenths and fades out by the end.
std::array<int, 2> BlendWeights(float t) {
  const double f = 255.0 * t;
  return {static_cast<int>(std::min(255.0, 10.0 * (255.0 - f))),
          static_cast<int>(std::min(255.0, 2.0 * f))};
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
                         PlaybackVertexTable& table, float t) {
  for (int32_t v = kCornerEntries; v < layer.maxPointCount + kCornerEntries; ++v) {
    if (current.points[0][v - kCornerEntries].present == 0) {
      continue;
    }
    PlaybackVertex& moved = table[0][v];
    const PlaybackVertex& target = table[1][v];
    moved.x = moved.x + static_cast<float>(t * (target.x - moved.x));
    moved.y = moved.y + static_cast<float>(t * (target.y - moved.y));
    moved.z = moved.z + static_cast<float>(t * (target.z - moved.z));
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
  std::array<std::array<PlaybackVertex, kCornerEntries>, 2> corners;
  for (int half = 0; half < 2; ++half) {
    corners[half] = UsedRectCorners(*textured[half]);
    for (int v = 0; v < kCornerEntries; ++v) {
      const PlaybackVertex& c = corners[half][v];
      playbackVertices[half][v] = Transform(m, c.x, c.y, c.z);
    }
    for (int32_t v = kCornerEntries; v < layer.maxPointCount + kCornerEntries; ++v) {
      const ControlPoint& point = current.points[half][v - kCornerEntries];
      if (point.present != 0) {
        playbackVertices[half][v] =
            Transform(m, static_cast<float>(point.x), static_cast<float>(point.y),
                      static_cast<float>(point.z));
      }
    }
  }
  BlendPlaybackPoints(layer, current, playbackVertices, t);

  const std::array<int, 2> weights = BlendWeights(t);
  const float atlasWidth = static_cast<float>(document.atlasWidth);
  const float atlasHeight = static_cast<float>(document.atlasHeight);
  const auto& moved = playbackVertices[0];
  for (int half = 0; half < 2; ++half) {
    const ViewerKeyImage& source = *textured[half];
    const uint32_t colour = PackVertexColor(255, 255, 255, weights[half]);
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
      // Every stored triangle has d >= 0 in its own image; d < 0 means the blend folded it
      // over. Mirroring flips the sign, and the test with it.
      const PlaybackVertex& p0 = moved[ids[0] + kCornerEntries];
      const PlaybackVertex& p1 = moved[ids[1] + kCornerEntries];
      const PlaybackVertex& p2 = moved[ids[2] + kCornerEntries];
      const float d = (p2.x - p0.x) * (p1.y - p0.y) - (p1.x - p0.x) * (p2.y - p0.y);
      if (view.mirror != 0 ? d > 0.0f : d < 0.0f) {
        continue;
      }
      const std::array<int32_t, 3> storedX = {triangle.x0, triangle.x1, triangle.x2};
      const std::array<int32_t, 3> storedY = {triangle.y0, triangle.y1, triangle.y2};
      for (int j = 0; j < 3; ++j) {
        const int32_t entry = ids[j] + kCornerEntries;
        // A corner is the list's own key image's rectangle corner, not blended; a point is
        // the blended position in both lists.
        const bool isCorner = ids[j] < 0;
        const PlaybackVertex& position = isCorner ? playbackVertices[half][entry] : moved[entry];
        const float x = isCorner ? corners[half][entry].x : static_cast<float>(storedX[j]);
        const float y = isCorner ? corners[half][entry].y : static_cast<float>(storedY[j]);
        Vertex2D& vertex = *out++;
        vertex.x = position.x;
        vertex.y = position.y;
        vertex.z = position.z;
        vertex.rhw = 1.0f;
        vertex.color = colour;
        vertex.u = (x - static_cast<float>(source.usedLeft) + static_cast<float>(source.atlasX)) /
                   atlasWidth;
        vertex.v = (y - static_cast<float>(source.usedTop) + static_cast<float>(source.atlasY)) /
                   atlasHeight;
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
  const float p = view.position;
  int32_t index = 0;
  float fraction = 0.0f;
  if (std::isfinite(p)) {
    const float whole = std::trunc(p);
    fraction = std::max(0.0f, p - whole);
    if (whole >= static_cast<float>(count)) {
      index = static_cast<int32_t>(std::fmod(static_cast<double>(whole), count));
    } else if (whole > 0.0f) {
      index = static_cast<int32_t>(whole);
    }
  }
  std::array<int32_t, 2> counts{};
  for (auto layer = document->layers.rbegin(); layer != document->layers.rend(); ++layer) {
    const auto& keys = layer->keyImages;
    if (layer->record.enabled == 0 || index >= static_cast<int32_t>(keys.size())) {
      continue;
    }
    const ViewerKeyImage& next = keys[(index + 1) % keys.size()];
    BuildPlaybackTriangles(keys[index], playbackVertexBuffers, counts, next, layer->record,
                           *document, fraction, view);
    DrawTexturedTriangles(playbackVertexBuffers[0].data(), counts[0], document->atlasImage, 1);
    DrawTexturedTriangles(playbackVertexBuffers[1].data(), counts[1], document->atlasImage, 1);
  }
  return 0;
}
