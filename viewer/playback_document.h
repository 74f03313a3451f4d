#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <vector>

#include "core/records.h"

// The viewer's compact form of one key image: only what the renderer needs. The point and
// triangle arrays of each half are sized from the layer's maxima plus two spare elements,
// not from the 300-slot capacity; element k is slot k of that half. An element the file does
// not hold reads as absent (`present` 0).
struct ViewerKeyImage {
  std::array<std::vector<ControlPoint>, 2> points;
  std::array<std::vector<MeshTriangle>, 2> triangles;
  std::array<std::array<int32_t, kMaxTriangles>, 2> drawOrder{};
  int32_t width = 0;
  int32_t height = 0;
  int32_t textureWidth = 0;
  int32_t textureHeight = 0;
  // The used rectangle in pixels of the key image, and the atlas pixel that holds its
  // top-left corner.
  int32_t usedLeft = 0;
  int32_t usedRight = 0;
  int32_t usedTop = 0;
  int32_t usedBottom = 0;
  int32_t atlasX = 0;
  int32_t atlasY = 0;
};

// One layer as read: the layer block (its key-image slots stay empty in `record`) and its
// key-image slots 0 to keyImageCount - 1. A slot whose presence word is 0 stays empty.
struct PlaybackLayer {
  LayerRecord record;
  std::vector<std::optional<ViewerKeyImage>> keyImages;
};

// One open playback-data file and its texture atlas. Destroying it frees the atlas image.
struct PlaybackDocument {
  PlaybackDocument() = default;
  PlaybackDocument(const PlaybackDocument&) = delete;
  PlaybackDocument& operator=(const PlaybackDocument&) = delete;
  ~PlaybackDocument();

  std::vector<PlaybackLayer> layers;  // layer 0 first
  int32_t layerCount = 0;
  int32_t atlasImage = -1;  // kit image handle; -1 when the atlas could not be loaded
  int32_t atlasWidth = 0;   // meaningful only with an atlas
  int32_t atlasHeight = 0;
};

// Reads a playback-data file and loads the atlas beside it (the file's path up to its last
// '.', with ".png"), without premultiplying. Returns nullptr when the file is not a regular
// file or cannot be opened, or is not a playback file the editor could have written: cut
// short, or with counts, maxima, slots or vertex ids outside the records' limits, no layer,
// key images present beyond a layer's count, or a layer 0 narrower or lower than 2 pixels; and
// when a key image's atlas rectangle does not lie within the atlas. A missing or unreadable
// atlas still gives a document (atlasImage -1), which then draws nothing.
std::unique_ptr<PlaybackDocument> ReadPlaybackFile(const char* path);

// The records part of ReadPlaybackFile: the header and the layers from an open stream, with
// the same checks. The atlas is not loaded (atlasImage -1).
std::unique_ptr<PlaybackDocument> ReadPlaybackRecords(std::FILE* stream);

// Reads one key-image block and the point and triangle records behind it into key, with the
// arrays sized from layer's maxima. Returns false, leaving the stream where it stopped, when
// the stream ends early or a present slot or a vertex id lies outside the arrays.
bool ReadViewerKeyImage(const LayerRecord& layer, std::FILE* stream, ViewerKeyImage& key);
