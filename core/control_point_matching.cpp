#include "core/control_point_matching.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <memory>
#include <vector>

#include "core/all_cores.h"

namespace {

// Detail mask values.
constexpr uint8_t kMaskDetail = 0;
constexpr uint8_t kMaskFlat = 1;         // like the pixel u to the left or u above
constexpr uint8_t kMaskTransparent = 2;  // alpha below 6

// The block differences are summed over 16-byte chunks of whole sampled rows, so that the
// compiler turns each chunk into a few vector instructions.
constexpr int32_t kChunk = 16;

int32_t Absolute(int32_t v) {
  return v < 0 ? -v : v;
}

uint8_t MaskValue(const uint8_t* c, const uint8_t* left, const uint8_t* above) {
  if (c[3] < 6) {
    return kMaskTransparent;
  }
  const bool likeLeft = Absolute(c[0] - left[0]) <= 30 && Absolute(c[1] - left[1]) <= 30 &&
                        Absolute(c[2] - left[2]) <= 30 && Absolute(c[3] - left[3]) <= 30;
  const bool likeAbove = Absolute(c[0] - above[0]) <= 40 && Absolute(c[1] - above[1]) <= 30 &&
                         Absolute(c[2] - above[2]) <= 30 && Absolute(c[3] - above[3]) <= 30;
  return likeLeft || likeAbove ? kMaskFlat : kMaskDetail;
}

// Runs of sixteen pixels that are all like the pixels u to their left are flat (or
// transparent) without looking further; a fixed-size loop over their bytes vectorises.
constexpr int32_t kRun = 16;

bool RunLikeLeft(const uint8_t* current, const uint8_t* left) {
  uint8_t unlike = 0;
  for (int32_t i = 0; i < kRun * 4; ++i) {
    const uint8_t difference = current[i] > left[i] ? current[i] - left[i] : left[i] - current[i];
    unlike |= difference > 30 ? 1 : 0;
  }
  return unlike == 0;
}

std::vector<uint8_t> BuildDetailMask(const RgbaRows& image, int32_t width, int32_t height,
                                     int32_t u) {
  std::vector<uint8_t> mask(static_cast<size_t>(width) * height);
  RowDealer rows(height, 16);
  RunOnAllCores([&] {
    int32_t begin = 0;
    int32_t end = 0;
    while (rows.Next(begin, end)) {
      for (int32_t y = begin; y < end; ++y) {
        const uint8_t* row = image.Pixel(0, y);
        const uint8_t* above = image.Pixel(0, std::max(y - u, 0));
        uint8_t* out = mask.data() + static_cast<size_t>(y) * width;
        int32_t x = 0;
        for (; x < width && x < u; ++x) {
          out[x] = MaskValue(row + x * 4, row, above + x * 4);
        }
        for (; x + kRun <= width; x += kRun) {
          if (RunLikeLeft(row + x * 4, row + (x - u) * 4)) {
            for (int32_t i = x; i < x + kRun; ++i) {
              out[i] = row[i * 4 + 3] < 6 ? kMaskTransparent : kMaskFlat;
            }
          } else {
            for (int32_t i = x; i < x + kRun; ++i) {
              out[i] = MaskValue(row + i * 4, row + (i - u) * 4, above + i * 4);
            }
          }
        }
        for (; x < width; ++x) {
          out[x] = MaskValue(row + x * 4, row + (x - u) * 4, above + x * 4);
        }
      }
    }
  });
  return mask;
}

// The searched image as the fine search reads it: for its sampling step S, the pixels
// x = r, r + S, r + 2S, ... of each row (phase r) lie next to each other, so the sampled cells
// of one block row are contiguous bytes R, G, B, A. A zero border a little wider than half a
// block stands for the pixels outside the image, which count as (0, 0, 0, 0).
class SampledImage {
 public:
  SampledImage(const RgbaRows& image, int32_t width, int32_t height, int32_t step,
               int32_t blockSize)
      : step_(step),
        border_(blockSize / 2 + step),
        rows_(height + 2 * border_),
        cellsPerRow_((width + 2 * border_ + step - 1) / step),
        // One spare chunk at the end: a row's last chunk may read past its cells.
        size_(static_cast<size_t>(step_) * rows_ * cellsPerRow_ * 4 + kChunk),
        bytes_(std::make_unique_for_overwrite<uint8_t[]>(size_)) {
    std::fill_n(bytes_.get() + size_ - kChunk, kChunk, uint8_t{0});
    // Every line (one phase of one row) is written whole by one thread, border included.
    RowDealer lines(step_ * rows_, 16);
    RunOnAllCores([&] {
      int32_t begin = 0;
      int32_t end = 0;
      while (lines.Next(begin, end)) {
        for (int32_t line = begin; line < end; ++line) {
          WriteLine(image, width, height, line / rows_, line % rows_);
        }
      }
    });
  }

