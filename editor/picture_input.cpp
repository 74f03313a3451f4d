#include "editor/picture_input.h"

#include <algorithm>
#include <climits>

#include "core/current_selection.h"
#include "core/store.h"
#include "editor/control_point_edits.h"
#include "editor/picture_view.h"
#include "editor/preview_pause.h"

namespace {

// Hold clicks reach only this far, in image pixels, whatever the picture's size.
constexpr int32_t kHoldClickLimit = 700;

bool InsideImage(PixelPoint p) {
  const PixelSize area = PictureArea();
  return p.x >= 0 && p.x <= area.width && p.y >= 0 && p.y <= area.height;
}

// The selected pair's end in `half`, or null when nothing is selected or the slot is empty.
ControlPoint* SelectedPoint(KeyImageRecord& keyImage, int half) {
  const int32_t slot = selectedPoint;
  if (slot < 0 || slot >= kMaxPoints) {
    return nullptr;
  }
  return keyImage.points[half][slot].get();
}

bool MovingAllowed() {
  return noMove == 0 || moveWhileHolding == 1;
}

void ToggleInformation(ControlPoint& point) {
  point.noInformation = static_cast<uint8_t>((point.noInformation + 1) % 2);
}

void CreatePair(KeyImageRecord& keyImage, int half, PixelPoint p) {
  const int32_t slot = FindFreeSlot(keyImage, half);
  if (slot < 0) {
    return;
  }
  for (int h = 0; h < 2; ++h) {
    keyImage.points[h][slot] = std::make_unique<ControlPoint>(ControlPoint{
        .present = 1, .x = p.x, .y = p.y, .noInformation = newPointNoInfo[h], .link = -1});
  }
  keyImage.hasPoints = 1;
  selectedPoint = slot;
}

// Left press of the cursor tool.
void CursorLeftPress(int side, PixelPoint p, KeyImageRecord& keyImage) {
  if (p.x < 0) {
    return;
  }
  if (InsideImage(p) && spaceHeld == 0) {
    PausePreview();
    const int32_t found = FindNearestPoint(keyImage, side, p, selectOnlyRed != 0);
    if (found >= 0) {
      selectedPoint = found;
      if (shiftHeld != 0) {
        ToggleInformation(*keyImage.points[side][found]);
      }
      return;
    }
    if (noAddDelete != 0) {
      return;
    }
    if (shiftHeld == 0) {
      CreatePair(keyImage, side, p);
    }
    ResumePreview();
    return;
  }
  if (p.x > kHoldClickLimit || p.y < 0 || p.y > kHoldClickLimit || spaceHeld == 0) {
    return;
  }
  ControlPoint* point = SelectedPoint(keyImage, side);
  if (point == nullptr) {
    return;
  }
  PausePreview();
  if (shiftHeld != 0) {
    ToggleInformation(*point);
  }
  if (MovingAllowed()) {
    point->x = p.x;
    point->y = p.y;
  }
  ResumePreview();
}

}  // namespace

int32_t FindNearestPoint(const KeyImageRecord& keyImage, int half, PixelPoint p,
                         bool skipUninformed) {
  int32_t best = -1;
  int64_t bestDistance = INT_MAX;
  for (int32_t slot = kMaxPoints - 1; slot >= 0; --slot) {
    const ControlPoint* point = keyImage.points[half][slot].get();
    if (point == nullptr || (skipUninformed && point->noInformation != 0)) {
      continue;
    }
    const int64_t dx = static_cast<int64_t>(p.x) - point->x;
    const int64_t dy = static_cast<int64_t>(p.y) - point->y;
    if (dx < -hitTolerance || dx > hitTolerance || dy < -hitTolerance || dy > hitTolerance) {
      continue;
    }
    const int64_t distance = dx * dx + dy * dy;
    if (distance < bestDistance) {
      bestDistance = distance;
      best = slot;
    }
  }
  return best;
}

int32_t FindFreeSlot(const KeyImageRecord& keyImage, int half) {
  for (int32_t slot = kMaxPoints - 1; slot >= 0; --slot) {
    if (!keyImage.points[half][slot]) {
      return slot;
    }
  }
  return -1;
}

void PictureLeftPress(int side, PixelPoint pointer) {
  if (leftButtonDown != 0) {
    return;
  }
  leftButtonDown = 1;
  const PixelPoint p = PanelToImage(pointer.x, pointer.y, viewOffset);
  switch (editTool) {
    case ToolMovePen:
      movePenStart = p;
      return;
    case ToolConcentratePen:
      ConcentratePen(side, p);
      return;
    case ToolAttributeCursor:
      AttributeCursor(side, p);
      return;
    default:
      break;
  }
  KeyImageRecord* keyImage = CurrentKeyImageRecord();
  if (editTool == ToolCursor && keyImage != nullptr) {
    CursorLeftPress(side, p, *keyImage);
  }
}

