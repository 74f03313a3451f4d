// The preview thread: owns the kit window (800 x 800) for the life of the editor and shows
// the document live over a drifting grey-and-white checkerboard. While the manual editor is
// closed it shows the current key image at rest; while it is open, the mode in
// `previewMode`: the current pair morphing, the current layer's animation, every layer's
// animation, or the current pair in every layer, with the mesh overlay and a marker on the
// selected control point. Other threads park it through the pause handshake.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <latch>

#include "core/synthesis.h"
#include "kit/kit.h"

using PreviewVertexBuffers = std::array<std::array<Vertex2D, kFrameListVertices>, 2>;

// The two triangle lists of every build, published by the preview thread before the kit
// starts and never freed; nullptr until then.
extern std::atomic<PreviewVertexBuffers*> previewVertexBuffers;

// The kit window once the kit runs, else nullptr.
extern std::atomic<KitWindowHandle> kitWindow;

// What the frame loop keeps from one frame to the next.
struct PreviewState {
  double phase = 0;  // the checkerboard's drift direction
  double offsetX = 0;
  double offsetY = 0;
  float pairFraction = 0;       // t of the pair modes; the animation modes store theirs here
  float animationPosition = 0;  // p of the animation modes
  std::array<int32_t, 2> counts{};
  int32_t reportList = -1;  // where the last build put the selected point, -1 for nowhere
  int32_t reportVertex = -1;
  uint32_t grey = 0;
  uint32_t white = 0;
};

// The thread's body: sets the kit up, counts `kitStartEnded` down once the start has ended
// (kitWindow is set by then, or previewThreadEnded when it failed), then runs the frame loop
// until the kit window is gone. Returns -1 when the kit cannot start (the editor then runs
// without a preview), else 0. Whatever the reason, sets previewThreadEnded just before it
// returns.
int PreviewThread(std::latch& kitStartEnded);

// Draws one frame into the current draw target: the checkerboard, then the display mode.
// `keys` is the frame's keyboard snapshot (B and N hide lists and overlays).
void DrawPreviewFrame(PreviewState& state, PreviewVertexBuffers& buffers,
                      const unsigned char (&keys)[kKeyCount]);

// Draws the three edges of each of the first `count` triangles of `list` as lines, in a grey
// that moves 8 levels on at every call.
void DrawMeshOverlay(int32_t count, const Vertex2D* list);

// Starts the preview thread once per process and returns once the kit's start on it has
// ended: kitWindow is set then, or previewThreadEnded is 1 when the kit could not start.
// Later calls do nothing. The thread itself is never waited for.
void StartPreviewThread();
