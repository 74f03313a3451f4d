// Feeds arbitrary bytes to the work-data reader and checks that the document it leaves keeps
// the shape the rest of the editor indexes by.
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "core/records.h"
#include "editor/work_data_reader.h"
#include "kit/kit.h"

namespace {

void Check(bool condition) {
  if (!condition) {
    std::abort();
  }
}

// The seeds name their key image "key.png" beside them: every run works in a private folder
// that holds such an image, so key images load and meshes are built over real sizes.
char scratchFolder[] = "/tmp/workdata-fuzz-XXXXXX";

void RemoveScratchFolder() {
  std::error_code ignored;
  std::filesystem::remove_all(scratchFolder, ignored);
}

void EnterScratchFolder() {
  static bool entered = [] {
    if (mkdtemp(scratchFolder) == nullptr) {
      return false;
    }
    std::atexit(RemoveScratchFolder);
    if (chdir(scratchFolder) != 0) {
      return false;
    }
    const int image = CreateRenderTarget(4, 3, 1);
    const int previous = GetDrawTarget();
    SetDrawTarget(image);
    const bool saved = SaveDrawTargetAsPng(0, 0, 4, 3, "key.png") == 0;
    SetDrawTarget(previous);
    DeleteImage(image);
    return saved;
  }();
  Check(entered);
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
  EnterScratchFolder();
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