  // The cell of pixel (x, y); the next cells hold pixels x + S, x + 2S, ... of the same row,
  // and the cell RowStride() bytes further holds pixel (x, y + S).
  const uint8_t* Cell(int32_t x, int32_t y) const {
    const int32_t px = x + border_;
    return bytes_.get() + LineOffset(px % step_, y + border_) + static_cast<size_t>(px / step_) * 4;
  }
  size_t RowStride() const { return static_cast<size_t>(step_) * cellsPerRow_ * 4; }

 private:
  size_t LineOffset(int32_t phase, int32_t row) const {
    return (static_cast<size_t>(phase) * rows_ + row) * cellsPerRow_ * 4;
  }

  void WriteLine(const RgbaRows& image, int32_t width, int32_t height, int32_t phase, int32_t row) {
    uint8_t* line = bytes_.get() + LineOffset(phase, row);
    std::fill_n(line, static_cast<size_t>(cellsPerRow_) * 4, uint8_t{0});
    const int32_t y = row - border_;
    if (y < 0 || y >= height) {
      return;
    }
    // Cell i holds pixel x = phase + i * S - border; the first inside the image is `first`.
    const int32_t first = (border_ - phase + step_ - 1) / step_;
    const uint8_t* source = image.Pixel(phase + first * step_ - border_, y);
    uint8_t* cell = line + static_cast<size_t>(first) * 4;
    for (int32_t x = phase + first * step_ - border_; x < width; x += step_) {
      std::copy_n(source, 4, cell);
      source += static_cast<size_t>(step_) * 4;
      cell += 4;
    }
  }

  int32_t step_;
  int32_t border_;
  int32_t rows_;
  int32_t cellsPerRow_;
  size_t size_;
  std::unique_ptr<uint8_t[]> bytes_;
};

// The sampled block of image X around a point: cells (bx, by) for bx, by = 0, S, 2S, ... below
// B, at (P - floor(B / 2) + (bx, by)), zero outside X. Each row is padded to whole chunks;
// `keep` masks the bytes of the searched row that belong to the block.
struct Block {
  int32_t size = 0;
  int32_t step = 0;
  int32_t cells = 0;     // sampled cells per side
  int32_t rowBytes = 0;  // padded to whole chunks
  std::vector<uint8_t> bytes;
  std::vector<uint8_t> keep;

  Block(int32_t blockSize, int32_t sampleStep)
      : size(blockSize),
        step(sampleStep),
        cells((blockSize + sampleStep - 1) / sampleStep),
        rowBytes((cells * 4 + kChunk - 1) / kChunk * kChunk),
        bytes(static_cast<size_t>(rowBytes) * cells),
        keep(rowBytes, 0) {
    std::fill(keep.begin(), keep.begin() + cells * 4, uint8_t{0xff});
  }

