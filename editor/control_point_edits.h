// The manual editor's operations on the control points of the current key image (slot
// `currentKeyImage` of layer `currentLayer`): importing the pairs of a neighbouring key
// image, flipping positions, inverting the information flag, exchanging the halves, and the
// three pens the picture windows apply with the mouse.
//
// Each operation runs on the main thread and makes its whole change while the preview is
// parked (PausePreview ... ResumePreview), even when it ends up changing nothing. None
// rebuilds a mesh: the preview rebuilds both meshes of the current key image when it resumes
// while the manual editor is open. With no current key image the operations only pause and
// resume.
#pragma once

#include <cstdint>

#include "core/records.h"
#include "editor/manual_options.h"

// The current layer and key image, or null when either slot is empty.
LayerRecord* CurrentLayerRecord();
KeyImageRecord* CurrentKeyImageRecord();

// The key image after the current one, the layer's first after its last: the one whose
// picture the right picture window shows with half 1.
int32_t RightKeyImage();

// The image pixels the picture windows show and take clicks in: the current layer's size. A
// layer has none while the key image dropped into it last could not be decoded; the windows
// then keep to the size of the current key image, else of the next one, and with no picture
// at all to a stand-in square of 640, so that they stay usable and the pairs within reach.
PixelSize PictureArea();

// Which neighbour an import copies from.
enum class ImportSource { Previous, Next };

// Replaces every pair of the current key image by the source key image's pair in the same
// slot with its halves exchanged, so the current pair's motion becomes the source pair's
// motion run backwards; the source is not changed. The copies are taken before anything is
// freed, so a layer of one key image (its own previous and next) gets its halves exchanged
// rather than losing its points. Updates hasPoints.
void ImportPoints(ImportSource source);

// Mirrors every present point of `half`: vertically y = 2 (height div 2) - y, horizontally
// x = 2 (width div 2) - x, with the layer's size.
enum class FlipAxis { Vertical, Horizontal };
void FlipPoints(int half, FlipAxis axis);

// Toggles noInformation (0 <-> 1) of every present point of `half`.
void InvertInformation(int half);

// Swaps the point records of half 0 and half 1 slot by slot (absent slots too); the
// triangles stay until the preview's rebuild. Returns 0.
int ExchangeHalves();

// Concentrate pen, one application per click at `position` (image pixels): each present point
// of `half` whose noInformation equals `shiftHeld` and that lies strictly inside the circle of
// `brushRadius` moves by k = brushAmount / 100 * 0.3 of its offset towards the centre (k > 0),
// or by |k| of its remaining distance towards the circle's extent along each axis (k <= 0).
void ConcentratePen(int half, PixelPoint position);

// Move pen, applied when the drag from `movePenStart` ends at `position`: each present point
// of `half` whose noInformation equals `shiftHeld` and that lies strictly inside the circle
// around `movePenStart` moves by the drag times brushAmount / 100, weighted on each axis from
// 1 at the centre down to 0 at the circle's extent along that axis.
void MovePen(PixelPoint position, int half);

// Attribute cursor: each present point of `half` strictly inside the circle around `position`
// gets noInformation = shiftHeld (only points with noInformation 0 while `selectOnlyRed`).
void AttributeCursor(int half, PixelPoint position);

// 1 when image point (x, y) lies strictly inside the pen circle whose centre is the window
// position `centre` of a view with offset `offset` at `editorZoom`, else 0. The centre's image
// position is not truncated.
int IsInsideBrush(PixelPoint centre, PixelPoint offset, int32_t x, int32_t y);
