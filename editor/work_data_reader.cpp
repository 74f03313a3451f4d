#include "editor/work_data_reader.h"

#include <array>
#include <cctype>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <vector>

#include "core/decode_ahead.h"
#include "core/record_bytes.h"
#include "core/records.h"
#include "core/store.h"
#include "editor/preview_pause.h"
#include "editor/progress.h"
#include "editor/start_folder.h"
#include "editor/work_file_dialog.h"
#include "kit/kit.h"

namespace {

// Reads up to N bytes into a zeroed block; bytes that the file does not have stay 0. Returns
// whether the block was read whole.
template <std::size_t N>
bool ReadBlock(std::FILE* file, std::array<uint8_t, N>& block) {
  block.fill(0);
  return std::fread(block.data(), 1, N, file) == N;
}

// Skips the version number and the white space after it, as a "%d " scan would, without
// converting the digits: the value is not used, and a number too large for an int must not
// matter.
void SkipVersion(std::FILE* file) {
  int c = std::fgetc(file);
  while (c != EOF && std::isspace(c)) {
    c = std::fgetc(file);
  }
  if (c == '+' || c == '-') {
    c = std::fgetc(file);
  }
  bool digits = false;
  while (c != EOF && std::isdigit(c)) {
    digits = true;
    c = std::fgetc(file);
  }
  while (digits && c != EOF && std::isspace(c)) {
    c = std::fgetc(file);
  }
  if (c != EOF) {
    std::ungetc(c, file);
  }
}

// A file may claim one end of a pair without the other; every mesh build and compaction
// takes the partner for granted, so a lone end is dropped.
void DropUnpairedPoints(KeyImageRecord& keyImage) {
  for (int slot = 0; slot < kMaxPoints; ++slot) {
    if (!keyImage.points[0][slot] != !keyImage.points[1][slot]) {
      keyImage.points[0][slot].reset();
      keyImage.points[1][slot].reset();
    }
  }
}

// Reads one key-image block: its record, then for k = 0..599 the point and then the
// triangle of slot k (k < 300 in half 0, else half 1), each only when its word was set.
std::unique_ptr<KeyImageRecord> ReadKeyImage(std::FILE* file) {
  auto keyImage = std::make_unique<KeyImageRecord>();
  std::array<uint8_t, kKeyImageRecordBytes> recordBytes;
  ReadBlock(file, recordBytes);
  const KeyImagePresence presence = DecodeKeyImageRecord(recordBytes, *keyImage);
  std::array<uint8_t, kControlPointBytes> pointBytes;
  std::array<uint8_t, kMeshTriangleBytes> triangleBytes;
  for (int half = 0; half < 2; ++half) {
    for (int slot = 0; slot < kMaxPoints; ++slot) {
      if (presence.points[half][slot]) {
        ReadBlock(file, pointBytes);
        keyImage->points[half][slot] =
            std::make_unique<ControlPoint>(DecodeControlPoint(pointBytes));
      }
      if (presence.triangles[half][slot]) {
        ReadBlock(file, triangleBytes);
        keyImage->triangles[half][slot] =
            std::make_unique<MeshTriangle>(DecodeMeshTriangle(triangleBytes));
      }
    }
  }
  DropUnpairedPoints(*keyImage);
  return keyImage;
}

// Fills `layer` from a whole layer block and reads the key-image blocks it announces. The
// key images go to slots 0, 1, ... in file order and the count is the number read, whatever
// the block's own count and slots said. Their textures and meshes are loaded afterwards.
void ReadLayer(std::FILE* file, std::span<const uint8_t, kLayerRecordBytes> block,
               LayerRecord& layer) {
  const LayerPresence presence = DecodeLayerRecord(block, layer);
  int count = 0;
  for (int slot = 0; slot < kMaxKeyImages; ++slot) {
    if (presence.keyImages[slot]) {
      layer.keyImages[count] = ReadKeyImage(file);
      ++count;
    }
  }
  layer.keyImageCount = count;
}

// Loads every key image of the document (LoadKeyImage), layers and key images in slot order,
// their files decoded on other threads a few ahead of the one being loaded.
void LoadAllKeyImages() {
  std::vector<KeyImageRecord*> keyImages;
  for (const auto& layer : layerTable) {
    for (int32_t j = 0; layer && j < layer->keyImageCount; ++j) {
      keyImages.push_back(layer->keyImages[j].get());
    }
  }
  DecodeAhead<std::shared_ptr<Image>> decoded(
      static_cast<int32_t>(keyImages.size()),
      [&keyImages](int32_t i) { return DecodeImageFile(keyImages[i]->path.data()); },
      [&keyImages](int32_t i) { return DecodedFileBytes(keyImages[i]->path.data()); });
  for (size_t i = 0; i < keyImages.size(); ++i) {
    LoadDecodedKeyImage(*keyImages[i], decoded.Take(static_cast<int32_t>(i)));
  }
}

}  // namespace

void ReadWorkData(std::FILE* file) {
  SkipVersion(file);
  ClearDocument();

  if (!layerTable[0]) {
    layerTable[0] = std::make_unique<LayerRecord>();
    layerTable[0]->enabled = 1;
  }
  std::array<uint8_t, kLayerRecordBytes> block;
  for (int slot = 0; slot < kMaxLayers && ReadBlock(file, block); ++slot) {
    if (slot > 0) {
      layerTable[slot] = std::make_unique<LayerRecord>();
    }
    ReadLayer(file, block, *layerTable[slot]);
  }
  LoadAllKeyImages();
}

void LoadWorkData() {
  PausePreview();
  char path[kWorkPathSize];
  if (ChooseWorkFile(0, path, 0) == 0) {
    ResumePreview();
    return;
  }
  // A folder or a device is no file to read, even where the system would open one.
  std::error_code error;
  std::FILE* file =
      std::filesystem::is_regular_file(path, error) ? std::fopen(path, "rb") : nullptr;
  if (file == nullptr) {
    ResumePreview();
    return;
  }
  StartProgressDialog();
  SetProgressPercent(0);
  SetProgressLabel("作業用データを読み込んでいます");
  ReadWorkData(file);
  std::fclose(file);
  SetProgressPercent(100);
  std::error_code ignored;
  std::filesystem::current_path(startFolder, ignored);
  ResumePreview();
}
