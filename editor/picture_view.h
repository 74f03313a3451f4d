// The view of the manual editor's two picture windows: one zoom and one offset for both, the
// conversions between image pixels and window pixels, and the drift of the checkerboard they
// draw on. Main thread only; no window needed.
#pragma once

#include <cstdint>

#include "editor/manual_options.h"

// The fit zoom: at it, the longer side of the picture is a third of the screen width.
extern double baseZoom;
// Window pixels per image pixel; never below `baseZoom`.
extern double editorZoom;
// The window position of image point (0, 0).
extern PixelPoint viewOffset;

// trunc(screenWidth / 3) / max(width, height), divided in double. A 0 x 0 layer counts as
// 1 x 1, so the zoom stays finite.
double FitZoom(int32_t screenWidth, int32_t width, int32_t height);

// (trunc(x * editorZoom + offset.x), trunc(y * editorZoom + offset.y)).
PixelPoint ImageToPanel(int32_t x, int32_t y, PixelPoint offset);

// (trunc((px - offset.x) / editorZoom), trunc((py - offset.y) / editorZoom)): the
// subtraction in integers, the division in double, truncated toward zero, so a position less
// than one zoomed pixel left of or above the offset gives 0.
PixelPoint PanelToImage(int32_t px, int32_t py, PixelPoint offset);

// The view offset at which image point (x, y) is drawn where it lies in the fit view:
// (trunc(x * baseZoom - trunc(x * editorZoom)), the same for y).
PixelPoint ZoomShift(int32_t x, int32_t y);

// Sets the view for freshly created picture windows of a width x height layer: the fit zoom,
// `editorZoom` at it, `viewOffset` (0, 0) and `hitTolerance` max(1, trunc(10 / baseZoom)).
void ResetPictureView(int32_t screenWidth, int32_t width, int32_t height);

// The checkerboard's drift, shared by both windows and kept from paint to paint.
extern float checkerAngle;   // radians, kept within 0..2 pi
extern float checkerShiftX;  // whole part reduced modulo 140 on every step
extern float checkerShiftY;  // unbounded

// The checkerboard's cells are 140 pixels square, each of four 70-pixel squares.
inline constexpr int32_t kCheckerCell = 140;

// Advances the drift by one step (pi / 360 of a turn) and returns the window position of the
// top-left cell: (-140 - trunc(checkerShiftX), -trunc(checkerShiftY)). Cells then follow every
// 140 pixels while their position is within the drawn width and height.
PixelPoint AdvanceCheckerDrift();
