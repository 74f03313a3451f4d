// Texture atlas packing for the export of playback data. Every image file the document uses
// becomes one rectangle of a single atlas texture: each key image's used rectangle is measured
// (its visible pixels and informed control points, plus a one-pixel margin), key images that
// show one file share one entry covering the union of their rectangles, and the entries are
// placed largest first on a growing canvas by a cost-driven candidate search.
//
// Runs on the main thread during an export, while the preview is parked; nothing here is
// touched by another thread meanwhile.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "core/records.h"

// As many entries as the document can hold key images.
inline constexpr int32_t kMaxAtlasEntries = kMaxLayers * kMaxKeyImages;

// One rectangle of the atlas, standing for one image file. The rectangle is the union of the
// used rectangles of every key image that shows the file; (`atlasX`, `atlasY`) is where its
// corner (`usedLeft`, `usedTop`) lies in the atlas.
struct AtlasEntry {
  std::array<char, kPathBytes> path{};
  int32_t texture = 0;  // borrowed from the file's first key image in layer order; never freed
  int32_t usedLeft = 0;
  int32_t usedRight = 0;
  int32_t usedTop = 0;
  int32_t usedBottom = 0;
  int32_t atlasX = 0;
  int32_t atlasY = 0;
};

// Entries of the last export in placement order, slots 0..atlasEntryCount-1. They stay until
// the next PackAtlas frees them (the atlas is drawn from them after packing). The table is
// zero-initialised static storage: untouched slots cost no startup time and no resident memory.
extern std::array<std::unique_ptr<AtlasEntry>, kMaxAtlasEntries> atlasEntries;
extern int32_t atlasEntryCount;

// The key images being packed (borrowed); empty outside PackAtlas.
extern std::array<KeyImageRecord*, kMaxAtlasEntries> atlasKeyImages;

// An entry's closed extent [x, x + w] x [y, y + h] at a candidate or placed position.
struct AtlasRect {
  int32_t x = 0;
  int32_t y = 0;
  int32_t w = 0;
  int32_t h = 0;
};

// The smallest power of two that is at least v; 1 for every v up to 1.
int64_t AtlasPowerOfTwo(int64_t v);

// Runs MeasureUsedRect over every key image of every layer, layers and slots in order.
void MeasureAllUsedRects();

// Sets the used rectangle of `keyImage`, which sits in `slot` of `layer`: the bounding box of
// its pixels with alpha above 0 (a file without alpha, or one that can no longer be read,
// counts as opaque) and of the informed points that lie in it (its half 0 and the
// previous key image's half 1), widened by one pixel on each side the image edge allows.
// With nothing that counts, the box is (1, 1)-(1, 1) before widening.
void MeasureUsedRect(KeyImageRecord& keyImage, const LayerRecord& layer, int32_t slot);

// Packs every key image: sets each key image's `atlasX`, `atlasY`, replaces the entries in
// `atlasEntries` and sets `width` and `height` to the atlas size, powers of two (1 x 1 for an
// empty document). The used rectangles must have been measured.
void PackAtlas(int32_t& width, int32_t& height);

// True when a's used rectangle has the larger area (exact integers).
bool LargerAreaFirst(const KeyImageRecord* a, const KeyImageRecord* b);

// Orders the range by LargerAreaFirst; key images of equal area keep their order.
void SortTexturesByArea(KeyImageRecord** first, KeyImageRecord** last);

// A new entry for the file of `keyImage`: path, texture and rectangle from the first key image
// of that path (byte-exact) in layer order, the rectangle widened by every later one.
std::unique_ptr<AtlasEntry> MakeAtlasEntry(const KeyImageRecord& keyImage);

// Places `entry`, whose index is n (entries 0..n-1 are placed), and grows the running extents
// `width` x `height`. The candidates are four positions per placed entry, tried from the most
// recently placed entry down: right of it with top edges level, below it with left edges
// level, right of it at the atlas's top edge, below it at the atlas's left edge. The free
// candidate of lowest cost wins, the earliest tried on equal costs; the first entry goes to
// (0, 0).
void PlaceAtlasEntry(AtlasEntry& entry, int32_t n, int32_t& width, int32_t& height);

// True when `candidate` overlaps none of the entries 0..n-1.
bool IsPlacementFree(int32_t n, const AtlasRect& candidate);

// True when the closed extents of e and f share a point.
bool RectsOverlap(const AtlasRect& e, const AtlasRect& f);

// Ten times the cost of placing `candidate` into an atlas whose extents are width x height:
//   |r - b| + 2 (r + b) + 0.1 (x + y) + 3 (P(max(width, r)) + P(max(height, b)))
// with r = x + w, b = y + h. Kept in integers so that costs equal in exact arithmetic are
// equal here and the earlier candidate wins the tie.
int64_t PlacementCost(const AtlasRect& candidate, int32_t width, int32_t height);
