#include "editor/document_writer.h"

#include <array>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <span>
#include <vector>

#include "core/record_bytes.h"
#include "core/records.h"
#include "core/store.h"
#include "editor/atlas_export.h"
#include "editor/dialog_seam.h"
#include "editor/generation_flags.h"
#include "editor/preview_pause.h"
#include "editor/progress.h"
#include "editor/start_folder.h"
#include "editor/work_file_dialog.h"
#include "kit/atomic_file.h"

namespace {

bool WriteBytes(AtomicFile& file, std::span<const uint8_t> bytes) {
  return file.Write(bytes.data(), bytes.size());
}

// A number as decimal text followed by one blank.
bool WriteNumber(AtomicFile& file, int value) {
  char text[16];
  const int length = std::snprintf(text, sizeof text, "%d ", value);
  return file.Write(text, static_cast<std::size_t>(length));
}

template <std::size_t N>
void Append(std::vector<uint8_t>& out, const std::array<uint8_t, N>& bytes) {
  out.insert(out.end(), bytes.begin(), bytes.end());
}

// A key-image block is gathered in memory (at most about 87 KB) and written in one call.
void EncodeKeyImageBlock(const KeyImageRecord& keyImage, std::vector<uint8_t>& out) {
  out.clear();
  std::array<uint8_t, kKeyImageRecordBytes> recordBytes;
  EncodeKeyImageRecord(keyImage, recordBytes);
  Append(out, recordBytes);
  std::array<uint8_t, kControlPointBytes> pointBytes;
  std::array<uint8_t, kMeshTriangleBytes> triangleBytes;
  for (int half = 0; half < 2; ++half) {
    for (int slot = 0; slot < kMaxPoints; ++slot) {
      if (const ControlPoint* point = keyImage.points[half][slot].get()) {
        EncodeControlPoint(*point, pointBytes);
        Append(out, pointBytes);
      }
      if (const MeshTriangle* triangle = keyImage.triangles[half][slot].get()) {
        EncodeMeshTriangle(*triangle, triangleBytes);
        Append(out, triangleBytes);
      }
    }
  }
}

bool WriteLayerDump(AtomicFile& file, const LayerRecord& layer, std::vector<uint8_t>& block) {
  std::array<uint8_t, kLayerRecordBytes> layerBytes;
  EncodeLayerRecord(layer, layerBytes);
  if (!WriteBytes(file, layerBytes)) {
    return false;
  }
  for (const auto& keyImage : layer.keyImages) {
    if (keyImage) {
      EncodeKeyImageBlock(*keyImage, block);
      if (!WriteBytes(file, block)) {
        return false;
      }
    }
  }
  return true;
}

int PresentLayerCount() {
  int count = 0;
  for (const auto& layer : layerTable) {
    count += layer ? 1 : 0;
  }
  return count;
}

bool WriteLayers(AtomicFile& file) {
  std::vector<uint8_t> block;
  for (const auto& layer : layerTable) {
    if (layer) {
      PrepareLayerForWriting(*layer);
      if (!WriteLayerDump(file, *layer, block)) {
        return false;
      }
    }
  }
  return true;
}

bool SaveWorkData(AtomicFile& file) {
  return WriteNumber(file, 1) && WriteLayers(file) && file.Commit();
}

// Playback data whose atlas is missing or stale cannot be shown, so the data file and its
// atlas replace the previous pair together or not at all.
bool SavePlaybackData(AtomicFile& file, const char* path) {
  if (!WriteNumber(file, 1)) {
    return false;
  }
  const std::unique_ptr<AtomicFile> atlas = ExportAtlas(path);
  return atlas && WriteNumber(file, PresentLayerCount()) && WriteLayers(file) &&
         AtomicFile::CommitPair(*atlas, file);
}

void ShowSaveFailure(bool playback) {
  ShowMessageBox(playback ? "再生データを保存できませんでした" : "作業データを保存できませんでした",
                 MessageBoxStyle::TopmostTaskModal);
}

}  // namespace

SaveOutcome SaveDocument(uint8_t forExport) {
  PausePreview();
  char path[kWorkPathSize];
  if (ChooseWorkFile(forExport, path, 1) == 0) {
    generationCancelled = 1;
    ResumePreview();
    return SaveOutcome::Cancelled;
  }
  const bool playback = forExport != 0;
  AtomicFile file(path);
  if (!file.IsOpen()) {
    ShowSaveFailure(playback);
    ResumePreview();
    return SaveOutcome::Failed;
  }
  StartProgressDialog();
  SetProgressPercent(0);
  SetProgressLabel("作業用データを保存しています");
  const bool saved = playback ? SavePlaybackData(file, path) : SaveWorkData(file);
  SetProgressPercent(100);
  std::error_code ignored;
  std::filesystem::current_path(startFolder, ignored);
  if (!saved) {
    ShowSaveFailure(playback);
  }
  ResumePreview();
  return saved ? SaveOutcome::Saved : SaveOutcome::Failed;
}
