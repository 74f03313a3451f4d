#ifndef CORE_SYNTHESIS_H_INCLUDED
#define CORE_SYNTHESIS_H_INCLUDED

// The in-between of a key image K at a fraction t towards the next key image of its layer, as
// two textured triangle lists over the same moved vertices: list 0 is half 0's mesh textured
// with K, list 1 half 1's mesh textured with the next key image, drawn over it. The caller
// draws them under premultiplied-alpha blending:
//   DrawTexturedTriangles(buffers[0], counts[0], K.texture, 1);
//   DrawTexturedTriangles(buffers[1], counts[1], next.texture, 1);
//
// Used by the preview thread (fitted into the 800 x 800 preview) and by the frame writer on
// the main thread while the preview is parked (image pixels); never by both at once.

#include <array>
#include <cstdint>
#include <span>

#include "core/morph_vertices.h"
#include "core/records.h"
#include "kit/kit.h"

// Vertices of one triangle list: three per triangle, 300 triangles.
inline constexpr int kFrameListVertices = 3 * kMaxTriangles;
using FrameVertexList = std::span<Vertex2D, kFrameListVertices>;

// The synthesis' working table, reused by every call.
extern MorphVertexTable morphVertices;

// Fills both lists and their triangle counts for key image `keyImage` at fraction t.
//
// Without identity the picture is fitted into the 800 x 800 preview at the scale of the
// current key image of the current layer (so all layers of a preview share one scale; 1 when
// that key image is absent or has no size) and centred by K's own proportions; with identity
// positions are K's pixels. Triangles whose moved vertices fold over are left out.
//
// reportVertex (optional) receives -1, or, when the manual editor's selected point is a vertex
// of an emitted triangle, the index within its list of the last such vertex; reportList
// (optional) then receives that list's number.
void BuildFrameTriangles(std::array<FrameVertexList, 2> buffers, std::array<int32_t, 2>& counts,
                         const KeyImageRecord& keyImage, float t, int32_t* reportList,
                         int32_t* reportVertex, uint8_t identity);

// Moves set 0 of the table towards set 1 by t for every present point slot of half 0;
// corners stay.
void BlendControlPoints(MorphVertexTable& table, const KeyImageRecord& keyImage, float t);

#endif  // CORE_SYNTHESIS_H_INCLUDED
