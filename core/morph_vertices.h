#ifndef CORE_MORPH_VERTICES_H_INCLUDED
#define CORE_MORPH_VERTICES_H_INCLUDED

// The vertex table of an in-between and the steps that turn it into textured triangles,
// shared by the editor's synthesis and the viewer's renderer so both blend alike.
//
// A table has two sets of 304 vertices; set h belongs to half h. Entries 0..3 are the
// corners, entry 4 + j is point slot j, so mesh vertex id v lives at entry v + 4. Blending
// moves set 0 towards set 1; afterwards set 0 holds the moved positions.

#include <array>
#include <cstdint>

#include "core/records.h"
#include "kit/kit.h"

inline constexpr int kMorphCornerEntries = 4;
inline constexpr int kMorphEntries = kMorphCornerEntries + kMaxPoints;

struct MorphVertex {
  float x = 0;
  float y = 0;
  float z = 0;
};

using MorphVertexSet = std::array<MorphVertex, kMorphEntries>;
using MorphVertexTable = std::array<MorphVertexSet, 2>;

// Entry of a mesh vertex id (a point slot or a corner code).
constexpr int MorphEntry(int32_t vertexId) {
  return vertexId + kMorphCornerEntries;
}

// The position as a row vector (x, y, z, 1) times m, in single precision.
MorphVertex TransformMorphVertex(const MorphVertex& position, const Matrix4x4& m);

// Writes the corner entries of a set, untransformed, z = 0: entry 0 (right, top) for id -4,
// 1 (left, top) for -3, 2 (right, bottom) for -2, 3 (left, bottom) for -1.
void SetMorphCorners(MorphVertexSet& set, float left, float top, float right, float bottom);

// Moves entry `entry` of set 0 by t towards the same entry of set 1: for x, y and z,
// set0 + t * (set1 - set0), each step rounded to a float.
void BlendMorphEntry(MorphVertexTable& table, int entry, float t);

// The cross-fade weights at t (0..1) as vertex alphas: the current image stays opaque until
// nine tenths and fades out by the end; the next one fades in over the first half.
struct BlendWeights {
  int32_t current;  // a0
  int32_t next;     // a1
};
BlendWeights BlendWeightsAt(float t);

// True when the triangle runs clockwise on screen (y down): its moved vertices have folded
// over relative to the mesh, which stores every triangle counter-clockwise or flat. Flat
// triangles are not folded. Passing p2 and p1 swapped tests for the mirrored view.
bool IsFoldedOver(const MorphVertex& p0, const MorphVertex& p1, const MorphVertex& p2);

// A white vertex at the position with the weight as alpha and texture coordinates u, v.
Vertex2D MakeFrameVertex(const MorphVertex& position, int32_t weight, float u, float v);

#endif  // CORE_MORPH_VERTICES_H_INCLUDED
