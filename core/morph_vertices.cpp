#include "core/morph_vertices.h"

#include <algorithm>

MorphVertex TransformMorphVertex(const MorphVertex& p, const Matrix4x4& m) {
  return {p.x * m.m[0][0] + p.y * m.m[1][0] + p.z * m.m[2][0] + m.m[3][0],
          p.x * m.m[0][1] + p.y * m.m[1][1] + p.z * m.m[2][1] + m.m[3][1],
          p.x * m.m[0][2] + p.y * m.m[1][2] + p.z * m.m[2][2] + m.m[3][2]};
}

void SetMorphCorners(MorphVertexSet& set, float left, float top, float right, float bottom) {
  set[MorphEntry(kCornerTopRight)] = {right, top, 0};
  set[MorphEntry(kCornerTopLeft)] = {left, top, 0};
  set[MorphEntry(kCornerBottomRight)] = {right, bottom, 0};
  set[MorphEntry(kCornerBottomLeft)] = {left, bottom, 0};
}

void BlendMorphEntry(MorphVertexTable& table, int entry, float t) {
  const auto blend = [t](float& from, float to) {
    const float step = t * (to - from);
    from = from + step;
  };
  MorphVertex& moved = table[0][entry];
  const MorphVertex& target = table[1][entry];
  blend(moved.x, target.x);
  blend(moved.y, target.y);
  blend(moved.z, target.z);
}

BlendWeights BlendWeightsAt(float t) {
  const double f = 255.0 * static_cast<double>(t);
  return {static_cast<int32_t>(std::min((255.0 - f) * 10.0, 255.0)),
          static_cast<int32_t>(std::min(2.0 * f, 255.0))};
}

bool IsFoldedOver(const MorphVertex& p0, const MorphVertex& p1, const MorphVertex& p2) {
  const float lhs = (p2.x - p0.x) * (p1.y - p0.y);
  const float rhs = (p1.x - p0.x) * (p2.y - p0.y);
  return lhs < rhs;
}

Vertex2D MakeFrameVertex(const MorphVertex& position, int32_t weight, float u, float v) {
  return Vertex2D{.x = position.x,
                  .y = position.y,
                  .z = position.z,
                  .rhw = 1.0f,
                  .color = PackVertexColor(255, 255, 255, weight),
                  .u = u,
                  .v = v};
}
