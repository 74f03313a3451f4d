#include "editor/control_point_edits.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <utility>

#include "core/current_selection.h"
#include "core/store.h"
#include "editor/picture_view.h"
#include "editor/preview_pause.h"

namespace {

// Pauses the preview for the life of the object.
class PreviewParked {
 public:
  PreviewParked() { PausePreview(); }
  ~PreviewParked() { ResumePreview(); }
  PreviewParked(const PreviewParked&) = delete;
  PreviewParked& operator=(const PreviewParked&) = delete;
};

// Calls change(point) for every present point of the half, slots upwards.
template <typename Change>
void ForEachPoint(KeyImageRecord& keyImage, int half, Change change) {
  for (auto& point : keyImage.points[half]) {
    if (point) {
      change(*point);
    }
  }
}

// Integer offset of the point from the centre, and whether it lies strictly inside a circle
// of radius r around it.
bool InsideCircle(const ControlPoint& point, PixelPoint centre, int32_t r, int32_t& dx,
                  int32_t& dy) {
  dx = point.x - centre.x;
  dy = point.y - centre.y;
  const double squared = static_cast<double>(dx) * dx + static_cast<double>(dy) * dy;
  return squared < static_cast<double>(r) * r;
}

// The circle's extent along x and along y at the angle of (dx, dy), at least 1.
std::pair<double, double> CircleExtent(int32_t dx, int32_t dy, int32_t r) {
  const double theta = std::atan2(static_cast<double>(dy), static_cast<double>(dx));
  return {std::max(1.0, std::fabs(r * std::cos(theta))),
          std::max(1.0, std::fabs(r * std::sin(theta)))};
}

}  // namespace

LayerRecord* CurrentLayerRecord() {
  if (currentLayer < 0 || currentLayer >= kMaxLayers) {
    return nullptr;
  }
  return layerTable[currentLayer].get();
}

KeyImageRecord* CurrentKeyImageRecord() {
  LayerRecord* layer = CurrentLayerRecord();
  if (layer == nullptr || currentKeyImage < 0 || currentKeyImage >= kMaxKeyImages) {
    return nullptr;
  }
  return layer->keyImages[currentKeyImage].get();
}

int32_t RightKeyImage() {
  const LayerRecord* layer = CurrentLayerRecord();
  const int32_t count = layer != nullptr ? std::max(1, layer->keyImageCount) : 1;
  return (currentKeyImage + 1) % count;
}

PixelSize PictureArea() {
  constexpr int32_t kStandInSide = 640;
  const LayerRecord* layer = CurrentLayerRecord();
  if (layer == nullptr) {
    return {kStandInSide, kStandInSide};
  }
  if (layer->width > 0 && layer->height > 0) {
    return {layer->width, layer->height};
  }
  for (const int32_t slot : {currentKeyImage, RightKeyImage()}) {
    const KeyImageRecord* keyImage =
        slot >= 0 && slot < kMaxKeyImages ? layer->keyImages[slot].get() : nullptr;
    if (keyImage != nullptr && keyImage->width > 0 && keyImage->height > 0) {
      return {keyImage->width, keyImage->height};
    }
  }
  return {kStandInSide, kStandInSide};
}

void ImportPoints(ImportSource source) {
  PreviewParked parked;
  LayerRecord* layer = CurrentLayerRecord();
  KeyImageRecord* target = CurrentKeyImageRecord();
  if (layer == nullptr || target == nullptr || layer->keyImageCount <= 0) {
    return;
  }
  const int32_t count = layer->keyImageCount;
  const int32_t c = currentKeyImage;
  const int32_t s = source == ImportSource::Previous ? (c + count - 1) % count : (c + 1) % count;
  const KeyImageRecord* from = layer->keyImages[s].get();

  std::array<std::array<std::unique_ptr<ControlPoint>, kMaxPoints>, 2> copies;
  for (int slot = 0; from != nullptr && slot < kMaxPoints; ++slot) {
    for (int half = 0; half < 2; ++half) {
      if (const auto& point = from->points[1 - half][slot]) {
        copies[half][slot] = std::make_unique<ControlPoint>(*point);
      }
    }
  }
  target->points = std::move(copies);
  UpdateHasPointsFlag(*target);
}

