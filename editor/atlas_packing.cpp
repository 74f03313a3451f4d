#include "editor/atlas_packing.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "core/all_cores.h"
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

// A position tried for a new entry, with its cost and its place in the order of trial.
struct Candidate {
  int64_t cost;
  int32_t order;
  AtlasRect rect;
};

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

// The pixels' part of a used rectangle: a file's pixels with alpha above 0, within the size a
// key image shows it at.
struct PixelScan {
  std::string path;
  int32_t width;
  int32_t height;
  Bounds bounds;
};

void ScanPixels(PixelScan& scan) {
  Bounds& bounds = scan.bounds;
  // A file that can no longer be read (moved or replaced since it was dropped) counts as
  // opaque, like a file without alpha: its texture, loaded at the drop, is kept whole. A pixel
  // outside a file that shrank since then reads as alpha 0.
  const int pixels = LoadPixelImage(scan.path.c_str());
  if (pixels == kInvalidImage) {
    if (scan.width > 0 && scan.height > 0) {
      bounds.Add(0, 0);
      bounds.Add(scan.width - 1, scan.height - 1);
    }
    return;
  }
  for (int32_t y = 0; y < scan.height; ++y) {
    for (int32_t x = 0; x < scan.width; ++x) {
      int alpha = 0;
      GetPixelImagePixel(pixels, x, y, nullptr, nullptr, nullptr, &alpha);
      if (alpha > 0) {
        bounds.Add(x, y);
      }
    }
  }
  DeletePixelImage(pixels);
}

void SetUsedRect(KeyImageRecord& keyImage, const LayerRecord& layer, int32_t slot,
                 const Bounds& pixelBounds) {
  Bounds bounds = pixelBounds;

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

}  // namespace

int64_t AtlasPowerOfTwo(int64_t v) {
  int64_t p = 1;
  while (p < v) {
    p *= 2;
  }
  return p;
}

void MeasureAllUsedRects() {
  struct Measured {
    KeyImageRecord* keyImage;
    const LayerRecord* layer;
    int32_t slot;
    size_t scan;  // index into scans
  };
  std::vector<Measured> measured;
  std::vector<PixelScan> scans;
  std::map<std::tuple<std::string, int32_t, int32_t>, size_t> scanOf;
  for (const auto& layer : layerTable) {
    for (int32_t slot = 0; layer && slot < layer->keyImageCount; ++slot) {
      KeyImageRecord* keyImage = layer->keyImages[slot].get();
      if (!keyImage) {
        continue;
      }
      const auto [found, added] = scanOf.try_emplace(
          {keyImage->path.data(), keyImage->width, keyImage->height}, scans.size());
      if (added) {
        scans.push_back({keyImage->path.data(), keyImage->width, keyImage->height, {}});
      }
      measured.push_back({keyImage, layer.get(), slot, found->second});
    }
  }
  // Each file is decoded and scanned once for every size it is shown at, on all cores; each
  // thread holds one decoded file at a time.
  RowDealer dealer(static_cast<int32_t>(scans.size()), 1);
  RunOnAllCores([&] {
    int32_t begin = 0;
    int32_t end = 0;
    while (dealer.Next(begin, end)) {
      ScanPixels(scans[begin]);
    }
  });
  for (const Measured& m : measured) {
    SetUsedRect(*m.keyImage, *m.layer, m.slot, scans[m.scan].bounds);
  }
}

void MeasureUsedRect(KeyImageRecord& keyImage, const LayerRecord& layer, int32_t slot) {
  PixelScan scan{keyImage.path.data(), keyImage.width, keyImage.height, {}};
  ScanPixels(scan);
  SetUsedRect(keyImage, layer, slot, scan.bounds);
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
    // Four candidates next to every placed entry, the most recent first. The free candidate
    // of lowest cost wins, the earliest tried on equal costs; testing them cheapest first,
    // that is the first free one met, so most overlap tests are never made.
    std::vector<Candidate> candidates;
    candidates.reserve(4 * static_cast<size_t>(n));
    for (int32_t i = n - 1; i >= 0; --i) {
      const AtlasRect placed = RectOf(*atlasEntries[i]);
      const int32_t right = placed.x + placed.w + 1;
      const int32_t below = placed.y + placed.h + 1;
      for (const AtlasRect& rect :
           {AtlasRect{right, placed.y, w, h}, AtlasRect{placed.x, below, w, h},
            AtlasRect{right, 0, w, h}, AtlasRect{0, below, w, h}}) {
        candidates.push_back(
            {PlacementCost(rect, width, height), static_cast<int32_t>(candidates.size()), rect});
      }
    }
    const auto triedLater = [](const Candidate& a, const Candidate& b) {
      return a.cost != b.cost ? a.cost > b.cost : a.order > b.order;
    };
    std::make_heap(candidates.begin(), candidates.end(), triedLater);
    while (!candidates.empty()) {
      std::pop_heap(candidates.begin(), candidates.end(), triedLater);
      const AtlasRect rect = candidates.back().rect;
      candidates.pop_back();
      if (IsPlacementFree(n, rect)) {
        best = rect;
        break;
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
  // Closed extents: entries that only touch overlap, so neighbours keep a one-pixel gap.
  return int64_t{e.x} <= int64_t{f.x} + f.w && int64_t{f.x} <= int64_t{e.x} + e.w &&
         int64_t{e.y} <= int64_t{f.y} + f.h && int64_t{f.y} <= int64_t{e.y} + e.h;
}

int64_t PlacementCost(const AtlasRect& candidate, int32_t width, int32_t height) {
  const int64_t r = int64_t{candidate.x} + candidate.w;
  const int64_t b = int64_t{candidate.y} + candidate.h;
  return 10 * std::llabs(r - b) + 20 * (r + b) + (int64_t{candidate.x} + candidate.y) +
         30 * (AtlasPowerOfTwo(std::max<int64_t>(width, r)) +
               AtlasPowerOfTwo(std::max<int64_t>(height, b)));
}
