#include "core/feature_detection.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "core/all_cores.h"

namespace {

// C differs enough from P, its previous sample: C is not (nearly) transparent and a colour
// channel jumps by more than 40 or the alpha by more than 30. A pixel turning transparent is
// not a feature; the opaque pixel after it is.
inline bool IsCandidate(const uint8_t* c, const uint8_t* p) {
  return c[3] > 10 && (std::abs(c[0] - p[0]) > 40 || std::abs(c[1] - p[1]) > 40 ||
                       std::abs(c[2] - p[2]) > 40 || std::abs(c[3] - p[3]) > 30);
}

// Pixels are tested sixteen at a time: most runs of pixels have no channel that changes by
// more than 30, the smallest jump that counts, and a fixed-size loop over their bytes becomes a
// few vector instructions.
constexpr int32_t kRun = 16;

bool AnyJumpInRun(const uint8_t* current, const uint8_t* previous) {
  uint8_t any = 0;
  for (int32_t i = 0; i < kRun * 4; ++i) {
    const uint8_t difference =
        current[i] > previous[i] ? current[i] - previous[i] : previous[i] - current[i];
    any |= difference > 30 ? 1 : 0;
  }
  return any != 0;
}

struct Candidate {
  int32_t x;
  int32_t y;
};

// Appends (x, y) for each of the `count` pixels of `current` that is a candidate against the
// pixel at the same index of `previous`, x counting from `firstX`.
void ScanRun(const uint8_t* current, const uint8_t* previous, int32_t count, int32_t firstX,
             int32_t y, std::vector<Candidate>& found) {
  int32_t i = 0;
  for (; i + kRun <= count; i += kRun) {
    if (AnyJumpInRun(current + i * 4, previous + i * 4)) {
      for (int32_t j = i; j < i + kRun; ++j) {
        if (IsCandidate(current + j * 4, previous + j * 4)) {
          found.push_back({firstX + j, y});
        }
      }
    }
  }
  for (; i < count; ++i) {
    if (IsCandidate(current + i * 4, previous + i * 4)) {
      found.push_back({firstX + i, y});
    }
  }
}

// The largest t with t * t <= value (value >= 0).
int64_t FloorSquareRoot(int64_t value) {
  int64_t t = static_cast<int64_t>(std::sqrt(static_cast<double>(value)));
  while (t * t > value) {
    --t;
  }
  while ((t + 1) * (t + 1) <= value) {
    ++t;
  }
  return t;
}

// Accepts candidates whose nearest accepted point lies strictly farther than diag / 13, and
// stores them in the list in order of acceptance.
class SpacedPoints {
 public:
  SpacedPoints(double diag, int32_t width, int32_t height, PointSlots& list) : list_(list) {
    // The rule compares the double square root of an integer squared distance with the
    // spacing. That root never decreases as the squared distance grows, so the rule is the
    // same as comparing the squared distance with the smallest integer whose root passes.
    const double spacing = diag / 13;
    minSquared_ = static_cast<int64_t>(spacing * spacing);
    while (minSquared_ > 0 && std::sqrt(static_cast<double>(minSquared_ - 1)) > spacing) {
      --minSquared_;
    }
    while (!(std::sqrt(static_cast<double>(minSquared_)) > spacing)) {
      ++minSquared_;
    }
    // Any point that can reject a candidate lies less than a cell away on both axes, so only
    // the candidate's cell and its eight neighbours need to be looked at.
    cell_ = static_cast<int32_t>(std::ceil(std::sqrt(static_cast<double>(minSquared_))));
    columns_ = width / cell_ + 1;
    cells_.resize(static_cast<size_t>(columns_) * (height / cell_ + 1));
    rows_ = height / cell_ + 1;
  }

  bool Full() const { return count_ == kMaxPoints; }
  int32_t Count() const { return count_; }

  // Accepts (x, y) if no accepted point is too close. Either way returns how far along the
  // scan line (the row for `alongRow`, else the column) the candidates that follow are sure to
  // be rejected: up to the reach of the point that rejected this one, or of the new point.
  int32_t Offer(int32_t x, int32_t y, bool alongRow) {
    const int32_t cx = x / cell_;
    const int32_t cy = y / cell_;
    for (int32_t j = std::max(cy - 1, 0); j <= std::min(cy + 1, rows_ - 1); ++j) {
      for (int32_t i = std::max(cx - 1, 0); i <= std::min(cx + 1, columns_ - 1); ++i) {
        for (const Candidate& p : cells_[static_cast<size_t>(j) * columns_ + i]) {
          const int64_t dx = p.x - x;
          const int64_t dy = p.y - y;
          if (dx * dx + dy * dy < minSquared_) {
            return Reach(p, alongRow ? dy : dx, alongRow);
          }
        }
      }
    }
    auto point = std::make_unique<ControlPoint>();
    point->present = 1;
    point->x = x;
    point->y = y;
    point->detected = 1;
    list_[count_] = std::move(point);
    ++count_;
    cells_[static_cast<size_t>(cy) * columns_ + cx].push_back({x, y});
    return Reach({x, y}, 0, alongRow);
  }

