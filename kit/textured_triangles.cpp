#include <algorithm>
#include <vector>

#include "kit/blend.h"
#include "kit/draw_state.h"
#include "kit/image_table.h"
#include "kit/kit.h"
#include "kit/triangle_raster.h"
#include "kit/worker_pool.h"

namespace {

// Draws smaller than this many pixels (by bounding boxes) stay on the calling thread;
// waking the workers would cost more than it saves.
constexpr long long kBandedDrawArea = 48 * 1024;
// Rows per band: few enough for a band's pixels to stay in the cache and for the workers
// to share uneven meshes well.
constexpr int kBandRows = 8;

SourceShade ShadeFor(const DrawContext& context, uint32_t vertexColor, bool useAlpha) {
  SourceShade shade;
  shade.blendMode = context.blendMode;
  shade.tintRed = (vertexColor >> 16) & 0xFF;
  shade.tintGreen = (vertexColor >> 8) & 0xFF;
  shade.tintBlue = vertexColor & 0xFF;
  shade.weight = CombinedWeight(vertexColor >> 24, static_cast<uint32_t>(context.opacity));
  shade.opaqueMask = useAlpha ? 0 : 0xFF000000u;
  return shade;
}

}  // namespace

int DrawTexturedTriangles(const Vertex2D* vertices, int triangleCount, int image, int transparent) {
  const ImagePtr texture = FindImage(image);
  if (!texture || !vertices || triangleCount < 0) {
    return -1;
  }
  DrawContext context;
  if (!GetDrawContext(&context)) {
    return 0;
  }
  Image& target = *context.target;
  const bool useAlpha = transparent != 0 && texture->hasAlpha;

  // Reused across calls: drawing runs on one thread at a time, and a frame should not
  // allocate.
  static std::vector<TriangleSetup> setups;
  setups.clear();
  long long area = 0;
  int firstRow = context.clip.y1;
  int endRow = context.clip.y0;
  for (int i = 0; i < triangleCount; ++i) {
    TriangleSetup setup;
    if (!SetUpTriangle(vertices + 3 * i, target.scale, texture->width, texture->height, &setup)) {
      continue;
    }
    const int top = std::max(setup.rowTop, context.clip.y0);
    const int bottom = std::min(setup.rowBottom, context.clip.y1);
    if (top >= bottom) {
      continue;
    }
    const double left = std::max(std::min({setup.x[0], setup.x[1], setup.x[2]}),
                                 static_cast<double>(context.clip.x0));
    const double right = std::min(std::max({setup.x[0], setup.x[1], setup.x[2]}),
                                  static_cast<double>(context.clip.x1));
    area +=
        static_cast<long long>(bottom - top) * static_cast<long long>(std::max(0.0, right - left));
    firstRow = std::min(firstRow, top);
    endRow = std::max(endRow, bottom);
    setup.shade = ShadeFor(context, vertices[3 * i].color, useAlpha);
    setups.push_back(setup);
  }
  if (setups.empty()) {
    return 0;
  }

  TextureSampler sampler;
  sampler.texels = texture->pixels.data();
  sampler.width = texture->width;
  sampler.height = texture->height;
  sampler.bilinear = context.filter == kFilterBilinear;
  const TexturedSpanFunction span = SelectTexturedSpan();
  const auto drawRows = [&](int rowBegin, int rowEnd) {
    for (const TriangleSetup& setup : setups) {
      if (setup.rowBottom > rowBegin && setup.rowTop < rowEnd) {
        RasterizeTriangle(setup, target, context.clip, rowBegin, rowEnd, sampler, span);
      }
    }
  };
  // Band by band, so that the band's target rows and the texture rows they sample stay
  // in the cache while every triangle crossing the band is drawn.
  const int bands = (endRow - firstRow + kBandRows - 1) / kBandRows;
  const auto drawBand = [&](int band) {
    const int rowBegin = firstRow + band * kBandRows;
    drawRows(rowBegin, std::min(rowBegin + kBandRows, endRow));
  };
  if (area < kBandedDrawArea || WorkerThreadCount() == 1) {
    for (int band = 0; band < bands; ++band) {
      drawBand(band);
    }
  } else {
    RunOnWorkers(bands, drawBand);
  }
  return 0;
}

int DrawImage(int x, int y, int image, int useAlpha) {
  const ImagePtr source = FindImage(image);
  if (!source) {
    return -1;
  }
  DrawContext context;
  if (!GetDrawContext(&context)) {
    return 0;
  }
  Image& target = *context.target;
  const int scale = target.scale;
  const SourceShade shade = ShadeFor(context, 0xFFFFFFFFu, useAlpha != 0 && source->hasAlpha);
  // The image's pixels in stored target pixels: [left, left + width x scale) and so on.
  const long long left = static_cast<long long>(x) * scale;
  const long long top = static_cast<long long>(y) * scale;
  const long long rowBegin = std::max<long long>(top, context.clip.y0);
  const long long rowEnd = std::min<long long>(top + 1LL * source->height * scale, context.clip.y1);
  const long long columnBegin = std::max<long long>(left, context.clip.x0);
  const long long columnEnd =
      std::min<long long>(left + 1LL * source->width * scale, context.clip.x1);
  if (rowBegin >= rowEnd || columnBegin >= columnEnd) {
    return 0;
  }
  const auto drawRow = [&](long long row) {
    const Pixel* texels = source->Row(static_cast<int>((row - top) / scale));
    Pixel* out = target.Row(static_cast<int>(row));
    if (scale == 1) {
      for (long long column = columnBegin; column < columnEnd; ++column) {
        out[column] = BlendPixel(shade, texels[column - left], out[column]);
      }
      return;
    }
    for (long long column = columnBegin; column < columnEnd; ++column) {
      out[column] = BlendPixel(shade, texels[(column - left) / scale], out[column]);
    }
  };
  const long long rows = rowEnd - rowBegin;
  const auto drawBand = [&](int band) {
    const long long bandEnd = std::min(rowBegin + (band + 1LL) * kBandRows, rowEnd);
    for (long long row = rowBegin + band * static_cast<long long>(kBandRows); row < bandEnd;
         ++row) {
      drawRow(row);
    }
  };
  const int bands = static_cast<int>((rows + kBandRows - 1) / kBandRows);
  if (rows * (columnEnd - columnBegin) < kBandedDrawArea || WorkerThreadCount() == 1) {
    for (int band = 0; band < bands; ++band) {
      drawBand(band);
    }
  } else {
    RunOnWorkers(bands, drawBand);
  }
  return 0;
}
