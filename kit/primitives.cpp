// Rectangles, lines and circles in a solid colour. They work in visible pixels; on a
// supersampled back buffer each visible pixel is a block of stored pixels, so these
// shapes keep their hard edges there.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>

#include "kit/blend.h"
#include "kit/draw_state.h"
#include "kit/kit.h"
#include "kit/triangle_raster.h"

namespace {

struct SolidPen {
  DrawContext context;
  SourceShade shade;
  Pixel colour = 0;
};

bool MakePen(uint32_t color, SolidPen* pen) {
  if (!GetDrawContext(&pen->context)) {
    return false;
  }
  pen->shade.blendMode = pen->context.blendMode;
  pen->shade.weight = static_cast<uint32_t>(pen->context.opacity);
  pen->colour = PackPixel((color >> 16) & 0xFF, (color >> 8) & 0xFF, color & 0xFF, 255);
  return true;
}

// Blends the visible pixels x0 <= x < x1 of row y.
void FillSpan(const SolidPen& pen, int y, int x0, int x1) {
  const DrawContext& context = pen.context;
  const int scale = context.target->scale;
  const long long rowBegin = std::max<long long>(1LL * y * scale, context.clip.y0);
  const long long rowEnd = std::min<long long>(1LL * (y + 1) * scale, context.clip.y1);
  const long long columnBegin = std::max<long long>(1LL * x0 * scale, context.clip.x0);
  const long long columnEnd = std::min<long long>(1LL * x1 * scale, context.clip.x1);
  if (columnBegin >= columnEnd) {
    return;
  }
  const Pixel opaqueResult = BlendPixel(pen.shade, pen.colour, 0);
  const bool overwrite = PixelAlpha(opaqueResult) == 255 && pen.shade.weight == 255;
  for (long long row = rowBegin; row < rowEnd; ++row) {
    Pixel* begin = context.target->Row(static_cast<int>(row)) + columnBegin;
    Pixel* end = context.target->Row(static_cast<int>(row)) + columnEnd;
    if (overwrite) {
      std::fill(begin, end, opaqueResult);
      continue;
    }
    for (Pixel* p = begin; p != end; ++p) {
      *p = BlendPixel(pen.shade, pen.colour, *p);
    }
  }
}

// A solid triangle through the textured path with a one-texel texture of the colour.
void FillTriangle(const SolidPen& pen, const Vertex2D* vertices) {
  TriangleSetup setup;
  Image& target = *pen.context.target;
  if (!SetUpTriangle(vertices, target.scale, 1, 1, &setup)) {
    return;
  }
  setup.shade = pen.shade;
  TextureSampler sampler;
  sampler.texels = &pen.colour;
  sampler.width = 1;
  sampler.height = 1;
  RasterizeTriangle(setup, target, pen.context.clip, setup.rowTop, setup.rowBottom, sampler,
                    DrawTexturedSpanScalar);
}

// A band of the given thickness along the line's centre, from pixel centre to pixel
// centre.
void DrawThickLine(const SolidPen& pen, int x1, int y1, int x2, int y2, int thickness) {
  const double dx = x2 - x1;
  const double dy = y2 - y1;
  const double length = std::hypot(dx, dy);
  if (length == 0.0) {
    return;
  }
  const double nx = -dy / length * thickness * 0.5;
  const double ny = dx / length * thickness * 0.5;
  const auto corner = [](double x, double y) {
    Vertex2D vertex{};
    vertex.x = static_cast<float>(x + 0.5);
    vertex.y = static_cast<float>(y + 0.5);
    return vertex;
  };
  const Vertex2D quad[6] = {corner(x1 + nx, y1 + ny), corner(x2 + nx, y2 + ny),
                            corner(x2 - nx, y2 - ny), corner(x1 + nx, y1 + ny),
                            corner(x2 - nx, y2 - ny), corner(x1 - nx, y1 - ny)};
  FillTriangle(pen, quad);
  FillTriangle(pen, quad + 3);
}

}  // namespace

uint32_t MakeColorCode(int red, int green, int blue) {
  return PackVertexColor(red, green, blue, 255);
}