void FlipPoints(int half, FlipAxis axis) {
  PreviewParked parked;
  LayerRecord* layer = CurrentLayerRecord();
  KeyImageRecord* keyImage = CurrentKeyImageRecord();
  if (keyImage == nullptr) {
    return;
  }
  const int32_t height = layer->height;
  const int32_t width = layer->width;
  ForEachPoint(*keyImage, half, [&](ControlPoint& point) {
    if (axis == FlipAxis::Vertical) {
      point.y = 2 * (height / 2) - point.y;
    } else {
      point.x = 2 * (width / 2) - point.x;
    }
  });
}

void InvertInformation(int half) {
  PreviewParked parked;
  if (KeyImageRecord* keyImage = CurrentKeyImageRecord()) {
    ForEachPoint(*keyImage, half, [](ControlPoint& point) {
      point.noInformation = static_cast<uint8_t>((point.noInformation + 1) % 2);
    });
  }
}

int ExchangeHalves() {
  PreviewParked parked;
  if (KeyImageRecord* keyImage = CurrentKeyImageRecord()) {
    std::swap(keyImage->points[0], keyImage->points[1]);
  }
  return 0;
}

void ConcentratePen(int half, PixelPoint position) {
  const uint8_t s = shiftHeld;
  const double k = (brushAmount / 100.0) * 0.3;
  const int32_t r = brushRadius;
  PreviewParked parked;
  KeyImageRecord* keyImage = CurrentKeyImageRecord();
  if (keyImage == nullptr) {
    return;
  }
  ForEachPoint(*keyImage, half, [&](ControlPoint& point) {
    int32_t dx = 0;
    int32_t dy = 0;
    if (point.noInformation != s || !InsideCircle(point, position, r, dx, dy)) {
      return;
    }
    if (k > 0) {
      point.x -= static_cast<int32_t>(k * dx);
      point.y -= static_cast<int32_t>(k * dy);
      return;
    }
    const auto [a, b] = CircleExtent(dx, dy, r);
    const double qx = dx > 0 ? a - dx : -a - dx;
    const double qy = dy > 0 ? b - dy : -b - dy;
    point.x -= static_cast<int32_t>(k * qx);
    point.y -= static_cast<int32_t>(k * qy);
  });
}

void MovePen(PixelPoint position, int half) {
  const uint8_t s = shiftHeld;
  const double f = brushAmount / 100.0;
  const PixelPoint start = movePenStart;
  const int32_t moveX = position.x - start.x;
  const int32_t moveY = position.y - start.y;
  const int32_t r = brushRadius;
  PreviewParked parked;
  KeyImageRecord* keyImage = CurrentKeyImageRecord();
  if (keyImage == nullptr) {
    return;
  }
  ForEachPoint(*keyImage, half, [&](ControlPoint& point) {
    int32_t px = 0;
    int32_t py = 0;
    if (point.noInformation != s || !InsideCircle(point, start, r, px, py)) {
      return;
    }
    const auto [a, b] = CircleExtent(px, py, r);
    point.x += static_cast<int32_t>(moveX * f * (a - std::abs(px)) / a);
    point.y += static_cast<int32_t>(f * moveY * (b - std::abs(py)) / b);
  });
}

void AttributeCursor(int half, PixelPoint position) {
  const uint8_t s = shiftHeld;
  const int32_t r = brushRadius;
  PreviewParked parked;
  KeyImageRecord* keyImage = CurrentKeyImageRecord();
  if (keyImage == nullptr) {
    return;
  }
  ForEachPoint(*keyImage, half, [&](ControlPoint& point) {
    int32_t dx = 0;
    int32_t dy = 0;
    if (!InsideCircle(point, position, r, dx, dy)) {
      return;
    }
    if (selectOnlyRed != 0 && point.noInformation != 0) {
      return;
    }
    point.noInformation = s != 0 ? 1 : 0;
  });
}

int IsInsideBrush(PixelPoint centre, PixelPoint offset, int32_t x, int32_t y) {
  const double z = editorZoom;
  const double cx = (centre.x - offset.x) / z;
  const double cy = (centre.y - offset.y) / z;
  const double r = brushRadius;
  return (x - cx) * (x - cx) + (y - cy) * (y - cy) < r * r ? 1 : 0;
}
