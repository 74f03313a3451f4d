// Scan conversion of textured triangles.
//
// A pixel is covered when its centre (x + 0.5, y + 0.5) lies inside the triangle, with
// half-open rules on both axes: a row is drawn when top <= y + 0.5 < bottom, and a pixel
// when left <= x + 0.5 < right. Every edge is evaluated from its upper endpoint (vertices
// ordered by y, then x) with the same arithmetic in each triangle that has it, so two
// triangles sharing an edge agree on it exactly: no pixel between them is missed or drawn
// twice. (The build compiles with -ffp-contract=off so no fused multiply-add can change a
// rounding between the two evaluations.)
#ifndef KIT_TRIANGLE_RASTER_H_INCLUDED
#define KIT_TRIANGLE_RASTER_H_INCLUDED

#include "kit/blend.h"
#include "kit/draw_state.h"
#include "kit/kit.h"
#include "kit/texture_span.h"

struct TriangleSetup {
  // Vertices in stored target pixels, ordered by y, then x.
  double x[3];
  double y[3];
  double slopeLong;   // x per row along vertex 0 -> 2
  double slopeUpper;  // along 0 -> 1
  double slopeLower;  // along 1 -> 2
  int rowTop;         // first row whose centre is at or below vertex 0
  int rowMiddle;      // first row at or below vertex 1
  int rowBottom;      // first row at or below vertex 2 (not drawn)
  bool longEdgeLeft;  // the edge 0 -> 2 bounds the spans on the left
  // Texel position (texel centres at whole numbers) at vertex 0 and its gradients.
  double u0;
  double dudx;
  double dudy;
  double v0;
  double dvdx;
  double dvdy;
  SourceShade shade;
};

// Prepares the triangle of three vertices drawn into a target of the given scale (stored
// pixels per visible pixel) with a texture of the given size. False when it can cover no
// pixel: zero area or a coordinate that is not finite.
bool SetUpTriangle(const Vertex2D* vertices, int scale, int textureWidth, int textureHeight,
                   TriangleSetup* setup);

// Draws the triangle's pixels on rows rowBegin <= y < rowEnd within the clip.
void RasterizeTriangle(const TriangleSetup& setup, Image& target, const ClipBox& clip, int rowBegin,
                       int rowEnd, const TextureSampler& sampler, TexturedSpanFunction span);

#endif  // KIT_TRIANGLE_RASTER_H_INCLUDED
