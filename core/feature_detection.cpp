#include "core/feature_detection.h"

#include <cmath>
#include <cstdlib>
#include <vector>

namespace {

// C differs enough from P, its previous sample: C is not (nearly) transparent and a colour
// channel jumps by more than 40 or the alpha by more than 30. A pixel turning transparent is
// not a feature; the opaque pixel after it is.
bool IsCandidate(const int32_t* c, const int32_t* p) {
  return c[3] > 10 && (std::abs(c[0] - p[0]) > 40 || std::abs(c[1] - p[1]) > 40 ||
                       std::abs(c[2] - p[2]) > 40 || std::abs(c[3] - p[3]) > 30);
}

// Accepts candidates whose nearest accepted point lies strictly farther than diag / 13.
class SpacedPoints {
 public:
  SpacedPoints(double diag, PointSlots& list) : list_(list) {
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
  }

  bool Full() const { return count_ == kMaxPoints; }
  int32_t Count() const { return count_; }

  void Offer(int32_t x, int32_t y) {
    for (int32_t i = 0; i < count_; ++i) {
      const int64_t dx = xs_[i] - x;
      const int64_t dy = ys_[i] - y;
      if (dx * dx + dy * dy < minSquared_) {
        return;
      }
    }
    auto point = std::make_unique<ControlPoint>();
    point->present = 1;
    point->x = x;
    point->y = y;
    point->detected = 1;
    list_[count_] = std::move(point);
    xs_[count_] = x;
    ys_[count_] = y;
    ++count_;
  }

 private:
  PointSlots& list_;
  int64_t minSquared_ = 0;
  int32_t count_ = 0;
  std::array<int32_t, kMaxPoints> xs_{};
  std::array<int32_t, kMaxPoints> ys_{};
};

}  // namespace

int32_t DetectFeaturePoints(const RgbaRows& image, int32_t width, int32_t height,
                            PointSlots& list) {
  const double diag = std::sqrt(static_cast<double>(static_cast<int64_t>(width) * width +
                                                    static_cast<int64_t>(height) * height));
  const int32_t step = 1 + static_cast<int32_t>(diag / 800);
  SpacedPoints points(diag, list);

  // Rows, over the sampled grid: each sample against the one a step to its left.
  for (int32_t y = 0; y < height && !points.Full(); y += step) {
    for (int32_t x = step; x < width && !points.Full(); x += step) {
      if (IsCandidate(image.Pixel(x, y), image.Pixel(x - step, y))) {
        points.Offer(x, y);
      }
    }
  }

  // Columns, over every pixel: each against the one above. The candidates are found row by
  // row, which reads memory in order, and then offered column by column, top to bottom, which
  // is the order of acceptance the rule asks for.
  struct Candidate {
    int32_t x;
    int32_t y;
  };
  std::vector<Candidate> found;
  std::vector<int32_t> columnStart(static_cast<size_t>(width) + 1, 0);
  for (int32_t y = 1; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) {
      if (IsCandidate(image.Pixel(x, y), image.Pixel(x, y - 1))) {
        found.push_back({x, y});
        ++columnStart[x + 1];
      }
    }
  }
  for (int32_t x = 0; x < width; ++x) {
    columnStart[x + 1] += columnStart[x];
  }
  std::vector<int32_t> rowsByColumn(found.size());
  for (const Candidate& c : found) {
    rowsByColumn[columnStart[c.x]++] = c.y;
  }
  // columnStart[x] now marks where column x ends.
  size_t i = 0;
  for (int32_t x = 0; x < width && !points.Full(); ++x) {
    for (; i < static_cast<size_t>(columnStart[x]) && !points.Full(); ++i) {
      points.Offer(x, rowsByColumn[i]);
    }
  }
  return points.Count();
}
