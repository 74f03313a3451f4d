// Feature points: pixels where the colour or the opacity of a key image jumps between
// neighbouring samples, spread out so that no two lie closer than a thirteenth of the image
// diagonal. They are the ends of automatically made control-point pairs and the candidate
// positions of the matcher.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "core/records.h"
#include "core/rgba_rows.h"

// A list of point slots, as one half of a key image holds them.
using PointSlots = std::array<std::unique_ptr<ControlPoint>, kMaxPoints>;

// Appends the feature points of `image` (width x height) to `list`, which must be empty, in
// slots 0, 1, 2, ... in order of acceptance: first those of a row scan over a grid whose step
// grows with the diagonal, then those of a column scan over every pixel. Each new point is
// `present`, `detected` and at its pixel. Returns how many were appended (0..300).
int32_t DetectFeaturePoints(const RgbaRows& image, int32_t width, int32_t height, PointSlots& list);