  void Fill(const RgbaRows& image, int32_t width, int32_t height, int32_t px, int32_t py) {
    std::fill(bytes.begin(), bytes.end(), uint8_t{0});
    for (int32_t j = 0; j < cells; ++j) {
      const int32_t y = py - size / 2 + j * step;
      if (y < 0 || y >= height) {
        continue;
      }
      for (int32_t i = 0; i < cells; ++i) {
        const int32_t x = px - size / 2 + i * step;
        if (x >= 0 && x < width) {
          std::copy_n(image.Pixel(x, y), 4,
                      bytes.data() + static_cast<size_t>(j) * rowBytes + i * 4);
        }
      }
    }
  }
};

int32_t ChunkDifference(const uint8_t* block, const uint8_t* searched, const uint8_t* keep) {
  int32_t sum = 0;
  for (int32_t i = 0; i < kChunk; ++i) {
    sum += Absolute(int32_t{block[i]} - int32_t{static_cast<uint8_t>(searched[i] & keep[i])});
  }
  return sum;
}

struct SearchResult {
  double cost = 0;
  int32_t x = 0;
  int32_t y = 0;
};

// Everything one matching call shares between the points; read-only while they are located.
struct MatchContext {
  const RgbaRows& searchedImage;
  int32_t width;
  int32_t height;
  MatchSizes sizes;
  double penaltyScale;  // sqrt(412729) / diag
  std::vector<uint8_t> mask;
  SampledImage fineImage;
  std::vector<std::pair<int32_t, int32_t>> candidates;  // Y's feature points, in list order
};

// The block difference of the fine search: whole sampled rows of the block against contiguous
// cells of the sampled image, stopping once the sum reaches `limit`.
struct SampledDifference {
  const Block& block;
  const SampledImage& image;

  int64_t operator()(int32_t cx, int32_t cy, int64_t limit) const {
    const int32_t origin = block.size / 2;
    const uint8_t* searched = image.Cell(cx - origin, cy - origin);
    const uint8_t* cells = block.bytes.data();
    const uint8_t* keep = block.keep.data();
    int64_t sum = 0;
    for (int32_t row = 0; row < block.cells; ++row) {
      int32_t rowSum = 0;
      for (int32_t i = 0; i < block.rowBytes; i += kChunk) {
        rowSum += ChunkDifference(cells + i, searched + i, keep + i);
      }
      sum += rowSum;
      if (sum >= limit) {
        break;
      }
      cells += block.rowBytes;
      searched += image.RowStride();
    }
    return sum;
  }
};

// The block difference of the coarse search, which tries only a few positions per point: the
// pixels are read straight from the rows, zero outside the image.
struct DirectDifference {
  const Block& block;
  const RgbaRows& image;
  int32_t width;
  int32_t height;

  int64_t operator()(int32_t cx, int32_t cy, int64_t limit) const {
    const int32_t origin = block.size / 2;
    int64_t sum = 0;
    for (int32_t row = 0; row < block.cells; ++row) {
      const int32_t y = cy - origin + row * block.step;
      const uint8_t* cell = block.bytes.data() + static_cast<size_t>(row) * block.rowBytes;
      for (int32_t i = 0; i < block.cells; ++i, cell += 4) {
        const int32_t x = cx - origin + i * block.step;
        if (y >= 0 && y < height && x >= 0 && x < width) {
          const uint8_t* p = image.Pixel(x, y);
          sum += Absolute(p[0] - cell[0]) + Absolute(p[1] - cell[1]) + Absolute(p[2] - cell[2]) +
                 Absolute(p[3] - cell[3]);
        } else {
          sum += cell[0] + cell[1] + cell[2] + cell[3];
        }
      }
      if (sum >= limit) {
        break;
      }
    }
    return sum;
  }
};

// One search: keeps the first position evaluated and replaces it only by a strictly cheaper
// one, and says when the result has become cheap enough to stop.
template <typename Difference>
class Search {
 public:
  Search(double penaltyScale, double weight, int32_t px, int32_t py, Difference difference)
      : penaltyScale_(penaltyScale),
        penaltyFactor_(25 * weight),
        stopBelow_(200 * weight),
        px_(px),
        py_(py),
        difference_(difference) {}

  bool Found() const { return found_; }
  const SearchResult& Result() const { return result_; }

  // Evaluates (cx, cy); true when the search is to stop.
  bool Evaluate(int32_t cx, int32_t cy) {
    const int64_t dx = cx - px_;
    const int64_t dy = cy - py_;
    const double distance = std::sqrt(static_cast<double>(dx * dx + dy * dy));
    // cost = penalty + 1 + difference, added in that order.
    const double base = penaltyScale_ * distance * penaltyFactor_ + 1;
    const int64_t limit = found_ ? DifferenceLimit(base) : std::numeric_limits<int64_t>::max();
    if (limit == 0) {
      return false;
    }
    const int64_t difference = difference_(cx, cy, limit);
    if (difference >= limit) {
      return false;
    }
    // Below the limit the cost is strictly below the result's, or this is the first.
    result_ = {base + static_cast<double>(difference), cx, cy};
    found_ = true;
    return result_.cost < stopBelow_;
  }

