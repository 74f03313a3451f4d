#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "kit/back_buffer.h"
#include "kit/image_table.h"
#include "kit/kit.h"
#include "kit/texture_span.h"
#include "kit/triangle_raster.h"
#include "tests/kit/support/kit_pixels.h"

namespace {

class TriangleTest : public ::testing::Test {
 protected:
  void TearDown() override {
    ResetKitDrawing();
    SetSceneAntiAliasing(0, 0);
  }
};

const uint32_t kWhite = PackVertexColor(255, 255, 255, 255);

std::vector<Pixel> RandomPixels(std::mt19937& random, size_t count) {
  std::vector<Pixel> pixels(count);
  for (Pixel& p : pixels) {
    const uint32_t a = random() % 256;
    p = PackPixel(random() % (a + 1), random() % (a + 1), random() % (a + 1), a);
  }
  return pixels;
}

struct Point {
  float x, y;
};

// A mesh tiling [0, width] x [0, height]: a grid whose inner points are moved by up to a
// quarter cell (some snapped onto pixel centres or pixel corners), each cell cut along a
// random diagonal, vertex order and winding random.
std::vector<Point> TilingMesh(std::mt19937& random, float width, float height, int columns,
                              int rows) {
  std::vector<Point> grid((columns + 1) * (rows + 1));
  const float cellW = width / columns;
  const float cellH = height / rows;
  std::uniform_real_distribution<float> jitter(-0.25f, 0.25f);
  for (int j = 0; j <= rows; ++j) {
    for (int i = 0; i <= columns; ++i) {
      Point p{i * cellW, j * cellH};
      if (i > 0 && i < columns)
        p.x += jitter(random) * cellW;
      if (j > 0 && j < rows)
        p.y += jitter(random) * cellH;
      if (i > 0 && i < columns && j > 0 && j < rows) {
        switch (random() % 4) {
          case 0:
            p = {std::floor(p.x) + 0.5f, std::floor(p.y) + 0.5f};
            break;
          case 1:
            p = {std::floor(p.x), std::floor(p.y)};
            break;
          default:
            break;
        }
      }
      grid[j * (columns + 1) + i] = p;
    }
  }
  std::vector<Point> triangles;
  const auto add = [&](Point a, Point b, Point c) {
    Point t[3] = {a, b, c};
    std::shuffle(t, t + 3, random);
    triangles.insert(triangles.end(), t, t + 3);
  };
  for (int j = 0; j < rows; ++j) {
    for (int i = 0; i < columns; ++i) {
      const Point a = grid[j * (columns + 1) + i];
      const Point b = grid[j * (columns + 1) + i + 1];
      const Point c = grid[(j + 1) * (columns + 1) + i];
      const Point d = grid[(j + 1) * (columns + 1) + i + 1];
      if (random() % 2) {
        add(a, b, d);
        add(a, d, c);
      } else {
        add(a, b, c);
        add(b, d, c);
      }
    }
  }
  return triangles;
}

// Vertices at the mesh points, textured at their own positions over a texture of the
// given size (u = x / textureWidth).
std::vector<Vertex2D> IdentityVertices(const std::vector<Point>& points, int textureWidth,
                                       int textureHeight, uint32_t color) {
  std::vector<Vertex2D> vertices;
  for (const Point& p : points) {
    vertices.push_back({p.x, p.y, 0, 1, color, p.x / textureWidth, p.y / textureHeight});
  }
  return vertices;
}

TEST_F(TriangleTest, IdentityMappedTextureIsReproducedExactly) {
  std::mt19937 random(7);
  struct Case {
    int textureWidth, textureHeight, width, height, columns, rows;
    bool integerVertices;
  };
  const Case cases[] = {{128, 64, 128, 64, 1, 1, true},
                        {128, 64, 100, 60, 6, 5, true},
                        {256, 256, 237, 211, 9, 7, false}};
  for (const Case& c : cases) {
    for (const int filter : {kFilterNearest, kFilterBilinear}) {
      SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " filter " << filter);
      const std::vector<Pixel> texels =
          RandomPixels(random, static_cast<size_t>(c.textureWidth) * c.textureHeight);
      const int texture = MakeImageWith(c.textureWidth, c.textureHeight, texels);
      const int target = CreateRenderTarget(c.width, c.height, 1);
      SetDrawTarget(target);
      SetBlendMode(kBlendPremultipliedAlpha, 255);
      SetTextureFilter(filter);
      std::vector<Point> mesh = TilingMesh(random, static_cast<float>(c.width),
                                           static_cast<float>(c.height), c.columns, c.rows);
      if (c.integerVertices) {
        for (Point& p : mesh)
          p = {std::round(p.x), std::round(p.y)};
      }
      const std::vector<Vertex2D> vertices =
          IdentityVertices(mesh, c.textureWidth, c.textureHeight, kWhite);
      ASSERT_EQ(
          DrawTexturedTriangles(vertices.data(), static_cast<int>(mesh.size() / 3), texture, 1), 0);
      const std::vector<Pixel> pixels = PixelsOf(target);
      int wrong = 0;
      for (int y = 0; y < c.height; ++y) {
        for (int x = 0; x < c.width; ++x) {
          wrong += pixels[y * c.width + x] != texels[y * c.textureWidth + x];
        }
      }
      EXPECT_EQ(wrong, 0);
    }
  }
}

