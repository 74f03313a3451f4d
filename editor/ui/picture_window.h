// The manual editor's two picture windows "IDD_MANUPIC": the left one shows the current key
// image with half 0 of its points, the right one the next key image with half 1. They paint
// every 60 ms on a drifting checkerboard, take the mouse and the keyboard through the
// editor's picture-input logic, and close only when the panel sets `closePictureWindows`.
#pragma once

#include <cstdint>

class wxWindow;

// The left window while it exists, else null; the panel brings it to the front after option
// changes.
extern wxWindow* leftPictureWindow;

// How often the windows have scaled their pictures to a view since the program started: once
// per side at its first paint and again only after the zoom, the offset or the window's
// picture size has changed, not on every tick.
extern int64_t pictureScalings;

// Creates and shows one picture window owned by `panel`. The first created after the panel
// has set `pictureWindowsCreated` to 0 is the left one; it also sets up the view and decodes
// the pictures of the current selection for both.
void CreatePictureWindow(wxWindow* panel);

// Closes every open picture window at once, as their next tick would (each adds 1 to
// `closedPictureWindows`). Used before work that replaces the records they paint from.
void ClosePictureWindowsNow();
