// Key images made from pixels for editor tests, and the pixels of the PNG files the editor
// writes, read back as they are stored.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/records.h"

// Writes the straight-alpha RGBA pixels as the PNG file `path` and appends a key image of it
// to the layer (created when absent), loaded as the editor loads dropped files; the layer
// takes its size. Premultiplying on load must be on, as the editor has it.
KeyImageRecord& AppendKeyImage(int layer, int width, int height, const std::vector<uint8_t>& rgba,
                               const std::string& path);

struct PngPixels {
  int width = 0;  // 0 when the file cannot be read
  int height = 0;
  std::vector<uint8_t> rgba;  // rows top-down, the stored values as they are
};

PngPixels ReadPngPixels(const std::string& path);