// Every pixel of a tiling mesh is drawn exactly once: a half-transparent texel blended
// twice, or not at all, would show.
TEST_F(TriangleTest, TilingMeshCoversEveryPixelOnce) {
  std::mt19937 random(11);
  const Pixel texel = PackPixel(64, 64, 64, 128);
  const int texture = MakeImageWith(4, 4, std::vector<Pixel>(16, texel));
  struct Case {
    int width, height, columns, rows;
  };
  // Small meshes run on one thread, large ones in bands.
  const Case cases[] = {{61, 47, 5, 4}, {200, 150, 17, 13}, {800, 800, 20, 15}};
  for (const Case& c : cases) {
    for (int round = 0; round < 4; ++round) {
      SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " round " << round);
      const int target = CreateRenderTarget(c.width, c.height, 1);
      SetDrawTarget(target);
      SetBlendMode(kBlendPremultipliedAlpha, 255);
      SetTextureFilter(round % 2 ? kFilterBilinear : kFilterNearest);
      const std::vector<Point> mesh = TilingMesh(random, static_cast<float>(c.width),
                                                 static_cast<float>(c.height), c.columns, c.rows);
      std::vector<Vertex2D> vertices;
      for (const Point& p : mesh) {
        vertices.push_back({p.x, p.y, 0, 1, kWhite, 0.3f, 0.7f});
      }
      ASSERT_EQ(
          DrawTexturedTriangles(vertices.data(), static_cast<int>(mesh.size() / 3), texture, 1), 0);
      const std::vector<Pixel> pixels = PixelsOf(target);
      const auto count = std::count(pixels.begin(), pixels.end(), texel);
      EXPECT_EQ(count, static_cast<long>(pixels.size()));
      DeleteImage(target);
    }
  }
}

// The drawing as the kit does it (bands on worker threads, the fastest span code) equals
// drawing every triangle over all rows with the portable span code on this thread.
TEST_F(TriangleTest, BandedAndVectorisedDrawingMatchesThePlainPath) {
  std::mt19937 random(3);
  const int textureSide = 256;
  const int texture =
      MakeImageWith(textureSide, textureSide, RandomPixels(random, textureSide * textureSide));
  const int width = 800;
  const int height = 800;
  const std::vector<Pixel> background = RandomPixels(random, width * height);
  for (const int mode : {kBlendPremultipliedAlpha, kBlendAlpha}) {
    for (const int filter : {kFilterNearest, kFilterBilinear}) {
      const int target = MakeImageWith(width, height, background);
      SetDrawTarget(target);
      SetBlendMode(mode, 255);
      SetTextureFilter(filter);
      std::vector<Point> mesh = TilingMesh(random, 700.0f, 650.0f, 14, 12);
      std::vector<Vertex2D> vertices;
      std::uniform_real_distribution<float> wobble(-0.05f, 0.05f);
      for (const Point& p : mesh) {
        // A scaled, slightly distorted mapping with texture coordinates past the edges.
        vertices.push_back({p.x + 50, p.y + 75, 0, 1, PackVertexColor(255, 255, 255, 128),
                            p.x / 600.0f + wobble(random), p.y / 600.0f + wobble(random)});
      }
      const int count = static_cast<int>(mesh.size() / 3);
      ASSERT_EQ(DrawTexturedTriangles(vertices.data(), count, texture, 1), 0);

      Image expected;
      expected.width = width;
      expected.height = height;
      expected.pixels = PixelBuffer(background.size());
      std::copy(background.begin(), background.end(), expected.pixels.begin());
      TextureSampler sampler;
      sampler.texels = FindImage(texture)->pixels.data();
      sampler.width = textureSide;
      sampler.height = textureSide;
      sampler.bilinear = filter == kFilterBilinear;
      for (int i = 0; i < count; ++i) {
        TriangleSetup setup;
        if (!SetUpTriangle(&vertices[3 * i], 1, textureSide, textureSide, &setup))
          continue;
        setup.shade.blendMode = mode;
        setup.shade.weight = 128;
        RasterizeTriangle(setup, expected, ClipBox{0, 0, width, height}, 0, height, sampler,
                          DrawTexturedSpanScalar);
      }
      const std::vector<Pixel> drawn = PixelsOf(target);
      EXPECT_TRUE(
          std::equal(drawn.begin(), drawn.end(), expected.pixels.begin(), expected.pixels.end()))
          << "mode " << mode << " filter " << filter;
      DeleteImage(target);
    }
  }
}

