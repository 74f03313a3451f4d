#include "editor/atlas_packing.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "kit/kit.h"

std::array<std::unique_ptr<AtlasEntry>, kMaxAtlasEntries> atlasEntries;
int32_t atlasEntryCount = 0;
std::array<KeyImageRecord*, kMaxAtlasEntries> atlasKeyImages{};

namespace {

int64_t Area(const KeyImageRecord& keyImage) {
  return int64_t{keyImage.usedRight - keyImage.usedLeft} * (keyImage.usedBottom - keyImage.usedTop);
}

AtlasRect RectOf(const AtlasEntry& entry) {
  return {entry.atlasX, entry.atlasY, entry.usedRight - entry.usedLeft,
          entry.usedBottom - entry.usedTop};
}

bool SamePath(const std::array<char, kPathBytes>& a, const std::array<char, kPathBytes>& b) {
  return std::strncmp(a.data(), b.data(), kPathBytes) == 0;
}

bool Contains(const AtlasRect& r, AtlasPoint p) {
  return r.x <= p.x && p.x <= int64_t{r.x} + r.w && r.y <= p.y && p.y <= int64_t{r.y} + r.h;
}

struct Corners {
  AtlasPoint topLeft, topRight, bottomLeft, bottomRight;
};

Corners CornersOf(const AtlasRect& r) {
  const int64_t right = int64_t{r.x} + r.w;
  const int64_t bottom = int64_t{r.y} + r.h;
  return {{r.x, r.y}, {right, r.y}, {r.x, bottom}, {right, bottom}};
}

int Sign(int64_t v) {
  return (v > 0) - (v < 0);
}

// The sign of cross(u, v); coordinates stay far below 2^31, so the products fit.
int CrossSign(AtlasPoint u, AtlasPoint v) {
  return Sign(u.x * v.y - u.y * v.x);
}

AtlasPoint Minus(AtlasPoint a, AtlasPoint b) {
  return {a.x - b.x, a.y - b.y};
}

// The bounding box of everything that counts towards a used rectangle.
struct Bounds {
  bool any = false;
  int32_t minX = 1, maxX = 1, minY = 1, maxY = 1;  // all 1 while nothing counts

  void Add(int32_t x, int32_t y) {
    if (!any) {
      minX = maxX = x;
      minY = maxY = y;
      any = true;
      return;
    }
    minX = std::min(minX, x);
    maxX = std::max(maxX, x);
    minY = std::min(minY, y);
    maxY = std::max(maxY, y);
  }

  void Add(const ControlPoint* point) {
    if (point && point->noInformation == 0) {
      Add(point->x, point->y);
    }
  }
};

}  // namespace

int64_t AtlasPowerOfTwo(int64_t v) {
  int64_t p = 1;
  while (p < v) {
    p *= 2;
  }
  return p;
}

void MeasureAllUsedRects() {
  for (const auto& layer : layerTable) {
    if (!layer) {
      continue;
    }
    for (int32_t slot = 0; slot < layer->keyImageCount; ++slot) {
      if (layer->keyImages[slot]) {
        MeasureUsedRect(*layer->keyImages[slot], *layer, slot);
      }
    }
  }
}

void MeasureUsedRect(KeyImageRecord& keyImage, const LayerRecord& layer, int32_t slot) {
  Bounds bounds;

  // A file that can no longer be read (moved or replaced since it was dropped) counts as
  // opaque, like a file without alpha: its texture, loaded at the drop, is kept whole. A pixel
  // outside a file that shrank since then reads as alpha 0.
  const int pixels = LoadPixelImage(keyImage.path.data());
  if (pixels == kInvalidImage) {
    if (keyImage.width > 0 && keyImage.height > 0) {
      bounds.Add(0, 0);
      bounds.Add(keyImage.width - 1, keyImage.height - 1);
    }
  } else {
    for (int32_t y = 0; y < keyImage.height; ++y) {
      for (int32_t x = 0; x < keyImage.width; ++x) {
        int alpha = 0;
        GetPixelImagePixel(pixels, x, y, nullptr, nullptr, nullptr, &alpha);
        if (alpha > 0) {
          bounds.Add(x, y);
        }
      }
    }
    DeletePixelImage(pixels);
  }

  // Positions in this image: its own half 0 and the previous key image's half 1 (the last
  // key image precedes the first; a lone key image precedes itself).
  const int32_t count = layer.keyImageCount;
  const KeyImageRecord* previous =
      count > 0 ? layer.keyImages[(slot - 1 + count) % count].get() : nullptr;
  for (int s = 0; s < kMaxPoints; ++s) {
    bounds.Add(keyImage.points[0][s].get());
    if (previous) {
      bounds.Add(previous->points[1][s].get());
    }
  }

  keyImage.usedLeft = bounds.minX > 0 ? bounds.minX - 1 : bounds.minX;
  keyImage.usedRight = bounds.maxX < keyImage.width ? bounds.maxX + 1 : bounds.maxX;
  keyImage.usedTop = bounds.minY > 0 ? bounds.minY - 1 : bounds.minY;
  keyImage.usedBottom = bounds.maxY < keyImage.height ? bounds.maxY + 1 : bounds.maxY;
}

