#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/morph_vertices.h"
#include "kit/kit.h"
#include "viewer/playback_document.h"

// Where and how the open document is drawn on the 1280 x 720 back buffer. The start-up fits
// layer 0 into the window; the loop advances `position`.
struct ViewTransform {
  int32_t centreX = 0;  // back-buffer point where the layer centre is drawn
  int32_t centreY = 0;
  int32_t halfWidth = 0;  // layer 0's size halved in integer division
  int32_t halfHeight = 0;
  double scaleX = 0.0;
  double scaleY = 0.0;
  double rotation = 0.0;                       // radians about the window centre
  std::unique_ptr<PlaybackDocument> document;  // the shown document, or none
  int32_t mirror = 0;                          // non-zero mirrors the view horizontally
  float position = 0.0f;                       // play position in key images
};

// Each list holds up to 300 triangles.
inline constexpr int kPlaybackVerticesPerList = 3 * kMaxTriangles;

using PlaybackVertexBuffers = std::array<std::vector<Vertex2D>, 2>;

// The vertex table and the two triangle lists, made once and refilled for every layer drawn.
// Set h of the table is filled from half h; its corner entries hold the corners of a used
// rectangle (set 0 the current key image's, set 1 the next one's).
extern MorphVertexTable playbackVertices;
extern PlaybackVertexBuffers playbackVertexBuffers;

// Allocates both vertex lists; returns 0.
int AllocVertexBuffers();
// Frees both vertex lists; drawing does nothing until they are allocated again.
void ReleaseVertexBuffers();

// Draws every enabled layer of the view's document at the view's position, from the last layer
// to layer 0, each as two cross-faded triangle lists from the atlas. All layers show the key
// image at the position's whole part (reduced modulo layer 0's count), blending towards the
// next by its fraction; a negative fraction is drawn as 0. A layer whose slot at that index, or
// the slot after it (modulo the layer's count), is empty is left out. Draws nothing without an
// atlas or when layer 0's count is 0. Needs the plain alpha blend mode and the texture filter
// set by the caller. Returns 0.
int DrawPlaybackFrame(const ViewTransform& view);

// Fills both lists for one layer: list 0 is current's half-0 mesh textured from its own atlas
// rectangle, list 1 current's half-1 mesh textured from next's, both at the point positions
// blended by t in window space. Each buffer holds kPlaybackVerticesPerList vertices; counts
// receive the triangle counts. The layer's maxima must be at most 300, as the reader ensures.
void BuildPlaybackTriangles(const ViewerKeyImage& current, PlaybackVertexBuffers& buffers,
                            std::array<int32_t, 2>& counts, const ViewerKeyImage& next,
                            const LayerRecord& layer, const PlaybackDocument& document, float t,
                            const ViewTransform& view);

// Moves the present points of set 0 towards set 1 by t; corners stay.
void BlendPlaybackPoints(const LayerRecord& layer, const ViewerKeyImage& current,
                         MorphVertexTable& table, float t);
