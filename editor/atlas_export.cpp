#include "editor/atlas_export.h"

#include "core/atlas_file_name.h"
#include "editor/atlas_packing.h"
#include "kit/kit.h"
#include "kit/save_image_as_png.h"

std::unique_ptr<AtomicFile> ExportAtlas(const char* dataPath) {
  MeasureAllUsedRects();
  int32_t width = 0;
  int32_t height = 0;
  PackAtlas(width, height);

  // A name that would have to be cut would be another file's.
  char name[kAtlasFileNameSize];
  if (!AtlasFileName(dataPath, name)) {
    return nullptr;
  }
  auto file = std::make_unique<AtomicFile>(name);
  if (!file->IsOpen()) {
    return nullptr;
  }
  const int atlas = CreateRenderTarget(width, height, 1);
  if (atlas == kInvalidImage) {
    return nullptr;
  }
  const int previousTarget = GetDrawTarget();
  SetDrawTarget(atlas);
  SetBlendMode(kBlendPremultipliedAlpha, 255);
  for (int32_t i = 0; i < atlasEntryCount; ++i) {
    const AtlasEntry& entry = *atlasEntries[i];
    // Outside its used rectangle a texture is transparent black, so it could only reach a
    // neighbour if its file changed on disk after it was loaded; the clip keeps every entry
    // inside its own extent even then.
    SetDrawClipRect(entry.atlasX, entry.atlasY,
                    entry.atlasX + (entry.usedRight - entry.usedLeft) + 1,
                    entry.atlasY + (entry.usedBottom - entry.usedTop) + 1);
    DrawImage(entry.atlasX - entry.usedLeft, entry.atlasY - entry.usedTop, entry.texture, 1);
  }

  const bool written = WriteImageAsPng(atlas, *file);
  SetDrawTarget(previousTarget);
  DeleteImage(atlas);
  return written ? std::move(file) : nullptr;
}