TEST_F(TriangleTest, VectorSpansMatchScalarSpans) {
  if (!__builtin_cpu_supports("avx2")) {
    GTEST_SKIP() << "no AVX2 on this processor";
  }
  std::mt19937 random(5);
  for (int round = 0; round < 3000; ++round) {
    const int w = 1 + static_cast<int>(random() % 40);
    const int h = 1 + static_cast<int>(random() % 40);
    const std::vector<Pixel> texels = RandomPixels(random, static_cast<size_t>(w) * h);
    TextureSampler sampler;
    sampler.texels = texels.data();
    sampler.width = w;
    sampler.height = h;
    sampler.bilinear = random() % 2;
    SourceShade shade;
    shade.blendMode = random() % 2 ? kBlendAlpha : kBlendPremultipliedAlpha;
    shade.weight = random() % 3 ? 255 : random() % 256;
    if (random() % 3 == 0) {
      shade.tintRed = random() % 256;
      shade.tintGreen = random() % 256;
      shade.tintBlue = random() % 256;
    }
    shade.opaqueMask = random() % 4 ? 0 : 0xFF000000u;
    const int count = static_cast<int>(random() % 41);
    SpanPath path;
    path.u = static_cast<int32_t>(random() % (w * 3 * 65536)) - w * 65536;
    path.v = static_cast<int32_t>(random() % (h * 3 * 65536)) - h * 65536;
    path.du = static_cast<int32_t>(random() % (4 * 65536)) - 2 * 65536;
    path.dv = static_cast<int32_t>(random() % (4 * 65536)) - 2 * 65536;
    std::vector<Pixel> scalar = RandomPixels(random, static_cast<size_t>(count));
    std::vector<Pixel> vector = scalar;
    DrawTexturedSpanScalar(sampler, shade, scalar.data(), count, path);
    DrawTexturedSpanAvx2(sampler, shade, vector.data(), count, path);
    ASSERT_EQ(scalar, vector) << "round " << round;
  }
}

// Opaque texels with a few translucent ones, so that runs of eight sampled pixels are
// sometimes all opaque and sometimes not; bilinear samples between an opaque and a
// translucent texel come out just below 255.
TEST_F(TriangleTest, VectorSpansMatchScalarSpansOverMostlyOpaqueTextures) {
  if (!__builtin_cpu_supports("avx2")) {
    GTEST_SKIP() << "no AVX2 on this processor";
  }
  std::mt19937 random(11);
  const int side = 24;
  std::vector<Pixel> texels = RandomPixels(random, static_cast<size_t>(side) * side);
  for (Pixel& p : texels) {
    if (random() % 20 != 0)
      p |= 0xFF000000u;
  }
  struct Case {
    int blendMode;
    bool bilinear;
    uint32_t tint;
  };
  const Case cases[] = {{kBlendPremultipliedAlpha, true, 255},
                        {kBlendAlpha, true, 255},
                        {kBlendPremultipliedAlpha, false, 255},
                        {kBlendAlpha, false, 90},
                        {kBlendPremultipliedAlpha, true, 90}};
  for (const Case& c : cases) {
    TextureSampler sampler;
    sampler.texels = texels.data();
    sampler.width = side;
    sampler.height = side;
    sampler.bilinear = c.bilinear;
    SourceShade shade;
    shade.blendMode = c.blendMode;
    shade.tintGreen = c.tint;
    for (int round = 0; round < 300; ++round) {
      const int count = static_cast<int>(random() % 41);
      SpanPath path;
      path.u = static_cast<int32_t>(random() % (side * 65536));
      path.v = static_cast<int32_t>(random() % (side * 65536));
      path.du = static_cast<int32_t>(random() % 65536) - 32768;
      path.dv = static_cast<int32_t>(random() % 65536) - 32768;
      std::vector<Pixel> scalar = RandomPixels(random, static_cast<size_t>(count));
      std::vector<Pixel> vector = scalar;
      DrawTexturedSpanScalar(sampler, shade, scalar.data(), count, path);
      DrawTexturedSpanAvx2(sampler, shade, vector.data(), count, path);
      ASSERT_EQ(scalar, vector) << "mode " << c.blendMode << " bilinear " << c.bilinear << " tint "
                                << c.tint << " round " << round;
    }
  }
}