uint32_t PackVertexColor(int red, int green, int blue, int alpha) {
  const auto byte = [](int value) { return static_cast<uint32_t>(std::clamp(value, 0, 255)); };
  return (byte(alpha) << 24) | (byte(red) << 16) | (byte(green) << 8) | byte(blue);
}

int DrawRect(int x1, int y1, int x2, int y2, uint32_t color, int filled) {
  SolidPen pen;
  if (!MakePen(color, &pen)) {
    return 0;
  }
  if (x2 < x1)
    std::swap(x1, x2);
  if (y2 < y1)
    std::swap(y1, y2);
  if (x1 == x2 || y1 == y2) {
    return 0;
  }
  if (filled) {
    for (int y = y1; y < y2; ++y) {
      FillSpan(pen, y, x1, x2);
    }
    return 0;
  }
  FillSpan(pen, y1, x1, x2);
  if (y2 - y1 > 1) {
    FillSpan(pen, y2 - 1, x1, x2);
  }
  for (int y = y1 + 1; y < y2 - 1; ++y) {
    FillSpan(pen, y, x1, x1 + 1);
    if (x2 - x1 > 1) {
      FillSpan(pen, y, x2 - 1, x2);
    }
  }
  return 0;
}

int DrawLine(int x1, int y1, int x2, int y2, uint32_t color, int thickness) {
  SolidPen pen;
  if (!MakePen(color, &pen)) {
    return 0;
  }
  if (thickness > 1) {
    DrawThickLine(pen, x1, y1, x2, y2, thickness);
    return 0;
  }
  // Bresenham, stopping before the end pixel.
  const int dx = std::abs(x2 - x1);
  const int dy = -std::abs(y2 - y1);
  const int stepX = x1 < x2 ? 1 : -1;
  const int stepY = y1 < y2 ? 1 : -1;
  int error = dx + dy;
  int x = x1;
  int y = y1;
  while (x != x2 || y != y2) {
    FillSpan(pen, y, x, x + 1);
    const int doubled = 2 * error;
    if (doubled >= dy) {
      error += dy;
      x += stepX;
    }
    if (doubled <= dx) {
      error += dx;
      y += stepY;
    }
  }
  return 0;
}

int DrawCircle(int x, int y, int radius, uint32_t color, int filled, int thickness) {
  SolidPen pen;
  if (!MakePen(color, &pen)) {
    return 0;
  }
  if (radius < 0) {
    return 0;
  }
  // A disc of radius r holds the pixels with dx^2 + dy^2 <= r^2 + r, i.e. those whose
  // centre lies less than r + 1/2 from the centre pixel's.
  const auto discLimit = [](long long r) { return r * r + r; };
  const long long outer = discLimit(radius);
  const int innerRadius = filled ? -1 : radius - std::max(thickness, 1);
  const long long inner = innerRadius < 0 ? -1 : discLimit(innerRadius);
  // Half-widths of the outer and inner discs on a row: the largest dx within the limit.
  const auto halfWidth = [](long long limit, long long dySquared) {
    if (dySquared > limit) {
      return -1;
    }
    int dx = static_cast<int>(std::sqrt(static_cast<double>(limit - dySquared)));
    while (1LL * (dx + 1) * (dx + 1) + dySquared <= limit)
      ++dx;
    while (1LL * dx * dx + dySquared > limit)
      --dx;
    return dx;
  };
  for (int dy = -radius; dy <= radius; ++dy) {
    const long long dySquared = 1LL * dy * dy;
    const int outerHalf = halfWidth(outer, dySquared);
    const int innerHalf = inner < 0 ? -1 : halfWidth(inner, dySquared);
    if (innerHalf < 0) {
      FillSpan(pen, y + dy, x - outerHalf, x + outerHalf + 1);
      continue;
    }
    FillSpan(pen, y + dy, x - outerHalf, x - innerHalf);
    FillSpan(pen, y + dy, x + innerHalf + 1, x + outerHalf + 1);
  }
  return 0;
}
