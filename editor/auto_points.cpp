#include "editor/auto_points.h"

#include <FreeImage.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <utility>

#include "core/control_point_matching.h"
#include "core/current_selection.h"
#include "core/feature_detection.h"
#include "core/mesh.h"
#include "core/records.h"
#include "core/rgba_rows.h"
#include "core/store.h"
#include "editor/dialog_seam.h"
#include "editor/generation_flags.h"

namespace {

// For each feature point of the next key image, its position in this one; for each feature
// point of this key image, its position in the next one. Kept for the life of the program.
MatchResults matchesInThisImage;
MatchResults matchesInNextImage;

enum class Outcome { Done, Stopped, LoadFailed };

// Validation keeps all key images of a layer at one size; should the next image still differ,
// it is fitted to this image's frame (cropped, or extended with transparent black) so that
// every comparison stays inside both images.
void FitToFrame(RgbaRows& rows, int32_t width, int32_t height) {
  if (rows.width == width && rows.height == height) {
    return;
  }
  RgbaRows fitted;
  fitted.width = width;
  fitted.height = height;
  fitted.samples.assign(static_cast<size_t>(width) * height * 4, 0);
  for (int32_t y = 0; y < std::min(height, rows.height); ++y) {
    std::copy_n(rows.Pixel(0, y), static_cast<size_t>(std::min(width, rows.width)) * 4,
                fitted.Pixel(0, y));
  }
  rows = std::move(fitted);
}

// A fresh record carrying over only what the matcher found for a point.
std::unique_ptr<ControlPoint> PartnerOf(const ControlPoint& source) {
  auto partner = std::make_unique<ControlPoint>();
  partner->present = source.present;
  partner->x = source.x;
  partner->y = source.y;
  partner->direction = source.direction;
  partner->distance = source.distance;
  return partner;
}

bool StopRequested() {
  return generationDone.load() == 1;
}

Outcome ProcessKeyImage(LayerRecord& layer, int32_t layerIndex, int32_t j) {
  const int32_t next = (j + 1) % layer.keyImageCount;
  KeyImageRecord& keyImage = *layer.keyImages[j];
  const KeyImageRecord& nextImage = *layer.keyImages[next];

  // Both files are loaded before either is checked.
  BitmapPtr thisBitmap = LoadPngAsBitmap(keyImage.path.data());
  BitmapPtr nextBitmap = LoadPngAsBitmap(nextImage.path.data());
  if (!thisBitmap || !nextBitmap) {
    ShowMessageBox("画像ファイルの読み込みに失敗しました", MessageBoxStyle::Plain);
    return Outcome::LoadFailed;
  }
  const auto w = static_cast<int32_t>(FreeImage_GetWidth(thisBitmap.get()));
  const auto h = static_cast<int32_t>(FreeImage_GetHeight(thisBitmap.get()));
  const RgbaRows thisRows = ReadRgbaRows(thisBitmap.get());
  RgbaRows nextRows = ReadRgbaRows(nextBitmap.get());
  thisBitmap.reset();
  nextBitmap.reset();
  FitToFrame(nextRows, w, h);

  ClearKeyImagePoints(layerIndex, j, 0);
  matchesInThisImage.fill(ControlPoint{});
  matchesInNextImage.fill(ControlPoint{});

  auto& here = keyImage.points[0];
  auto& there = keyImage.points[1];
  const int32_t c1 = DetectFeaturePoints(thisRows, w, h, here);
  const int32_t c2 = DetectFeaturePoints(nextRows, w, h, there);
  MatchFeaturePoints(matchesInThisImage, there, c2, thisRows, nextRows, w, h, generationDone,
                     generationCancelled);
  if (StopRequested()) {
    return Outcome::Stopped;
  }
  MatchFeaturePoints(matchesInNextImage, here, c1, nextRows, thisRows, w, h, generationDone,
                     generationCancelled);
  if (StopRequested()) {
    return Outcome::Stopped;
  }

  // Slots 0 .. c1 - 1 pair this image's feature points with their matches in the next image;
  // slots c1 .. c1 + c2 - 1 pair the matches in this image with the next image's feature
  // points, which move up from slots 0 .. c2 - 1 (downwards, so none is overwritten unread).
  for (int32_t s = 0; s < c2; ++s) {
    if (matchesInThisImage[s].present != 0) {
      here[c1 + s] = PartnerOf(matchesInThisImage[s]);
    }
  }
  for (int32_t s = c2 - 1; s >= 0; --s) {
    if (there[s]) {
      there[c1 + s] = PartnerOf(*there[s]);
    }
  }
  for (int32_t s = 0; s < c1; ++s) {
    if (matchesInNextImage[s].present != 0) {
      there[s] = PartnerOf(matchesInNextImage[s]);
    }
  }
  keyImage.hasPoints = 1;

  PruneDuplicatePairs(layer.width, layer.height, keyImage);
  BuildMesh(keyImage, keyImage.width, keyImage.height, 0, keyImage.drawOrder[0]);
  BuildMesh(keyImage, keyImage.width, keyImage.height, 1, keyImage.drawOrder[1]);
  return Outcome::Done;
}

// Works through the key images first .. last (or through the layer's current count when last
// is -1; the count is read again after each key image).
Outcome ProcessLayer(int32_t layerIndex, int32_t first, int32_t last) {
  if (layerIndex < 0 || layerIndex >= kMaxLayers || !layerTable[layerIndex]) {
    return Outcome::Done;
  }
  LayerRecord& layer = *layerTable[layerIndex];
  for (int32_t j = first; j < layer.keyImageCount && (last < 0 || j <= last); ++j) {
    const KeyImageRecord* keyImage = layer.keyImages[j].get();
    const KeyImageRecord* next = layer.keyImages[(j + 1) % layer.keyImageCount].get();
    if (!keyImage || !next || (onlyImagesWithoutPoints.load() != 0 && keyImage->hasPoints != 0)) {
      continue;
    }
    const Outcome outcome = ProcessKeyImage(layer, layerIndex, j);
    if (outcome == Outcome::Stopped) {
      // The stopped key image and, for a layer scope, every key image of the layer lose their
      // points. Their meshes are rebuilt at once, so none keeps triangles over cleared slots.
      if (generationScope.load() == ScopeKeyImage) {
        ClearKeyImagePoints(layerIndex, j, 1);
      } else {
        ClearLayerPoints(layerIndex, 1);
      }
    }
    if (outcome != Outcome::Done) {
      return outcome;
    }
  }
  return Outcome::Done;
}

}  // namespace

void AutoPointsThread() {
  const int32_t layer = currentLayer;
  const int32_t keyImage = currentKeyImage;
  switch (generationScope.load()) {
    case ScopeKeyImage:
      if (keyImage >= 0) {
        ProcessLayer(layer, keyImage, keyImage);
      }
      break;
    case ScopeLayer:
      ProcessLayer(layer, 0, -1);
      break;
    case ScopeAllLayers:
      for (int32_t i = 0; i < kMaxLayers; ++i) {
        if (ProcessLayer(i, 0, -1) != Outcome::Done) {
          break;
        }
      }
      break;
    default:
      break;
  }
  generationDone.store(1);
  onlyImagesWithoutPoints.store(0);
}