TEST_F(TriangleTest, ClipRectangleLimitsDrawingAndResetsWithTheTarget) {
  const int texture = MakeImageWith(1, 1, {PackPixel(255, 255, 255, 255)});
  const Vertex2D quad[6] = {{0, 0, 0, 1, kWhite, 0, 0},   {40, 0, 0, 1, kWhite, 1, 0},
                            {40, 30, 0, 1, kWhite, 1, 1}, {0, 0, 0, 1, kWhite, 0, 0},
                            {40, 30, 0, 1, kWhite, 1, 1}, {0, 30, 0, 1, kWhite, 0, 1}};
  const int target = CreateRenderTarget(40, 30, 1);
  SetDrawTarget(target);
  SetDrawClipRect(10, 5, 25, 12);
  ASSERT_EQ(DrawTexturedTriangles(quad, 2, texture, 1), 0);
  std::vector<Pixel> pixels = PixelsOf(target);
  for (int y = 0; y < 30; ++y) {
    for (int x = 0; x < 40; ++x) {
      const bool inside = x >= 10 && x < 25 && y >= 5 && y < 12;
      ASSERT_EQ(pixels[y * 40 + x] != 0, inside) << x << "," << y;
    }
  }
  // A new draw target starts unclipped.
  SetDrawTarget(target);
  ClearDrawTarget();
  DrawTexturedTriangles(quad, 2, texture, 1);
  pixels = PixelsOf(target);
  EXPECT_EQ(std::count(pixels.begin(), pixels.end(), PackPixel(255, 255, 255, 255)), 40 * 30);
}

TEST_F(TriangleTest, InvalidImageOrNoTargetDrawsNothing) {
  const Vertex2D triangle[3] = {
      {0, 0, 0, 1, kWhite, 0, 0}, {8, 0, 0, 1, kWhite, 1, 0}, {0, 8, 0, 1, kWhite, 0, 1}};
  const int target = CreateRenderTarget(8, 8, 1);
  SetDrawTarget(target);
  EXPECT_EQ(DrawTexturedTriangles(triangle, 1, -1, 1), -1);
  EXPECT_EQ(DrawTexturedTriangles(triangle, 1, 999, 1), -1);
  const int texture = MakeImageWith(1, 1, {PackPixel(1, 1, 1, 255)});
  EXPECT_EQ(DrawTexturedTriangles(nullptr, 1, texture, 1), -1);
  EXPECT_EQ(PixelsOf(target), std::vector<Pixel>(64, 0));

  // A deleted draw target swallows drawing.
  DeleteImage(target);
  EXPECT_EQ(DrawTexturedTriangles(triangle, 1, texture, 1), 0);
}