void PictureMouseMove(int side, PixelPoint pointer) {
  if (editTool != ToolCursor) {
    brushCursor = pointer;
    return;
  }
  KeyImageRecord* keyImage = CurrentKeyImageRecord();
  if (leftButtonDown == 0 || keyImage == nullptr || shiftHeld != 0) {
    return;
  }
  ControlPoint* point = SelectedPoint(*keyImage, side);
  const bool allowed = noMove == 0 || (spaceHeld == 1 && moveWhileHolding == 1);
  if (point == nullptr || !allowed) {
    return;
  }
  PausePreview();
  const PixelPoint p = PanelToImage(pointer.x, pointer.y, viewOffset);
  point->x = p.x;
  point->y = p.y;
}

void PictureLeftRelease(int side, PixelPoint pointer) {
  if (editTool == ToolMovePen && leftButtonDown != 0) {
    MovePen(PanelToImage(pointer.x, pointer.y, viewOffset), side);
  }
  leftButtonDown = 0;
  ResumePreview();
}

void PictureRightPress(int side, PixelPoint pointer) {
  if (editTool != ToolCursor || (shiftHeld == 0 && noAddDelete != 0)) {
    return;
  }
  KeyImageRecord* keyImage = CurrentKeyImageRecord();
  const PixelPoint p = PanelToImage(pointer.x, pointer.y, viewOffset);
  if (keyImage == nullptr || !InsideImage(p)) {
    return;
  }
  PausePreview();
  const int32_t found = FindNearestPoint(*keyImage, side, p, false);
  if (found >= 0) {
    keyImage->points[0][found].reset();
    keyImage->points[1][found].reset();
    UpdateHasPointsFlag(*keyImage);
    selectedPoint = -1;
  }
}

void PictureRightRelease() {
  ResumePreview();
}

bool PictureWheel(PixelPoint client, int delta) {
  const PixelSize area = PictureArea();
  if (CurrentLayerRecord() == nullptr || client.x < 0 || client.y < 0 ||
      client.x > baseZoom * area.width || client.y > baseZoom * area.height) {
    return false;
  }
  const PixelPoint q = PanelToImage(client.x, client.y, viewOffset);
  editorZoom += delta > 0 ? 0.3 : -0.3;
  if (editorZoom < baseZoom) {
    editorZoom = baseZoom;
  }
  hitTolerance = std::max(1, static_cast<int32_t>(5 * baseZoom / editorZoom));
  viewOffset = ZoomShift(q.x, q.y);
  return true;
}

void PictureKeyTick(int side, const std::optional<PictureKeys>& keys) {
  if (keys) {
    spaceHeld = keys->space ? 1 : 0;
    meshHidden = showMeshOverlay != 0 || keys->ctrl ? 0 : 1;
    shiftHeld = keys->leftShift ? 1 : 0;
    nudgeX = keys->right ? 1 : (keys->left ? -1 : 0);
    nudgeY = keys->down ? 1 : (keys->up ? -1 : 0);
    if (keys->z) {
      nudgeWindow = 0;
    } else if (keys->c) {
      nudgeWindow = 1;
    } else if (nudgeWindow != -1) {
      PausePreview();
      ResumePreview();
      nudgeWindow = -1;
    }
  }
  KeyImageRecord* keyImage = CurrentKeyImageRecord();
  if (nudgeWindow != side || (nudgeX == 0 && nudgeY == 0) || keyImage == nullptr) {
    return;
  }
  for (auto& point : keyImage->points[side]) {
    if (point) {
      StoreCoordinate(point->x, point->x + nudgeX);
      StoreCoordinate(point->y, point->y + nudgeY);
    }
  }
}

void UpdateInBrushFlags(int side) {
  brushCentre = brushCursor;
  const KeyImageRecord* keyImage = CurrentKeyImageRecord();
  for (int slot = 0; slot < kMaxPoints; ++slot) {
    const ControlPoint* point = keyImage != nullptr ? keyImage->points[side][slot].get() : nullptr;
    const bool excluded = point != nullptr && selectOnlyRed != 0 && point->noInformation != 0;
    inBrushFlags[slot] =
        point != nullptr && !excluded && IsInsideBrush(brushCentre, viewOffset, point->x, point->y)
            ? 1
            : 0;
  }
}

bool IsRinged(int32_t slot) {
  if (editTool == ToolCursor) {
    return slot == selectedPoint;
  }
  return slot >= 0 && slot < kMaxPoints && inBrushFlags[slot] == 1;
}

MarkerColour MarkerFill(const ControlPoint& point) {
  if (point.noInformation == 0) {
    return point.attribute2 == 0 ? MarkerColour{255, 100, 100} : MarkerColour{255, 255, 255};
  }
  return point.attribute2 == 0 ? MarkerColour{64, 64, 255} : MarkerColour{128, 128, 128};
}

int32_t AdvanceMeshGrey() {
  meshGreyPhase = (meshGreyPhase + 9) % 512;
  return meshGreyPhase < 256 ? meshGreyPhase : 511 - meshGreyPhase;
}