void PackAtlas(int32_t& width, int32_t& height) {
  for (int32_t i = 0; i < atlasEntryCount; ++i) {
    atlasEntries[i].reset();
  }
  atlasEntryCount = 0;
  width = 0;
  height = 0;

  int32_t gathered = 0;
  for (const auto& layer : layerTable) {
    if (!layer) {
      continue;
    }
    for (const auto& keyImage : layer->keyImages) {
      if (keyImage) {
        atlasKeyImages[gathered++] = keyImage.get();
      }
    }
  }
  SortTexturesByArea(atlasKeyImages.data(), atlasKeyImages.data() + gathered);

  for (int32_t i = 0; i < gathered; ++i) {
    KeyImageRecord& keyImage = *atlasKeyImages[i];
    const AtlasEntry* entry = nullptr;
    for (int32_t e = 0; e < atlasEntryCount && !entry; ++e) {
      if (SamePath(atlasEntries[e]->path, keyImage.path)) {
        entry = atlasEntries[e].get();
      }
    }
    if (!entry) {
      const int32_t n = atlasEntryCount;
      atlasEntries[n] = MakeAtlasEntry(keyImage);
      atlasEntryCount = n + 1;
      PlaceAtlasEntry(*atlasEntries[n], n, width, height);
      entry = atlasEntries[n].get();
    }
    keyImage.atlasX = entry->atlasX + (keyImage.usedLeft - entry->usedLeft);
    keyImage.atlasY = entry->atlasY + (keyImage.usedTop - entry->usedTop);
  }

  std::fill_n(atlasKeyImages.begin(), gathered, nullptr);
  width = static_cast<int32_t>(AtlasPowerOfTwo(width));
  height = static_cast<int32_t>(AtlasPowerOfTwo(height));
}

bool LargerAreaFirst(const KeyImageRecord* a, const KeyImageRecord* b) {
  return Area(*a) > Area(*b);
}

void SortTexturesByArea(KeyImageRecord** first, KeyImageRecord** last) {
  std::stable_sort(first, last, LargerAreaFirst);
}

std::unique_ptr<AtlasEntry> MakeAtlasEntry(const KeyImageRecord& keyImage) {
  auto entry = std::make_unique<AtlasEntry>();
  bool first = true;
  for (const auto& layer : layerTable) {
    if (!layer) {
      continue;
    }
    for (const auto& shown : layer->keyImages) {
      if (!shown || !SamePath(shown->path, keyImage.path)) {
        continue;
      }
      if (first) {
        entry->path = shown->path;
        entry->texture = shown->texture;
        entry->usedLeft = shown->usedLeft;
        entry->usedRight = shown->usedRight;
        entry->usedTop = shown->usedTop;
        entry->usedBottom = shown->usedBottom;
        first = false;
      } else {
        entry->usedLeft = std::min(entry->usedLeft, shown->usedLeft);
        entry->usedRight = std::max(entry->usedRight, shown->usedRight);
        entry->usedTop = std::min(entry->usedTop, shown->usedTop);
        entry->usedBottom = std::max(entry->usedBottom, shown->usedBottom);
      }
    }
  }
  return entry;
}

