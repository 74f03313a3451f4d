// The manual control-point editor's options and the shared state of its two picture windows.
//
// The panel writes the options, the picture windows and the edit operations read them, and
// the preview thread reads the display options (`previewMode`, `showMeshOverlay`,
// `meshOverlaySide`, `manualEditorOpen`) once per frame; those are atomics, everything else is
// touched by the main thread only. Nothing here needs a window.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>

#include "core/records.h"

// A position in integer pixels (image pixels or picture-window pixels, as each use says).
struct PixelPoint {
  int32_t x = 0;
  int32_t y = 0;

  bool operator==(const PixelPoint&) const = default;
};

// A width and a height in integer pixels.
struct PixelSize {
  int32_t width = 0;
  int32_t height = 0;

  bool operator==(const PixelSize&) const = default;
};

// ----------------------------------------------------------------------------------------
// Options

// Values of `editTool`.
inline constexpr int32_t ToolCursor = 0;
inline constexpr int32_t ToolMovePen = 1;
inline constexpr int32_t ToolConcentratePen = 2;
inline constexpr int32_t ToolAttributeCursor = 3;

// Values of `previewMode`; any other value draws nothing over the checkerboard.
inline constexpr int32_t PreviewStill = 0;
inline constexpr int32_t PreviewPair = 1;
inline constexpr int32_t PreviewLayerAnimation = 2;
inline constexpr int32_t PreviewAllLayersAnimation = 3;
inline constexpr int32_t PreviewPairAllLayers = 4;

// The picture windows' tool: ToolCursor, ToolMovePen, ToolConcentratePen or
// ToolAttributeCursor. 0 at start and at every opening of the panel.
extern int32_t editTool;
// Pen radius in image pixels, 0..500; 70 at start, kept across openings.
extern int32_t brushRadius;
// Pen amount in percent: 0..100, or -100..100 while the concentrate pen is chosen; 100 at
// start, kept across openings.
extern int32_t brushAmount;
// Guards against accidental edits; all 0 at every opening.
extern uint8_t noAddDelete;       // clicks neither add nor delete points
extern uint8_t noMove;            // points are not dragged
extern uint8_t moveWhileHolding;  // with Space held, points move despite `noMove`
extern uint8_t selectOnlyRed;     // selecting and the attribute cursor skip uninformed points
// noInformation given to a new pair's half 0 (left window) and half 1 (right window).
extern std::array<uint8_t, 2> newPointNoInfo;

// Draw the mesh edges in the preview and in the picture windows.
extern std::atomic<uint8_t> showMeshOverlay;
// Which meshes the preview overlays: 0 both, 1 half 0 only, 2 half 1 only.
extern std::atomic<uint8_t> meshOverlaySide;
// The preview's display mode (PreviewStill ... PreviewPairAllLayers); manual mode is active
// while it is not PreviewStill.
extern std::atomic<int32_t> previewMode;
// 1 while the manual editor is open: the preview then rebuilds the current key image's meshes
// whenever it leaves its parked state, and the main window shows no context menu.
extern std::atomic<uint8_t> manualEditorOpen;
// Set to 1 when manual mode ends; the main window's timer re-enables its buttons and clears
// it.
extern std::atomic<uint8_t> manualModeEnded;

// ----------------------------------------------------------------------------------------
// Picture-window state, shared by both windows (main thread only)

// Windows created since the panel last set it to 0; the first one created is the left one.
extern int32_t pictureWindowsCreated;
// The panel's request that both picture windows close; every creation clears it.
extern uint8_t closePictureWindows;
// Each picture window adds 1 as it closes; the panel acts at 2 and resets it.
extern uint8_t closedPictureWindows;

// Keys as the picture windows' last tick saw them.
extern uint8_t spaceHeld;   // Space: the hold click
extern uint8_t shiftHeld;   // left Shift only: toggles information, chooses a pen's points
extern uint8_t meshHidden;  // the picture windows leave out the mesh edges
// Arrow-key nudge: the side whose points move (-1 none, 0 while Z is held, 1 while C is) and
// the step of this tick on each axis (-1, 0 or +1).
extern int8_t nudgeWindow;
extern int8_t nudgeX;
extern int8_t nudgeY;

// A left press was taken in either window and no left release has been seen since.
extern uint8_t leftButtonDown;
// Pointer position (window pixels) of the last mouse move over a window while a pen is chosen.
extern PixelPoint brushCursor;
// `brushCursor` as the active window's last paint took it: the pen circle's centre.
extern PixelPoint brushCentre;
// Per point slot, 1 when the active window's point in that slot lies inside the pen circle.
extern std::array<uint8_t, kMaxPoints> inBrushFlags;
// Image position of the last left press with the move pen.
extern PixelPoint movePenStart;
// Half the side, in image pixels, of the box around a click in which points are found.
extern int32_t hitTolerance;
// Grey level phase of the mesh edges, 0..511, advanced by every paint.
extern int32_t meshGreyPhase;