 private:
  // The smallest difference d for which base + d (in double) is not below the result's cost:
  // a position whose partial difference reaches it can no longer win. The sum never decreases
  // as d grows, so the partial sums may be compared with it row by row.
  int64_t DifferenceLimit(double base) const {
    const double best = result_.cost;
    if (!(base < best)) {
      return 0;
    }
    int64_t d = static_cast<int64_t>(std::ceil(best - base));
    while (d > 0 && base + static_cast<double>(d - 1) >= best) {
      --d;
    }
    while (base + static_cast<double>(d) < best) {
      ++d;
    }
    return d;
  }

  double penaltyScale_;
  double penaltyFactor_;
  double stopBelow_;
  int32_t px_;
  int32_t py_;
  Difference difference_;
  bool found_ = false;
  SearchResult result_;
};

bool Eligible(const MatchContext& context, int32_t cx, int32_t cy, int32_t px, int32_t py) {
  const int32_t u = context.sizes.u;
  return context.mask[static_cast<size_t>(cy) * context.width + cx] == kMaskDetail ||
         (Absolute(cx - px) < u && Absolute(cy - py) < u);
}

// P's own position first, then every eligible feature point of Y in list order.
SearchResult FindMatchCoarse(const MatchContext& context, const Block& block, int32_t px,
                             int32_t py) {
  Search search(context.penaltyScale, context.sizes.coarseWeight, px, py,
                DirectDifference{block, context.searchedImage, context.width, context.height});
  if (search.Evaluate(px, py)) {
    return search.Result();
  }
  for (const auto& [cx, cy] : context.candidates) {
    if (Eligible(context, cx, cy, px, py) && search.Evaluate(cx, cy)) {
      break;
    }
  }
  return search.Result();
}

// The coarse result R first when it lies near P, then every eligible position of a grid of
// step u around R, row by row. False when no position was evaluated.
bool FindMatchFine(const MatchContext& context, const Block& block, int32_t rx, int32_t ry,
                   int32_t px, int32_t py, SearchResult& result) {
  const int32_t u = context.sizes.u;
  const int32_t reach = 5 * block.size;
  Search search(context.penaltyScale, context.sizes.fineWeight, px, py,
                SampledDifference{block, context.fineImage});
  bool stopped = false;
  if (Absolute(rx - px) < u && Absolute(ry - py) < u) {
    stopped = search.Evaluate(rx, ry);
  }
  const int32_t yEnd = std::min(context.height, ry + reach);
  const int32_t xEnd = std::min(context.width, rx + reach);
  for (int32_t y = std::max(0, ry - reach); y < yEnd && !stopped; y += u) {
    for (int32_t x = std::max(0, rx - reach); x < xEnd && !stopped; x += u) {
      if (Eligible(context, x, y, px, py)) {
        stopped = search.Evaluate(x, y);
      }
    }
  }
  if (search.Found()) {
    result = search.Result();
  }
  return search.Found();
}

void StoreMatch(ControlPoint& result, ControlPoint& point, int32_t x, int32_t y) {
  result.present = 1;
  result.x = x;
  result.y = y;
  result.direction = std::atan2(static_cast<double>(point.y - y), static_cast<double>(point.x - x));
  point.direction = std::atan2(static_cast<double>(y - point.y), static_cast<double>(x - point.x));
  const int64_t dx = point.x - x;
  const int64_t dy = point.y - y;
  const double distance = std::sqrt(static_cast<double>(dx * dx + dy * dy));
  result.distance = distance;
  point.distance = distance;
}

}  // namespace

