// Builds playback-data documents for the viewer's tests out of the core's records and writes
// them byte for byte the way the editor does: "1 N " and then each layer block followed by its
// key-image blocks with their present point and triangle records.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/records.h"

struct UsedRect {
  int32_t left = 0;
  int32_t top = 0;
  int32_t right = 0;
  int32_t bottom = 0;
};

// A layer of the given size, enabled, with no key image.
std::unique_ptr<LayerRecord> MakeTestLayer(int32_t width, int32_t height);

// Appends a key image whose used rectangle is rect, placed at (atlasX, atlasY) in the atlas,
// with no control points and the two triangles over the rectangle's corners in each half.
KeyImageRecord& AddTestKeyImage(LayerRecord& layer, UsedRect rect, int32_t atlasX, int32_t atlasY);

// Puts a control-point pair into slot of both halves.
void SetTestPair(KeyImageRecord& key, int slot, int32_t x0, int32_t y0, int32_t x1, int32_t y1);

// Puts a triangle into slot of half, with its stored positions.
void SetTestTriangle(KeyImageRecord& key, int half, int slot, int32_t v0, int32_t v1, int32_t v2,
                     const int32_t (&x)[3], const int32_t (&y)[3]);

// Sets the layer's maxima from its present slots, as the editor does before writing.
void UpdateTestMaxima(LayerRecord& layer);

// The playback-data bytes of the layers, with version as the first header number.
std::vector<uint8_t> PlaybackBytes(const std::vector<const LayerRecord*>& layers, int version = 1);

bool WriteFileBytes(const std::string& path, const std::vector<uint8_t>& bytes);

// A fresh empty folder for one test, removed with everything in it when destroyed.
class TempFolder {
 public:
  TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  ~TempFolder();
  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};
