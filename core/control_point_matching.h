// Control-point matching: finds, for points of one key image (X), the spots of a second image
// of the same size (Y) that show the same features, and prunes near-duplicate pairs.
//
// A point is located by comparing a sampled square block of X around it with equally sampled
// blocks of Y plus a penalty growing with the displacement, first at a short list of
// positions (the point's own position and Y's feature points), then over a grid around the
// coarse result. A detail mask keeps both searches off flat and transparent areas of Y. Which
// position wins depends on the exact evaluation order, the strict comparisons and the early
// stop, so every one of them is part of the result.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>

#include "core/feature_detection.h"
#include "core/records.h"
#include "core/rgba_rows.h"

// Everything that follows from the image size, computed once per matching call.
struct MatchSizes {
  double diag = 0;          // sqrt(w² + h²)
  int32_t u = 0;            // neighbour distance: mask comparisons, grid step, "near P"
  int32_t coarseSize = 0;   // B0, the coarse block's side
  int32_t coarseStep = 0;   // S0, its sampling step
  int32_t fineSize = 0;     // B1
  int32_t fineStep = 0;     // S1
  double coarseWeight = 0;  // n = B0 / S0 + 1, a real number
  double fineWeight = 0;    // n = B1 / S1 + 1
};

MatchSizes ComputeMatchSizes(int32_t width, int32_t height);

using MatchResults = std::array<ControlPoint, kMaxPoints>;

// Locates each of the first `count` points of `points` (positions in image X, `ownImage`) in
// image Y (`searchedImage`); both images are width x height. Result k receives `present`,
// `x`, `y`, `direction` (towards point k) and `distance`; point k receives `direction`
// (towards its match) and `distance`. `results` must be zero-filled.
//
// `stopRequest` is polled after each search of each point; when it reads 1 the call sets
// `cancelled` to 1 and returns soon, leaving the results of unfinished points unwritten or
// holding their coarse match (the caller discards them). The points are independent of each
// other and are located on all cores.
void MatchFeaturePoints(MatchResults& results, PointSlots& points, int32_t count,
                        const RgbaRows& searchedImage, const RgbaRows& ownImage, int32_t width,
                        int32_t height, const std::atomic<int32_t>& stopRequest,
                        std::atomic<int32_t>& cancelled);

// Frees pair i (both halves) when a later pair j lies within tol = sqrt(w² + h²) / 80 (as a
// float, truncated) of it on both axes at both ends; of a chain of such pairs only the last
// survives. `width` and `height` are the layer's.
void PruneDuplicatePairs(int32_t width, int32_t height, KeyImageRecord& keyImage);
