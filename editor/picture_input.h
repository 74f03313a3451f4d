// What the manual editor's picture windows do with the mouse and the keyboard, apart from
// the windows themselves. Side 0 is the left window (the current key image, half 0 of its
// points), side 1 the right window (the next key image, half 1). Pointer positions are window
// pixels; they become image pixels through `PanelToImage` with `viewOffset`. The image size
// is `PictureArea`, the current layer's while it has one. Main thread only.
//
// Every change to the records happens while the preview is parked, except the arrow-key
// nudge. A left press that searches leaves the preview parked until the left release, a drag
// from its first move until the left release, and a right press that searches until the
// right release; each resume lets the preview rebuild the meshes.
#pragma once

#include <cstdint>
#include <optional>

#include "core/records.h"
#include "editor/manual_options.h"

// The slot of the present point of `half` nearest to image position p within the box of
// `hitTolerance` (edges included), scanning from slot 299 down and keeping the first of equal
// squared distances, so the highest slot wins a tie; -1 when there is none. With
// skipUninformed, points whose noInformation is not 0 are not candidates.
int32_t FindNearestPoint(const KeyImageRecord& keyImage, int half, PixelPoint p,
                         bool skipUninformed);

// The highest empty slot of `half`, scanning from 299 down; -1 when all are used.
int32_t FindFreeSlot(const KeyImageRecord& keyImage, int half);

// Left press: the pens act (move pen: remember the start; concentrate pen; attribute
// cursor); the cursor selects the nearest point (Shift toggles its information), creates a
// pair at an empty place, or with Space held moves the selected point to the click (a hold
// click, within image pixels 0..700 on both axes).
void PictureLeftPress(int side, PixelPoint pointer);
// Mouse move: with a pen, records the pointer for the pen circle; with the cursor, drags the
// selected point of this side while the left button is down and moving is allowed.
void PictureMouseMove(int side, PixelPoint pointer);
// Left release: ends a move-pen drag with `MovePen`, clears the press and resumes the preview.
void PictureLeftRelease(int side, PixelPoint pointer);
// Right press with the cursor: deletes the pair nearest to the click (without the
// `selectOnlyRed` filter), unless `noAddDelete` is set and Shift is up.
void PictureRightPress(int side, PixelPoint pointer);
// Right release: resumes the preview.
void PictureRightRelease();

// Wheel step at `client` (window pixels of the window under the pointer): taken only within
// the fit-view picture. Zooms in by 0.3 for a positive delta, out otherwise (never below
// `baseZoom`), and shifts the view so that the image point under the pointer is drawn where
// the fit view has it. Returns whether the step was taken.
bool PictureWheel(PixelPoint client, int delta);

// The keys a picture window's tick reads.
struct PictureKeys {
  bool space = false;
  bool ctrl = false;       // either Ctrl key
  bool leftShift = false;  // the left Shift key only
  bool left = false;
  bool right = false;
  bool up = false;
  bool down = false;
  bool z = false;
  bool c = false;
};

// One 60 ms tick of the window of `side`: refreshes the key state (kept as it was when `keys`
// is empty, as when the keyboard cannot be read), chooses the nudged side (Z left, C right;
// letting go pauses and resumes the preview once so the meshes are rebuilt) and moves every
// present point of this side's half by the arrow keys when this side is chosen.
void PictureKeyTick(int side, const std::optional<PictureKeys>& keys);

// Takes `brushCursor` as the pen circle's centre and marks in `inBrushFlags` the points of
// `side`'s half inside it (not those `selectOnlyRed` excludes). Called by the active window's
// paint while a pen is chosen.
void UpdateInBrushFlags(int side);

// Whether the point in `slot` gets a ring: the selected pair with the cursor, the points
// inside the pen circle with a pen.
bool IsRinged(int32_t slot);

// The marker's fill by the point's noInformation and attribute2 bytes.
struct MarkerColour {
  uint8_t red = 0;
  uint8_t green = 0;
  uint8_t blue = 0;

  bool operator==(const MarkerColour&) const = default;
};
MarkerColour MarkerFill(const ControlPoint& point);

// Advances `meshGreyPhase` by 9 (mod 512) and returns the mesh edges' grey level, which runs
// from 0 up to 255 and back down.
int32_t AdvanceMeshGrey();
