// A word-for-word implementation of feature detection and control-point matching: one thread,
// every rule spelled out the plain way (square roots, doubles, full block sums, blocks kept
// as rows of integer pixels). It is the reference the fast implementation must reproduce
// record for record, and the baseline of the matching benchmark. Header-only so that the
// benchmark can use it too.
#pragma once

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <vector>

#include "core/control_point_matching.h"
#include "core/feature_detection.h"
#include "core/records.h"
#include "core/rgba_rows.h"

namespace literal {

inline bool IsCandidate(const uint8_t* c, const uint8_t* p) {
  if (!(c[3] > 10)) {
    return false;
  }
  return std::abs(c[0] - p[0]) > 40 || std::abs(c[1] - p[1]) > 40 || std::abs(c[2] - p[2]) > 40 ||
         std::abs(c[3] - p[3]) > 30;
}

inline void Offer(PointSlots& list, int32_t& count, double minimumSpacing, int32_t x, int32_t y) {
  double nearest = 99999999999.0;
  for (int32_t s = 0; s < kMaxPoints; ++s) {
    if (list[s] && list[s]->present != 0) {
      const int32_t dx = list[s]->x - x;
      const int32_t dy = list[s]->y - y;
      nearest = std::min(nearest, std::sqrt(static_cast<double>(dx * dx + dy * dy)));
    }
  }
  if (nearest > minimumSpacing && count < kMaxPoints) {
    auto point = std::make_unique<ControlPoint>();
    point->present = 1;
    point->x = x;
    point->y = y;
    point->detected = 1;
    list[count] = std::move(point);
    ++count;
  }
}

inline int32_t DetectFeaturePoints(const RgbaRows& image, int32_t width, int32_t height,
                                   PointSlots& list) {
  const double diag = std::sqrt(static_cast<double>(width * width + height * height));
  const double minimumSpacing = diag / 13;
  const int32_t step = 1 + static_cast<int32_t>(std::floor(diag / 800));
  int32_t count = 0;
  for (int32_t y = 0; y < height; y += step) {
    const uint8_t* previous = nullptr;
    for (int32_t x = 0; x < width; x += step) {
      const uint8_t* current = image.Pixel(x, y);
      if (x > 0 && IsCandidate(current, previous)) {
        Offer(list, count, minimumSpacing, x, y);
      }
      previous = current;
    }
  }
  for (int32_t x = 0; x < width; ++x) {
    const uint8_t* previous = nullptr;
    for (int32_t y = 0; y < height; ++y) {
      const uint8_t* current = image.Pixel(x, y);
      if (y > 0 && IsCandidate(current, previous)) {
        Offer(list, count, minimumSpacing, x, y);
      }
      previous = current;
    }
  }
  return count;
}

struct SearchResult {
  double cost;
  int32_t x;
  int32_t y;
};

struct Sizes {
  double diag;
  int32_t u;
  int32_t b0, s0, b1, s1;
  double n0, n1;
};

inline Sizes ComputeSizes(int32_t w, int32_t h) {
  Sizes s{};
  s.diag = std::sqrt(static_cast<double>(w) * w + static_cast<double>(h) * h);
  s.u = 1 + static_cast<int32_t>(std::floor(s.diag / 400));
  s.b0 = 1 + static_cast<int32_t>(std::floor(s.diag / 6));
  s.b1 = 1 + static_cast<int32_t>(std::floor(s.diag / 25));
  s.s0 = 1 + s.b0 / 20;
  s.s1 = 1 + s.b1 / 20;
  s.n0 = static_cast<double>(s.b0) / s.s0 + 1;
  s.n1 = static_cast<double>(s.b1) / s.s1 + 1;
  return s;
}

inline std::vector<int32_t> DetailMask(const RgbaRows& y, int32_t w, int32_t h, int32_t u) {
  std::vector<int32_t> mask(static_cast<size_t>(w) * h);
  for (int32_t row = 0; row < h; ++row) {
    for (int32_t col = 0; col < w; ++col) {
      const uint8_t* c = y.Pixel(col, row);
      const uint8_t* l = y.Pixel(std::max(col - u, 0), row);
      const uint8_t* t = y.Pixel(col, std::max(row - u, 0));
      int32_t value = 0;
      if (c[3] < 6) {
        value = 2;
      } else {
        const bool likeLeft = std::abs(c[0] - l[0]) <= 30 && std::abs(c[1] - l[1]) <= 30 &&
                              std::abs(c[2] - l[2]) <= 30 && std::abs(c[3] - l[3]) <= 30;
        const bool likeAbove = std::abs(c[0] - t[0]) <= 40 && std::abs(c[1] - t[1]) <= 30 &&
                               std::abs(c[2] - t[2]) <= 30 && std::abs(c[3] - t[3]) <= 30;
        if (likeLeft || likeAbove) {
          value = 1;
        }
      }
      mask[static_cast<size_t>(row) * w + col] = value;
    }
  }
  return mask;
}

// B rows of B cells; only the sampled cells are written, the others stay zero.
inline RgbaRows BuildBlock(const RgbaRows& x, int32_t w, int32_t h, int32_t b, int32_t s,
                           int32_t px, int32_t py) {
  RgbaRows block;
  block.width = b;
  block.height = b;
  block.samples.assign(static_cast<size_t>(b) * b * 4, 0);
  for (int32_t by = 0; by < b; by += s) {
    for (int32_t bx = 0; bx < b; bx += s) {
      const int32_t sx = px - b / 2 + bx;
      const int32_t sy = py - b / 2 + by;
      if (sx >= 0 && sx < w && sy >= 0 && sy < h) {
        std::copy_n(x.Pixel(sx, sy), 4, block.Pixel(bx, by));
      }
    }
  }
  return block;
}

inline double Cost(const RgbaRows& y, const RgbaRows& block, int32_t w, int32_t h, int32_t b,
                   int32_t s, double n, double diag, int32_t px, int32_t py, int32_t cx,
                   int32_t cy) {
  int32_t sad = 0;
  for (int32_t by = 0; by < b; by += s) {
    for (int32_t bx = 0; bx < b; bx += s) {
      const int32_t sx = cx - b / 2 + bx;
      const int32_t sy = cy - b / 2 + by;
      const uint8_t zero[4] = {0, 0, 0, 0};
      const uint8_t* pixel = (sx >= 0 && sx < w && sy >= 0 && sy < h) ? y.Pixel(sx, sy) : zero;
      const uint8_t* cell = block.Pixel(bx, by);
      for (int c = 0; c < 4; ++c) {
        sad += std::abs(pixel[c] - cell[c]);
      }
    }
  }
  const double dist = std::sqrt(static_cast<double>((cx - px) * (cx - px) + (cy - py) * (cy - py)));
  const double factor = 25 * n;
  return std::sqrt(412729.0) / diag * dist * factor + 1 + sad;
}

inline bool Eligible(const std::vector<int32_t>& mask, int32_t w, int32_t u, int32_t cx, int32_t cy,
                     int32_t px, int32_t py) {
  return mask[static_cast<size_t>(cy) * w + cx] == 0 ||
         (std::abs(cx - px) < u && std::abs(cy - py) < u);
}

inline SearchResult FindMatchCoarse(const RgbaRows& y, const RgbaRows& block, int32_t w, int32_t h,
                                    const Sizes& s, int32_t px, int32_t py,
                                    const std::vector<int32_t>& mask, const PointSlots& candidates,
                                    int32_t candidateCount) {
  SearchResult result{Cost(y, block, w, h, s.b0, s.s0, s.n0, s.diag, px, py, px, py), px, py};
  if (result.cost < 200 * s.n0) {
    return result;
  }
  for (int32_t i = 0; i < candidateCount; ++i) {
    const int32_t cx = candidates[i]->x;
    const int32_t cy = candidates[i]->y;
    if (!Eligible(mask, w, s.u, cx, cy, px, py)) {
      continue;
    }
    const double cost = Cost(y, block, w, h, s.b0, s.s0, s.n0, s.diag, px, py, cx, cy);
    if (cost < result.cost) {
      result = {cost, cx, cy};
    }
    if (result.cost < 200 * s.n0) {
      break;
    }
  }
  return result;
}

inline std::optional<SearchResult> FindMatchFine(const RgbaRows& y, const RgbaRows& block,
                                                 int32_t w, int32_t h, const Sizes& s, int32_t rx,
                                                 int32_t ry, int32_t px, int32_t py,
                                                 const std::vector<int32_t>& mask) {
  std::optional<SearchResult> result;
  const auto evaluate = [&](int32_t cx, int32_t cy) {
    const double cost = Cost(y, block, w, h, s.b1, s.s1, s.n1, s.diag, px, py, cx, cy);
    if (!result || cost < result->cost) {
      result = SearchResult{cost, cx, cy};
    }
    return result->cost < 200 * s.n1;
  };
  if (std::abs(rx - px) < s.u && std::abs(ry - py) < s.u && evaluate(rx, ry)) {
    return result;
  }
  for (int32_t cy = std::max(0, ry - 5 * s.b1); cy < std::min(h, ry + 5 * s.b1); cy += s.u) {
    for (int32_t cx = std::max(0, rx - 5 * s.b1); cx < std::min(w, rx + 5 * s.b1); cx += s.u) {
      if (Eligible(mask, w, s.u, cx, cy, px, py) && evaluate(cx, cy)) {
        return result;
      }
    }
  }
  return result;
}

inline void Store(ControlPoint& result, ControlPoint& point, int32_t x, int32_t y) {
  result.present = 1;
  result.x = x;
  result.y = y;
  result.direction = std::atan2(static_cast<double>(point.y - y), static_cast<double>(point.x - x));
  point.direction = std::atan2(static_cast<double>(y - point.y), static_cast<double>(x - point.x));
  const double distance =
      std::sqrt(static_cast<double>((point.x - x) * (point.x - x) + (point.y - y) * (point.y - y)));
  result.distance = distance;
  point.distance = distance;
}

inline void MatchFeaturePoints(MatchResults& results, PointSlots& points, int32_t count,
                               const RgbaRows& y, const RgbaRows& x, int32_t w, int32_t h,
                               const std::atomic<int32_t>& stopRequest,
                               std::atomic<int32_t>& cancelled) {
  const Sizes s = ComputeSizes(w, h);
  const std::vector<int32_t> mask = DetailMask(y, w, h, s.u);
  PointSlots candidates;
  const int32_t candidateCount = literal::DetectFeaturePoints(y, w, h, candidates);
  for (int32_t k = 0; k < count; ++k) {
    ControlPoint& p = *points[k];
    const RgbaRows coarse = BuildBlock(x, w, h, s.b0, s.s0, p.x, p.y);
    const SearchResult rough =
        FindMatchCoarse(y, coarse, w, h, s, p.x, p.y, mask, candidates, candidateCount);
    if (stopRequest.load() == 1) {
      cancelled.store(1);
      return;
    }
    Store(results[k], p, rough.x, rough.y);
    const RgbaRows fine = BuildBlock(x, w, h, s.b1, s.s1, p.x, p.y);
    const std::optional<SearchResult> exact =
        FindMatchFine(y, fine, w, h, s, rough.x, rough.y, p.x, p.y, mask);
    if (stopRequest.load() == 1) {
      cancelled.store(1);
      return;
    }
    if (exact) {
      Store(results[k], p, exact->x, exact->y);
    }
  }
}

}  // namespace literal