MatchSizes ComputeMatchSizes(int32_t width, int32_t height) {
  MatchSizes sizes;
  sizes.diag = std::sqrt(static_cast<double>(static_cast<int64_t>(width) * width +
                                             static_cast<int64_t>(height) * height));
  sizes.u = 1 + static_cast<int32_t>(sizes.diag / 400);
  sizes.coarseSize = 1 + static_cast<int32_t>(sizes.diag / 6);
  sizes.fineSize = 1 + static_cast<int32_t>(sizes.diag / 25);
  sizes.coarseStep = 1 + sizes.coarseSize / 20;
  sizes.fineStep = 1 + sizes.fineSize / 20;
  sizes.coarseWeight = static_cast<double>(sizes.coarseSize) / sizes.coarseStep + 1;
  sizes.fineWeight = static_cast<double>(sizes.fineSize) / sizes.fineStep + 1;
  return sizes;
}

void MatchFeaturePoints(MatchResults& results, PointSlots& points, int32_t count,
                        const RgbaRows& searchedImage, const RgbaRows& ownImage, int32_t width,
                        int32_t height, const std::atomic<int32_t>& stopRequest,
                        std::atomic<int32_t>& cancelled) {
  const MatchSizes sizes = ComputeMatchSizes(width, height);
  PointSlots matchCandidates;
  const int32_t candidateCount = DetectFeaturePoints(searchedImage, width, height, matchCandidates);
  MatchContext context{searchedImage,
                       width,
                       height,
                       sizes,
                       std::sqrt(412729.0) / sizes.diag,
                       BuildDetailMask(searchedImage, width, height, sizes.u),
                       SampledImage(searchedImage, width, height, sizes.fineStep, sizes.fineSize),
                       {}};
  for (int32_t i = 0; i < candidateCount; ++i) {
    context.candidates.emplace_back(matchCandidates[i]->x, matchCandidates[i]->y);
  }

  // The points are independent of each other: each worker takes the next unlocated point.
  // After an abort the caller discards all results, so which other points were finished does
  // not matter; the others only stop taking new points.
  std::atomic<int32_t> next{0};
  std::atomic<bool> aborted{false};
  const auto stopNow = [&] {
    if (stopRequest.load() != 1) {
      return false;
    }
    cancelled.store(1);
    aborted.store(true);
    return true;
  };
  const auto work = [&] {
    Block coarse(sizes.coarseSize, sizes.coarseStep);
    Block fine(sizes.fineSize, sizes.fineStep);
    for (int32_t k = next.fetch_add(1); k < count && !aborted.load(); k = next.fetch_add(1)) {
      ControlPoint& point = *points[k];
      coarse.Fill(ownImage, width, height, point.x, point.y);
      const SearchResult rough = FindMatchCoarse(context, coarse, point.x, point.y);
      if (stopNow()) {
        return;
      }
      StoreMatch(results[k], point, rough.x, rough.y);
      fine.Fill(ownImage, width, height, point.x, point.y);
      SearchResult exact;
      const bool found = FindMatchFine(context, fine, rough.x, rough.y, point.x, point.y, exact);
      if (stopNow()) {
        return;
      }
      if (found) {
        StoreMatch(results[k], point, exact.x, exact.y);
      }
    }
  };
  RunOnAllCores(work);
}

void PruneDuplicatePairs(int32_t width, int32_t height, KeyImageRecord& keyImage) {
  const double diag = std::sqrt(static_cast<double>(static_cast<int64_t>(width) * width +
                                                    static_cast<int64_t>(height) * height));
  const int32_t tol = static_cast<int32_t>(static_cast<float>(diag / 80));
  auto& first = keyImage.points[0];
  auto& second = keyImage.points[1];
  const auto holds = [&](int32_t slot) {
    // Both ends are checked: a slot with only one end is not a pair to compare.
    return first[slot] && first[slot]->present != 0 && second[slot] && second[slot]->present != 0;
  };
  const auto near = [tol](const ControlPoint& a, const ControlPoint& b) {
    return Absolute(a.x - b.x) <= tol && Absolute(a.y - b.y) <= tol;
  };
  for (int32_t i = 0; i < kMaxPoints - 1; ++i) {
    if (!holds(i)) {
      continue;
    }
    for (int32_t j = i + 1; j < kMaxPoints; ++j) {
      if (holds(j) && near(*first[i], *first[j]) && near(*second[i], *second[j])) {
        first[i].reset();
        second[i].reset();
        break;
      }
    }
  }
}
