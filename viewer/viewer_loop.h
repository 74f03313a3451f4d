#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "viewer/playback_renderer.h"
#include "viewer/viewer_keys.h"

// The back buffer of the viewer's window; the document is fitted into it.
inline constexpr int kViewerWidth = 1280;
inline constexpr int kViewerHeight = 720;

// The drifting checkerboard behind the animation: an offset that moves 2 pixels per frame in a
// direction that turns slowly.
struct BackgroundDrift {
  double x = 0.0;
  double y = 0.0;
  double phase = 0.0;
};

// Everything the playback loop keeps for its whole run.
struct ViewerLoopState {
  std::string currentPath;  // the playback data shown
  std::string folderPath;   // currentPath up to and including its last '/'
  ViewTransform view;
  int32_t keyImageCount = 0;  // of layer 0
  ViewerControls controls;
  BackgroundDrift backgroundDrift;
  uint32_t dark = 0;
  uint32_t grey = 0;
};

// Reads the playback file at path into the view and fits layer 0 into the window, centred,
// at position 0. When it cannot be opened the view is left without a document and nothing
// else changes.
void OpenPlayback(const std::string& path, ViewTransform& view, int32_t& keyImageCount);

// Moves the drift one frame on and draws the checkerboard of 50-pixel squares over the whole
// back buffer.
void DrawBackground(BackgroundDrift& drift, uint32_t dark, uint32_t grey);

// Switches to the path the shared block names when it differs from the current one: the old
// document is released and the new one opened at position 0; play state and speed stay.
void SwitchToBlockPath(ViewerLoopState& state, std::string_view blockPath);

// One frame of the loop up to the present: background, play position, the document.
void DrawViewerFrame(ViewerLoopState& state);
