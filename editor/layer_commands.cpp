#include "editor/layer_commands.h"

#include <algorithm>
#include <cstddef>
#include <memory>
#include <utility>

#include "core/current_selection.h"
#include "core/decode_ahead.h"
#include "core/records.h"
#include "core/store.h"
#include "editor/dialog_seam.h"
#include "editor/format_text.h"
#include "editor/path_limit.h"
#include "editor/progress.h"
#include "kit/kit.h"

int32_t traceLayerIndex = -1;
int32_t layerNameCounter = 0;

std::string NameAddedLayer() {
  ++layerNameCounter;
  char name[128];
  FormatText128(name, "レイヤー%d", layerNameCounter);
  return name;
}

std::vector<std::string> RefilledLayerNames() {
  std::vector<std::string> names;
  for (const auto& layer : layerTable) {
    if (layer == nullptr) {
      continue;
    }
    char name[256];
    FormatText256(name, "レイヤー%d", layerNameCounter);
    ++layerNameCounter;
    names.emplace_back(name);
  }
  return names;
}

std::vector<std::string> KeyImagePaths(int32_t layer) {
  std::vector<std::string> paths;
  if (layer < 0 || layer >= kMaxLayers || layerTable[layer] == nullptr) {
    return paths;
  }
  for (const auto& keyImage : layerTable[layer]->keyImages) {
    if (keyImage != nullptr) {
      paths.emplace_back(keyImage->path.data());
    }
  }
  return paths;
}

void DeleteLayerSlot(int32_t layer) {
  ReleaseLayer(layer, 0);
  for (int32_t j = layer; j < kMaxLayers - 1 && layerTable[j + 1] != nullptr; ++j) {
    layerTable[j] = std::move(layerTable[j + 1]);
  }
}

void ExchangeLayerSlots(int32_t first, int32_t second) {
  std::swap(layerTable[first], layerTable[second]);
}

namespace {

// The longest path a key image's record keeps, in bytes; its terminating zero takes the last.
constexpr std::size_t kMaxPathLength = kPathBytes - 1;

// How many of the dropped files will be taken: those before the first that the layer has no
// room for, whose path is too long to keep or whose path lacks ".png".
int32_t CountTakenFiles(const std::vector<std::string>& paths, int32_t keyImageCount) {
  int32_t taken = 0;
  for (const std::string& path : paths) {
    if (keyImageCount + taken >= kMaxKeyImages || path.size() > kMaxPathLength ||
        path.find(".png") == std::string::npos) {
      break;
    }
    ++taken;
  }
  return taken;
}

}  // namespace

std::vector<std::string> TakeDroppedKeyImages(const std::vector<std::string>& paths) {
  std::vector<std::string> taken;
  StartProgressDialog();
  SetProgressPercent(0);
  const auto count = static_cast<int32_t>(paths.size());
  LayerRecord* layer = layerTable[currentLayer].get();
  // The files that will be taken are decoded on other threads, a few ahead of the one being
  // taken; taking them one by one, in order, keeps the texture handles, the messages and the
  // progress as they would be with each file decoded as its turn comes.
  DecodeAhead<std::shared_ptr<Image>> decoded(
      layer != nullptr ? CountTakenFiles(paths, layer->keyImageCount) : 0,
      [&paths](int32_t i) { return DecodeImageFile(paths[i].c_str()); },
      [&paths](int32_t i) { return DecodedFileBytes(paths[i].c_str()); });
  for (int32_t i = 0; i < count && layer != nullptr; ++i) {
    SetProgressLabel("ファイルを読み込んでいます。");
    SetProgressPercent(100 * i / count);
    if (layer->keyImageCount >= kMaxKeyImages) {
      ShowMessageBox("画像ファイルが多すぎます（1000個まで）", MessageBoxStyle::TopmostTaskModal);
      break;
    }
    const std::string& path = paths[i];
    // Cut to fit its record, the path would name another file, or none.
    if (path.size() > kMaxPathLength) {
      ShowPathTooLong(PathKind::File, path, kMaxPathLength);
      break;
    }
    if (path.find(".png") == std::string::npos) {
      ShowMessageBox("png形式の画像をドラッグドロップして下さい",
                     MessageBoxStyle::TopmostTaskModal);
      break;
    }
    auto keyImage = std::make_unique<KeyImageRecord>();
    std::copy(path.begin(), path.end(), keyImage->path.begin());
    LoadDecodedKeyImage(*keyImage, decoded.Take(i));
    layer->width = keyImage->width;
    layer->height = keyImage->height;
    layer->keyImages[layer->keyImageCount++] = std::move(keyImage);
    taken.push_back(path);
  }
  SetProgressPercent(100);
  return taken;
}
