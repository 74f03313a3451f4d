// The kit's global drawing state: the current draw target, blend mode, texture filter,
// clip rectangle and clear colour, and the back buffer. One thread at a time uses it.
#ifndef KIT_DRAW_STATE_H_INCLUDED
#define KIT_DRAW_STATE_H_INCLUDED

#include <cstdint>

#include "kit/image.h"

// A clip rectangle in stored pixels: x0 <= x < x1, y0 <= y < y1.
struct ClipBox {
  int x0 = 0;
  int y0 = 0;
  int x1 = 0;
  int y1 = 0;

  bool Empty() const { return x0 >= x1 || y0 >= y1; }
};

// Everything a draw call needs, resolved from the state: the target image (kept alive for
// the call), the clip in its stored pixels and the blending options.
struct DrawContext {
  ImagePtr target;
  ClipBox clip;
  int blendMode = 0;
  int opacity = 255;
  int filter = 0;
};

// Fills the context for the current draw target; false (nothing to draw) when the target
// is invalid or the clip is empty.
bool GetDrawContext(DrawContext* context);

#endif  // KIT_DRAW_STATE_H_INCLUDED
