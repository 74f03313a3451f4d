// Feeds arbitrary bytes to the work-data reader and checks that the document it leaves keeps
// the shape the rest of the editor indexes by.
#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>

#include "core/record_bytes.h"
#include "core/records.h"
#include "editor/work_data_reader.h"
#include "kit/kit.h"
#include "tests/fuzz/support/scratch_folder.h"

namespace {

// Reading a key image is cheap; loading it and meshing its points is not, and the bytes
// do not bound that work: one layer block can announce 1000 key images and one key-image
// block 600 points (whatever lies past the end of the input reads as zeros). Inputs that
// announce more than these are left out; every path of the reader is reached with fewer, and
// the fuzzer stays fast. Meshes over many points are the mesh fuzzer's field.
constexpr int kKeyImageBudget = 4;
constexpr int kPointBudget = 64;

void Check(bool condition) {
  if (!condition) {
    std::abort();
  }
}

// The seeds name their key image "key.png" beside them: every run works in the scratch folder,
// which holds such an image, so key images load and meshes are built over real sizes.
void MakeKeyImageFile() {
  static const bool made = [] {
    const int image = CreateRenderTarget(4, 3, 1);
    const int previous = GetDrawTarget();
    SetDrawTarget(image);
    const std::string path = std::string(ScratchFolderPath()) + "/key.png";
    const bool saved = SaveDrawTargetAsPng(0, 0, 4, 3, path.c_str()) == 0;
    SetDrawTarget(previous);
    DeleteImage(image);
    return saved;
  }();
  Check(made);
}

// Where the reader's first layer block starts: after the version number's white space, sign
// and digits, and the white space after the digits.
std::size_t VersionLength(std::span<const uint8_t> input) {
  std::size_t offset = 0;
  const auto skip = [&](auto isPart) {
    while (offset < input.size() && isPart(input[offset])) {
      ++offset;
    }
  };
  skip([](uint8_t c) { return std::isspace(c) != 0; });
  if (offset < input.size() && (input[offset] == '+' || input[offset] == '-')) {
    ++offset;
  }
  const std::size_t digits = offset;
  skip([](uint8_t c) { return std::isdigit(c) != 0; });
  if (offset > digits) {
    skip([](uint8_t c) { return std::isspace(c) != 0; });
  }
  return offset;
}

// Whether the key images and control points the input announces, walking it as the reader
// does, stay within the budgets.
bool IsWithinBudget(std::span<const uint8_t> input) {
  static LayerRecord layer;
  static KeyImageRecord keyImage;
  std::size_t offset = VersionLength(input);
  int keyImages = 0;
  int points = 0;
  for (int slot = 0; slot < kMaxLayers && input.size() - offset >= kLayerRecordBytes; ++slot) {
    const LayerPresence layerPresence =
        DecodeLayerRecord(input.subspan(offset).first<kLayerRecordBytes>(), layer);
    offset += kLayerRecordBytes;
    for (const bool present : layerPresence.keyImages) {
      if (!present) {
        continue;
      }
      if (++keyImages > kKeyImageBudget) {
        return false;
      }
      if (input.size() - offset < kKeyImageRecordBytes) {
        offset = input.size();
        continue;
      }
      const KeyImagePresence presence =
          DecodeKeyImageRecord(input.subspan(offset).first<kKeyImageRecordBytes>(), keyImage);
      std::size_t length = kKeyImageRecordBytes;
      for (int half = 0; half < 2; ++half) {
        const auto halfPoints = std::ranges::count(presence.points[half], true);
        points += static_cast<int>(halfPoints);
        length += kControlPointBytes * halfPoints +
                  kMeshTriangleBytes * std::ranges::count(presence.triangles[half], true);
      }
      if (points > kPointBudget) {
        return false;
      }
      offset += std::min(length, input.size() - offset);
    }
  }
  return true;
}

void CheckDocument() {
  Check(layerTable[0] != nullptr);
  bool gap = false;
  for (const auto& layer : layerTable) {
    if (!layer) {
      gap = true;
      continue;
    }
    Check(!gap);
    Check(layer->keyImageCount >= 0 && layer->keyImageCount <= kMaxKeyImages);
    for (int slot = 0; slot < kMaxKeyImages; ++slot) {
      Check((layer->keyImages[slot] != nullptr) == (slot < layer->keyImageCount));
    }
    for (int k = 0; k < layer->keyImageCount; ++k) {
      const KeyImageRecord& keyImage = *layer->keyImages[k];
      for (int slot = 0; slot < kMaxPoints; ++slot) {
        Check((keyImage.points[0][slot] != nullptr) == (keyImage.points[1][slot] != nullptr));
      }
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (!IsWithinBudget({data, size})) {
    return -1;
  }
  MakeKeyImageFile();
  const InScratchFolder inScratchFolder;
  // fmemopen refuses an empty buffer; an empty file reads the same from /dev/null.
  std::FILE* file =
      size > 0 ? fmemopen(const_cast<uint8_t*>(data), size, "rb") : std::fopen("/dev/null", "rb");
  if (file == nullptr) {
    return 0;
  }
  ReadWorkData(file);
  std::fclose(file);
  CheckDocument();
  return 0;
}
