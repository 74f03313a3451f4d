#include "viewer/viewer_loop.h"

#include <algorithm>
#include <cmath>

#include "kit/kit.h"
#include "viewer/play_state.h"
#include "viewer/sibling_files.h"

namespace {

constexpr int kSquare = 50;
constexpr int kTile = 2 * kSquare;
constexpr int kTileRows = 10;
constexpr int kTileColumns = 15;

double WrapDrift(double value) {
  while (value > kTile) {
    value -= kTile;
  }
  while (value < 0.0) {
    value += kTile;
  }
  return value;
}

}  // namespace

void OpenPlayback(const std::string& path, ViewTransform& view, int32_t& keyImageCount) {
  view.document = ReadPlaybackFile(path.c_str());
  if (!view.document) {
    return;
  }
  const LayerRecord& layer0 = view.document->layers[0].record;
  view.halfWidth = layer0.width / 2;
  view.halfHeight = layer0.height / 2;
  const double sx = static_cast<double>(kViewerWidth) / (2 * view.halfWidth);
  const double sy = static_cast<double>(kViewerHeight) / (2 * view.halfHeight);
  view.scaleX = view.scaleY = std::min(sx, sy);
  view.centreX = kViewerWidth / 2;
  view.centreY = kViewerHeight / 2;
  view.rotation = 0.0;
  view.mirror = 0;
  view.position = 0.0f;
  keyImageCount = layer0.keyImageCount;
}

void DrawBackground(BackgroundDrift& drift, uint32_t dark, uint32_t grey) {
  drift.phase += 0.005;
  drift.x = WrapDrift(drift.x + 2.0 * std::cos(drift.phase));
  drift.y = WrapDrift(drift.y + 2.0 * std::sin(drift.phase));
  const int ox = static_cast<int>(drift.x) - kSquare;
  const int oy = static_cast<int>(drift.y) - kSquare;
  for (int row = 0; row < kTileRows; ++row) {
    for (int column = 0; column < kTileColumns; ++column) {
      const int a = ox + kTile * column;
      const int b = oy + kTile * row;
      DrawRect(a - kSquare, b - kSquare, a, b, dark, 1);
      DrawRect(a, b - kSquare, a + kSquare, b, grey, 1);
      DrawRect(a, b, a + kSquare, b + kSquare, dark, 1);
      DrawRect(a - kSquare, b, a, b + kSquare, grey, 1);
    }
  }
}

void SwitchToBlockPath(ViewerLoopState& state, std::string_view blockPath) {
  if (blockPath == state.currentPath) {
    return;
  }
  state.currentPath = blockPath;
  state.folderPath = FolderOfPath(state.currentPath);
  state.view.document.reset();
  OpenPlayback(state.currentPath, state.view, state.keyImageCount);
}

void DrawViewerFrame(ViewerLoopState& state) {
  SetBlendMode(kBlendAlpha, 255);
  DrawBackground(state.backgroundDrift, state.dark, state.grey);
  AdvancePlayPosition(state.controls.playState, state.view.position, state.controls.playSpeed,
                      state.keyImageCount);
  if (state.view.document) {
    DrawPlaybackFrame(state.view);
  }
}