 private:
  // The last coordinate along the line at which p still rejects, `across` being the distance
  // of the line from p.
  int32_t Reach(const Candidate& p, int64_t across, bool alongRow) const {
    const int64_t along = FloorSquareRoot(minSquared_ - 1 - across * across);
    return static_cast<int32_t>((alongRow ? p.x : p.y) + along);
  }

  PointSlots& list_;
  int64_t minSquared_ = 0;
  int32_t count_ = 0;
  int32_t cell_ = 1;
  int32_t columns_ = 1;
  int32_t rows_ = 1;
  std::vector<std::vector<Candidate>> cells_;
};

}  // namespace

int32_t DetectFeaturePoints(const RgbaRows& image, int32_t width, int32_t height,
                            PointSlots& list) {
  const double diag = std::sqrt(static_cast<double>(static_cast<int64_t>(width) * width +
                                                    static_cast<int64_t>(height) * height));
  const int32_t step = 1 + static_cast<int32_t>(diag / 800);

  // The candidates of both scans are found on all cores, in bands of rows, each band in row
  // order. The row scan tests the sampled grid, each sample against the one a step to its
  // left; the column scan tests every pixel against the one above.
  constexpr int32_t kBandRows = 16;
  const int32_t bands = (height + kBandRows - 1) / kBandRows;
  std::vector<std::vector<Candidate>> rowScan(bands);
  std::vector<std::vector<Candidate>> columnScan(bands);
  RowDealer dealer(bands, 1);
  RunOnAllCores([&] {
    int32_t band = 0;
    int32_t unused = 0;
    while (dealer.Next(band, unused)) {
      const int32_t end = std::min(height, (band + 1) * kBandRows);
      for (int32_t y = band * kBandRows; y < end; ++y) {
        if (y % step == 0) {
          if (step == 1) {
            ScanRun(image.Pixel(1, y), image.Pixel(0, y), width - 1, 1, y, rowScan[band]);
          } else {
            for (int32_t x = step; x < width; x += step) {
              if (IsCandidate(image.Pixel(x, y), image.Pixel(x - step, y))) {
                rowScan[band].push_back({x, y});
              }
            }
          }
        }
        if (y > 0) {
          ScanRun(image.Pixel(0, y), image.Pixel(0, y - 1), width, 0, y, columnScan[band]);
        }
      }
    }
  });

  // Accepting is sequential: each candidate depends on the points accepted before it. Along
  // one scan line, the candidates within reach of the point that settled the last one are
  // rejected without a search.
  SpacedPoints points(diag, width, height, list);
  Candidate settledUpTo{-1, -1};
  for (const std::vector<Candidate>& found : rowScan) {
    for (size_t i = 0; i < found.size() && !points.Full(); ++i) {
      if (found[i].y != settledUpTo.y || found[i].x > settledUpTo.x) {
        settledUpTo = {points.Offer(found[i].x, found[i].y, true), found[i].y};
      }
    }
  }

  // The column scan accepts in column order, top to bottom: the candidates, found row by row,
  // are sorted by column, keeping their row order within a column.
  std::vector<int32_t> columnEnd(static_cast<size_t>(width) + 1, 0);
  for (const std::vector<Candidate>& found : columnScan) {
    for (const Candidate& c : found) {
      ++columnEnd[c.x + 1];
    }
  }
  for (int32_t x = 0; x < width; ++x) {
    columnEnd[x + 1] += columnEnd[x];
  }
  std::vector<int32_t> rowsByColumn(columnEnd[width]);
  for (const std::vector<Candidate>& found : columnScan) {
    for (const Candidate& c : found) {
      rowsByColumn[columnEnd[c.x]++] = c.y;
    }
  }
  // columnEnd[x] has moved on to where column x ends.
  size_t i = 0;
  for (int32_t x = 0; x < width && !points.Full(); ++x) {
    int32_t settledUpToY = -1;
    for (; i < static_cast<size_t>(columnEnd[x]) && !points.Full(); ++i) {
      if (rowsByColumn[i] > settledUpToY) {
        settledUpToY = points.Offer(x, rowsByColumn[i], false);
      }
    }
  }
  return points.Count();
}