void PlaceAtlasEntry(AtlasEntry& entry, int32_t n, int32_t& width, int32_t& height) {
  const int32_t w = entry.usedRight - entry.usedLeft;
  const int32_t h = entry.usedBottom - entry.usedTop;
  AtlasRect best{0, 0, w, h};
  if (n > 0) {
    bool found = false;
    int64_t bestCost = 0;
    for (int32_t i = n - 1; i >= 0; --i) {
      const AtlasRect placed = RectOf(*atlasEntries[i]);
      const int32_t right = placed.x + placed.w + 1;
      const int32_t below = placed.y + placed.h + 1;
      const AtlasRect candidates[] = {
          {right, placed.y, w, h}, {placed.x, below, w, h}, {right, 0, w, h}, {0, below, w, h}};
      for (const AtlasRect& candidate : candidates) {
        // Only a strictly cheaper candidate can win, so the overlap test, which costs far
        // more than the cost, runs only for those.
        const int64_t cost = PlacementCost(candidate, width, height);
        if (found && cost >= bestCost) {
          continue;
        }
        if (IsPlacementFree(n, candidate)) {
          best = candidate;
          bestCost = cost;
          found = true;
        }
      }
    }
  }
  entry.atlasX = best.x;
  entry.atlasY = best.y;
  width = std::max(width, best.x + w);
  height = std::max(height, best.y + h);
}

bool IsPlacementFree(int32_t n, const AtlasRect& candidate) {
  for (int32_t i = n - 1; i >= 0; --i) {
    if (RectsOverlap(candidate, RectOf(*atlasEntries[i]))) {
      return false;
    }
  }
  return true;
}

bool RectsOverlap(const AtlasRect& e, const AtlasRect& f) {
  const Corners ec = CornersOf(e);
  const Corners fc = CornersOf(f);
  for (AtlasPoint corner : {fc.topLeft, fc.topRight, fc.bottomLeft, fc.bottomRight}) {
    if (Contains(e, corner)) {
      return true;
    }
  }
  for (AtlasPoint corner : {ec.topLeft, ec.topRight, ec.bottomLeft, ec.bottomRight}) {
    if (Contains(f, corner)) {
      return true;
    }
  }
  // Each edge as its two end corners: left, right, top and bottom.
  const AtlasPoint fLeft[] = {fc.topLeft, fc.bottomLeft};
  const AtlasPoint fRight[] = {fc.topRight, fc.bottomRight};
  const AtlasPoint fTop[] = {fc.topLeft, fc.topRight};
  const AtlasPoint fBottom[] = {fc.bottomLeft, fc.bottomRight};
  const AtlasPoint eLeft[] = {ec.topLeft, ec.bottomLeft};
  const AtlasPoint eRight[] = {ec.topRight, ec.bottomRight};
  const AtlasPoint eTop[] = {ec.topLeft, ec.topRight};
  const AtlasPoint eBottom[] = {ec.bottomLeft, ec.bottomRight};
  const AtlasPoint* pairs[][2] = {{fLeft, eTop},     {fRight, eTop},   {fLeft, eBottom},
                                  {fRight, eBottom}, {fTop, eLeft},    {fBottom, eLeft},
                                  {fTop, eRight},    {fBottom, eRight}};
  for (const auto& pair : pairs) {
    if (SegmentsCross(pair[0][0], pair[0][1], pair[1][0], pair[1][1])) {
      return true;
    }
  }
  return false;
}

bool SegmentsCross(AtlasPoint a0, AtlasPoint a1, AtlasPoint b0, AtlasPoint b1) {
  const AtlasPoint a = Minus(a1, a0);
  if (CrossSign(a, Minus(b0, a0)) * CrossSign(a, Minus(b1, a0)) > 0) {
    return false;
  }
  const AtlasPoint b = Minus(b1, b0);
  return CrossSign(b, Minus(a0, b0)) * CrossSign(b, Minus(a1, b0)) <= 0;
}

int64_t PlacementCost(const AtlasRect& candidate, int32_t width, int32_t height) {
  const int64_t r = int64_t{candidate.x} + candidate.w;
  const int64_t b = int64_t{candidate.y} + candidate.h;
  return 10 * std::llabs(r - b) + 20 * (r + b) + (int64_t{candidate.x} + candidate.y) +
         30 * (AtlasPowerOfTwo(std::max<int64_t>(width, r)) +
               AtlasPowerOfTwo(std::max<int64_t>(height, b)));
}
