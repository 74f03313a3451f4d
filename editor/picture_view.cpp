#include "editor/picture_view.h"

#include <algorithm>
#include <cmath>

double baseZoom = 1.0;
double editorZoom = 1.0;
PixelPoint viewOffset;

float checkerAngle = 0.0f;
float checkerShiftX = 0.0f;
float checkerShiftY = 0.0f;

double FitZoom(int32_t screenWidth, int32_t width, int32_t height) {
  const auto third = static_cast<int32_t>(screenWidth * 0.3333333333333333);
  return static_cast<double>(third) / std::max({width, height, 1});
}

PixelPoint ImageToPanel(int32_t x, int32_t y, PixelPoint offset) {
  return {static_cast<int32_t>(x * editorZoom + offset.x),
          static_cast<int32_t>(y * editorZoom + offset.y)};
}

PixelPoint PanelToImage(int32_t px, int32_t py, PixelPoint offset) {
  return {static_cast<int32_t>((px - offset.x) / editorZoom),
          static_cast<int32_t>((py - offset.y) / editorZoom)};
}

PixelPoint ZoomShift(int32_t x, int32_t y) {
  return {static_cast<int32_t>(x * baseZoom - static_cast<int32_t>(x * editorZoom)),
          static_cast<int32_t>(y * baseZoom - static_cast<int32_t>(y * editorZoom))};
}

void ResetPictureView(int32_t screenWidth, int32_t width, int32_t height) {
  baseZoom = FitZoom(screenWidth, width, height);
  editorZoom = baseZoom;
  hitTolerance = std::max(1, static_cast<int32_t>(5 * (2 / baseZoom)));
  viewOffset = ZoomShift(0, 0);
}

PixelPoint AdvanceCheckerDrift() {
  constexpr float kStep = 0.008726646192371845f;  // pi / 360
  checkerAngle += kStep;
  if (checkerAngle > 6.2831853071796f) {
    checkerAngle -= 6.2831854820251465f;
  }
  checkerShiftY = checkerShiftY + 5 * std::sin(checkerAngle);
  checkerShiftX = static_cast<float>(static_cast<int32_t>(checkerShiftX) % kCheckerCell) +
                  5 * std::cos(checkerAngle);
  return {-kCheckerCell - static_cast<int32_t>(checkerShiftX),
          -static_cast<int32_t>(checkerShiftY)};
}
