// Small builders for documents in editor tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/records.h"

// Releases every layer and adds an empty layer 0, as the editor starts.
void StartWithOneEmptyLayer();

// Writes an opaque w x h RGBA PNG with a gradient.
void WriteKeyImagePng(const std::string& path, int width, int height);

// Appends a key image loaded from `path` to the layer, as a drop does.
KeyImageRecord& AppendKeyImageFromFile(LayerRecord& layer, const std::string& path);

// Stores a pair in both halves of `slot`; the ends carry distinct values in every field so
// that a lost or moved byte shows.
void SetPair(KeyImageRecord& keyImage, int slot, int32_t x0, int32_t y0, int32_t x1, int32_t y1);

// The document as its records' file bytes: layers, key images with their present points and
// triangles, in slot order. With zeroTextures the run-time texture handles are left out, so
// documents of two loads compare equal.
std::vector<uint8_t> DocumentBytes(bool zeroTextures);

int PresentLayers();

// The document's textures, key images in slot order: each texture's pixels, and its handle
// counted from the first key image's (kInvalidImage, -1, where a key image has no texture).
// The handles tell in which order the textures were made.
struct DocumentTextures {
  std::vector<std::vector<uint32_t>> pixels;
  std::vector<int32_t> handles;
  bool operator==(const DocumentTextures&) const = default;
};

DocumentTextures TexturesNow();