TEST_F(TriangleTest, DegenerateAndNonFiniteTrianglesDrawNothing) {
  const int texture = MakeImageWith(1, 1, {PackPixel(255, 255, 255, 255)});
  const int target = CreateRenderTarget(16, 16, 1);
  SetDrawTarget(target);
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const Vertex2D triangles[9] = {
      {1, 1, 0, 1, kWhite, 0, 0},   {8, 8, 0, 1, kWhite, 0, 0},   {15, 15, 0, 1, kWhite, 0, 0},
      {1, 1, 0, 1, kWhite, 0, 0},   {inf, 8, 0, 1, kWhite, 0, 0}, {1, 15, 0, 1, kWhite, 0, 0},
      {1, 1, 0, 1, kWhite, nan, 0}, {15, 1, 0, 1, kWhite, 0, 0},  {1, 15, 0, 1, kWhite, 0, 0}};
  EXPECT_EQ(DrawTexturedTriangles(triangles, 3, texture, 1), 0);
  EXPECT_EQ(PixelsOf(target), std::vector<Pixel>(256, 0));

  // Huge coordinates are clipped, not overflowed.
  const Vertex2D huge[3] = {{-1e30f, -1e30f, 0, 1, kWhite, 0, 0},
                            {1e30f, -1e30f, 0, 1, kWhite, 1e20f, 0},
                            {0, 1e30f, 0, 1, kWhite, 0, -1e20f}};
  EXPECT_EQ(DrawTexturedTriangles(huge, 1, texture, 1), 0);
  const std::vector<Pixel> pixels = PixelsOf(target);
  EXPECT_EQ(std::count(pixels.begin(), pixels.end(), PackPixel(255, 255, 255, 255)), 256);
}

TEST_F(TriangleTest, SupersampledBackBufferSmoothsEdgesWhileRenderTargetsStayExact) {
  const int texture = MakeImageWith(1, 1, {PackPixel(255, 255, 255, 255)});
  const Vertex2D triangle[3] = {
      {0, 0, 0, 1, kWhite, 0, 0}, {40, 0, 0, 1, kWhite, 0, 0}, {0, 40, 0, 1, kWhite, 0, 0}};
  const auto greys = [&]() {
    std::vector<uint8_t> rgba(40 * 40 * 4);
    EXPECT_TRUE(ResolveBackBuffer(rgba.data(), 40 * 4));
    int partial = 0;
    for (size_t i = 0; i < rgba.size(); i += 4) {
      partial += rgba[i] != 0 && rgba[i] != 255;
    }
    return partial;
  };
  for (const int samples : {0, 4}) {
    SetSceneAntiAliasing(samples, 2);
    ASSERT_TRUE(CreateBackBuffer(40, 40));
    int width = 0;
    int height = 0;
    ASSERT_EQ(GetImageSize(kBackBuffer, &width, &height), 0);
    EXPECT_EQ(width, 40);
    EXPECT_EQ(height, 40);
    ASSERT_EQ(SetDrawTarget(kBackBuffer), 0);
    SetBlendMode(kBlendPremultipliedAlpha, 255);
    DrawTexturedTriangles(triangle, 1, texture, 1);
    if (samples == 0) {
      EXPECT_EQ(greys(), 0);
    } else {
      EXPECT_GE(greys(), 30);  // about one per row along the diagonal
    }
  }

  // With anti-aliasing on, a render target still reproduces an identity-mapped texture.
  std::mt19937 random(2);
  const std::vector<Pixel> texels = RandomPixels(random, 32 * 32);
  const int source = MakeImageWith(32, 32, texels);
  const int target = CreateRenderTarget(32, 32, 1);
  SetDrawTarget(target);
  SetTextureFilter(kFilterBilinear);
  const Vertex2D quad[6] = {{0, 0, 0, 1, kWhite, 0, 0},   {32, 0, 0, 1, kWhite, 1, 0},
                            {32, 32, 0, 1, kWhite, 1, 1}, {0, 0, 0, 1, kWhite, 0, 0},
                            {32, 32, 0, 1, kWhite, 1, 1}, {0, 32, 0, 1, kWhite, 0, 1}};
  DrawTexturedTriangles(quad, 2, source, 1);
  EXPECT_EQ(PixelsOf(target), texels);
}

TEST_F(TriangleTest, EachTriangleTakesItsFirstVertexColour) {
  const int texture = MakeImageWith(1, 1, {PackPixel(200, 200, 200, 255)});
  const int target = CreateRenderTarget(10, 10, 1);
  SetDrawTarget(target);
  SetBlendMode(kBlendPremultipliedAlpha, 255);
  const uint32_t red = PackVertexColor(255, 0, 0, 255);
  const Vertex2D triangle[3] = {
      {0, 0, 0, 1, red, 0, 0}, {10, 0, 0, 1, kWhite, 0, 0}, {0, 10, 0, 1, kWhite, 0, 0}};
  DrawTexturedTriangles(triangle, 1, texture, 1);
  EXPECT_EQ(PixelsOf(target)[11], PackPixel(200, 0, 0, 255));
}

}  // namespace
