#include "kit/triangle_raster.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>

namespace {

// Coordinates are limited to this range before they become integers.
constexpr double kCoordinateLimit = 1.0e8;

// The first row (or column) whose centre lies at or after the coordinate.
int FirstCentreAtOrAfter(double coordinate) {
  return static_cast<int>(
      std::ceil(std::clamp(coordinate, -kCoordinateLimit, kCoordinateLimit) - 0.5));
}

double Slope(double xa, double ya, double xb, double yb) {
  return yb > ya ? (xb - xa) / (yb - ya) : 0.0;
}

// x in 16.16 fixed point, rounded half away from zero as std::lround does, without the
// library call; |x| < 2^31 / 65536. x - whole is exact.
int32_t ToFixed(double x) {
  const double scaled = x * 65536.0;
  const auto whole = static_cast<int64_t>(scaled);
  const double rest = scaled - static_cast<double>(whole);
  return static_cast<int32_t>(whole + (rest >= 0.5 ? 1 : 0) - (rest <= -0.5 ? 1 : 0));
}

// Draws one span pixel by pixel from exact positions, clamped near the texture; for
// spans whose fixed-point path would overflow (huge magnifications or coordinates).
void DrawSpanExactly(const TriangleSetup& t, const TextureSampler& sampler, Pixel* row, int x0,
                     int count, double u, double v, TexturedSpanFunction span) {
  const double uMax = sampler.width + 1.0;
  const double vMax = sampler.height + 1.0;
  for (int i = 0; i < count; ++i) {
    SpanPath path;
    path.u = static_cast<int32_t>(std::lround(std::clamp(u + i * t.dudx, -2.0, uMax) * 65536.0));
    path.v = static_cast<int32_t>(std::lround(std::clamp(v + i * t.dvdx, -2.0, vMax) * 65536.0));
    span(sampler, t.shade, row + x0 + i, 1, path);
  }
}

}  // namespace

bool SetUpTriangle(const Vertex2D* vertices, int scale, int textureWidth, int textureHeight,
                   TriangleSetup* setup) {
  struct Corner {
    double x, y, u, v;
  };
  Corner c[3];
  for (int i = 0; i < 3; ++i) {
    const Vertex2D& vertex = vertices[i];
    c[i] = {static_cast<double>(vertex.x) * scale, static_cast<double>(vertex.y) * scale,
            static_cast<double>(vertex.u) * textureWidth - 0.5,
            static_cast<double>(vertex.v) * textureHeight - 0.5};
    if (!std::isfinite(c[i].x) || !std::isfinite(c[i].y) || !std::isfinite(c[i].u) ||
        !std::isfinite(c[i].v)) {
      return false;
    }
  }
  const auto above = [](const Corner& a, const Corner& b) {
    return a.y < b.y || (a.y == b.y && a.x < b.x);
  };
  if (above(c[1], c[0]))
    std::swap(c[0], c[1]);
  if (above(c[2], c[1]))
    std::swap(c[1], c[2]);
  if (above(c[1], c[0]))
    std::swap(c[0], c[1]);

  const double ex1 = c[1].x - c[0].x;
  const double ey1 = c[1].y - c[0].y;
  const double ex2 = c[2].x - c[0].x;
  const double ey2 = c[2].y - c[0].y;
  const double area = ex1 * ey2 - ex2 * ey1;
  if (area == 0.0 || !std::isfinite(area)) {
    return false;
  }
  TriangleSetup& t = *setup;
  for (int i = 0; i < 3; ++i) {
    t.x[i] = c[i].x;
    t.y[i] = c[i].y;
  }
  t.slopeLong = Slope(c[0].x, c[0].y, c[2].x, c[2].y);
  t.slopeUpper = Slope(c[0].x, c[0].y, c[1].x, c[1].y);
  t.slopeLower = Slope(c[1].x, c[1].y, c[2].x, c[2].y);
  t.rowTop = FirstCentreAtOrAfter(c[0].y);
  t.rowMiddle = FirstCentreAtOrAfter(c[1].y);
  t.rowBottom = FirstCentreAtOrAfter(c[2].y);
  t.longEdgeLeft = area > 0.0;

  const double du1 = c[1].u - c[0].u;
  const double du2 = c[2].u - c[0].u;
  const double dv1 = c[1].v - c[0].v;
  const double dv2 = c[2].v - c[0].v;
  t.u0 = c[0].u;
  t.dudx = (du1 * ey2 - du2 * ey1) / area;
  t.dudy = (du2 * ex1 - du1 * ex2) / area;
  t.v0 = c[0].v;
  t.dvdx = (dv1 * ey2 - dv2 * ey1) / area;
  t.dvdy = (dv2 * ex1 - dv1 * ex2) / area;
  return std::isfinite(t.dudx) && std::isfinite(t.dudy) && std::isfinite(t.dvdx) &&
         std::isfinite(t.dvdy);
}

void RasterizeTriangle(const TriangleSetup& t, Image& target, const ClipBox& clip, int rowBegin,
                       int rowEnd, const TextureSampler& sampler, TexturedSpanFunction span) {
  const int first = std::max({t.rowTop, clip.y0, rowBegin});
  const int last = std::min({t.rowBottom, clip.y1, rowEnd});
  const double clipLeft = clip.x0;
  const double clipRight = clip.x1;
  const bool stepsFit = std::abs(t.dudx) < 16384.0 && std::abs(t.dvdx) < 16384.0;
  for (int y = first; y < last; ++y) {
    const double centreY = y + 0.5;
    const double longX = t.x[0] + (centreY - t.y[0]) * t.slopeLong;
    const double shortX = y < t.rowMiddle ? t.x[0] + (centreY - t.y[0]) * t.slopeUpper
                                          : t.x[1] + (centreY - t.y[1]) * t.slopeLower;
    const double left = t.longEdgeLeft ? longX : shortX;
    const double right = t.longEdgeLeft ? shortX : longX;
    const int x0 = static_cast<int>(std::clamp(std::ceil(left - 0.5), clipLeft, clipRight));
    const int x1 = static_cast<int>(std::clamp(std::ceil(right - 0.5), clipLeft, clipRight));
    if (x0 >= x1) {
      continue;
    }
    const int count = x1 - x0;
    const double offsetX = x0 + 0.5 - t.x[0];
    const double offsetY = centreY - t.y[0];
    const double u = t.u0 + offsetX * t.dudx + offsetY * t.dudy;
    const double v = t.v0 + offsetX * t.dvdx + offsetY * t.dvdy;
    const double uEnd = u + (count - 1) * t.dudx;
    const double vEnd = v + (count - 1) * t.dvdx;
    Pixel* row = target.Row(y);
    const double limit = kSpanPositionLimit;
    if (!stepsFit || std::abs(u) > limit || std::abs(v) > limit || std::abs(uEnd) > limit ||
        std::abs(vEnd) > limit) {
      DrawSpanExactly(t, sampler, row, x0, count, u, v, span);
      continue;
    }
    SpanPath path;
    path.u = ToFixed(u);
    path.v = ToFixed(v);
    path.du = ToFixed(t.dudx);
    path.dv = ToFixed(t.dvdx);
    span(sampler, t.shade, row + x0, count, path);
  }
}
