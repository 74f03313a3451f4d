#include "editor/auto_points.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/control_point_matching.h"
#include "core/current_selection.h"
#include "core/decode_ahead.h"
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

// One key image of a run and the key image it is paired with: the next one of its layer, the
// last key image pairing with the first and a single key image with itself.
struct Step {
  int32_t layer;
  int32_t keyImage;
  int32_t next;
};

// The key images first .. last of the layer (or all of them when last is -1), in order, less
// those that are skipped. A run changes only the points of the key image at work, so choosing
// them all at the start gives the choice that each key image's turn would make. The layer's
// key-image count is read here once, where taking the key images one by one would read it
// again after each; the two agree only because the count cannot change during a run: the main
// window refuses drops while a generation runs, and its other commands that add or remove key
// images are disabled in manual mode or held off by the modal generate dialog.
void PlanLayer(int32_t layerIndex, int32_t first, int32_t last, std::vector<Step>& steps) {
  if (layerIndex < 0 || layerIndex >= kMaxLayers || !layerTable[layerIndex]) {
    return;
  }
  const LayerRecord& layer = *layerTable[layerIndex];
  for (int32_t j = first; j < layer.keyImageCount && (last < 0 || j <= last); ++j) {
    const int32_t next = (j + 1) % layer.keyImageCount;
    const KeyImageRecord* keyImage = layer.keyImages[j].get();
    if (!keyImage || !layer.keyImages[next] ||
        (onlyImagesWithoutPoints.load() != 0 && keyImage->hasPoints != 0)) {
      continue;
    }
    steps.push_back({layerIndex, j, next});
  }
}

std::vector<Step> PlanRun() {
  const int32_t layer = currentLayer;
  const int32_t keyImage = currentKeyImage;
  std::vector<Step> steps;
  switch (generationScope.load()) {
    case ScopeKeyImage:
      if (keyImage >= 0) {
        PlanLayer(layer, keyImage, keyImage, steps);
      }
      break;
    case ScopeLayer:
      PlanLayer(layer, 0, -1, steps);
      break;
    case ScopeAllLayers:
      for (int32_t i = 0; i < kMaxLayers; ++i) {
        PlanLayer(i, 0, -1, steps);
      }
      break;
    default:
      break;
  }
  return steps;
}

// The files of a run's key images, each decoded once per run, in the order the steps first
// need them, a few ahead on other threads while the steps before run. A key image's rows are
// kept from the first step that needs them to the last: the next image of one step is this
// image of the step after, and a layer's first key image is the next image of its last.
class RunFiles {
 public:
  using File = std::optional<RgbaRows>;  // nothing for a file that cannot be loaded

  explicit RunFiles(const std::vector<Step>& steps) : uses_(steps.size()) {
    std::map<std::pair<int32_t, int32_t>, int32_t> fileOf;  // (layer, key image) -> file
    for (size_t s = 0; s < steps.size(); ++s) {
      for (const int32_t slot : {steps[s].keyImage, steps[s].next}) {
        const auto [found, added] =
            fileOf.try_emplace({steps[s].layer, slot}, static_cast<int32_t>(paths_.size()));
        if (added) {
          paths_.emplace_back(layerTable[steps[s].layer]->keyImages[slot]->path.data());
          lastUse_.push_back(0);
        }
        uses_[s].push_back(found->second);
        lastUse_[found->second] = s;
      }
    }
    ahead_ = std::make_unique<DecodeAhead<File>>(
        static_cast<int32_t>(paths_.size()),
        [this](int32_t file) { return LoadPngAsRgbaRows(paths_[file].c_str()); },
        [this](int32_t file) { return DecodedFileBytes(paths_[file].c_str()); });
  }

  // The files of step s's key image and of its next. Steps are asked for in order; the files
  // that no step from s on needs are freed.
  std::pair<const File*, const File*> Files(size_t s) {
    std::erase_if(held_, [&](const auto& entry) { return lastUse_[entry.first] < s; });
    for (const int32_t file : uses_[s]) {
      if (!held_.contains(file)) {
        held_.emplace(file, ahead_->Take(file));
      }
    }
    return {&held_.at(uses_[s][0]), &held_.at(uses_[s][1])};
  }

 private:
  std::vector<std::string> paths_;          // by file, in decoding order
  std::vector<size_t> lastUse_;             // by file: the last step that needs it
  std::vector<std::vector<int32_t>> uses_;  // by step: this image's file, the next's
  std::map<int32_t, File> held_;            // taken, still needed
  std::unique_ptr<DecodeAhead<File>> ahead_;
};

// Validation keeps all key images of a layer at one size; should the next image still differ,
// it is fitted to this image's frame (cropped, or extended with transparent black) so that
// every comparison stays inside both images. The rows themselves stay as they are for the
// step that takes them as this image; a fitted copy is made in `fitted`.
const RgbaRows& InFrame(const RgbaRows& rows, int32_t width, int32_t height, RgbaRows& fitted) {
  if (rows.width == width && rows.height == height) {
    return rows;
  }
  fitted.width = width;
  fitted.height = height;
  fitted.samples.assign(static_cast<size_t>(width) * height * 4, 0);
  for (int32_t y = 0; y < std::min(height, rows.height); ++y) {
    std::copy_n(rows.Pixel(0, y), static_cast<size_t>(std::min(width, rows.width)) * 4,
                fitted.Pixel(0, y));
  }
  return fitted;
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

Outcome ProcessKeyImage(LayerRecord& layer, int32_t layerIndex, int32_t j,
                        const RunFiles::File& thisFile, const RunFiles::File& nextFile) {
  KeyImageRecord& keyImage = *layer.keyImages[j];

  // Both files are loaded before either is checked.
  if (!thisFile || !nextFile) {
    ShowMessageBox("画像ファイルの読み込みに失敗しました", MessageBoxStyle::Plain);
    return Outcome::LoadFailed;
  }
  const RgbaRows& thisRows = *thisFile;
  const int32_t w = thisRows.width;
  const int32_t h = thisRows.height;
  RgbaRows fitted;
  const RgbaRows& nextRows = InFrame(*nextFile, w, h, fitted);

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

// Works through the steps in order until one does not end normally.
void RunSteps(const std::vector<Step>& steps) {
  RunFiles files(steps);
  for (size_t s = 0; s < steps.size(); ++s) {
    const Step& step = steps[s];
    const auto [thisFile, nextFile] = files.Files(s);
    const Outcome outcome =
        ProcessKeyImage(*layerTable[step.layer], step.layer, step.keyImage, *thisFile, *nextFile);
    if (outcome == Outcome::Stopped) {
      // The stopped key image and, for a layer scope, every key image of the layer lose their
      // points. Their meshes are rebuilt at once, so none keeps triangles over cleared slots.
      if (generationScope.load() == ScopeKeyImage) {
        ClearKeyImagePoints(step.layer, step.keyImage, 1);
      } else {
        ClearLayerPoints(step.layer, 1);
      }
    }
    if (outcome != Outcome::Done) {
      return;
    }
  }
}

}  // namespace

void AutoPointsThread() {
  RunSteps(PlanRun());
  generationDone.store(1);
  onlyImagesWithoutPoints.store(0);
}
