#ifndef CORE_MESH_H_INCLUDED
#define CORE_MESH_H_INCLUDED

// The Delaunay mesh of one half of a key image and the order its triangles are drawn in.
//
// The mesh covers the key image's rectangle: its vertices are the four corners and the
// half's present control points that carry information (noInformation 0), inserted one by one
// in slot order. Afterwards every triangle is turned counter-clockwise on screen (y down) and
// the draw order lists the triangles touching points hidden in the other image first and the
// triangles touching a corner last. The synthesis draws from the stored triangles; a mesh goes
// stale when its points change and is rebuilt by the callers (store, preview, generation).

#include <array>
#include <cstdint>

#include "core/records.h"

// Squared distance from (px, py) to the triangle's circumcentre minus the squared
// circumradius: negative inside the circumcircle. Not a number for collinear vertices, so
// every comparison with it fails and such a triangle never joins a cavity.
double IncircleValue(const MeshTriangle& triangle, int32_t px, int32_t py);

// Rebuilds the mesh of half `half` (0 or 1) of `keyImage` over a width x height rectangle and
// fills `drawOrder` (callers pass the key image's own drawOrder[half]). Reads both halves'
// points: the other half decides the draw keys.
//
// A half holds at most 300 triangles (149 inserted points fill it); a point whose fan would
// not fit is left out of the mesh. The present triangles always end in the lowest slots.
void BuildMesh(KeyImageRecord& keyImage, int32_t width, int32_t height, int half,
               std::array<int32_t, kMaxTriangles>& drawOrder);

#endif  // CORE_MESH_H_INCLUDED
