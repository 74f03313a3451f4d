// The kit's rasterizer on the preview's and the frame writer's work: one layer is two
// textured triangle lists of about 300 triangles each (a jittered mesh over the picture,
// as the synthesis makes), premultiplied blending, bilinear filtering, weights 255 and 128.
//
// Run as it is for the banded drawing on the worker pool, and under `taskset -c 0` for one
// core (the pool then has no workers).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "kit/back_buffer.h"
#include "kit/image_table.h"
#include "kit/kit.h"

namespace {

// A picture-like premultiplied texture: smooth colour, an alpha edge, some noise.
int MakeTexture(int side, unsigned seed) {
  std::mt19937 random(seed);
  const int handle = CreateRenderTarget(side, side, 1);
  Image& image = *FindImage(handle);
  for (int y = 0; y < side; ++y) {
    for (int x = 0; x < side; ++x) {
      const uint32_t a = (x + y) % 700 < 600 ? 255 : static_cast<uint32_t>((x * 7) % 256);
      const uint32_t r = ((x * 255 / side) + random() % 16) % 256;
      const uint32_t g = ((y * 255 / side) + random() % 16) % 256;
      const uint32_t b = (x ^ y) & 255;
      image.Row(y)[x] = PackPixel(r * a / 255, g * a / 255, b * a / 255, a);
    }
  }
  return handle;
}

// About 2 x columns x rows triangles over [0, width] x [0, height], inner points moved by
// up to a third of a cell; texture coordinates at scale texelsPerPixel over a texture of
// textureSide texels.
std::vector<Vertex2D> Mesh(unsigned seed, float width, float height, int columns, int rows,
                           float texelsPerPixel, int textureSide, int alpha) {
  std::mt19937 random(seed);
  std::uniform_real_distribution<float> jitter(-0.33f, 0.33f);
  struct Point {
    float x, y;
  };
  std::vector<Point> grid((columns + 1) * (rows + 1));
  for (int j = 0; j <= rows; ++j) {
    for (int i = 0; i <= columns; ++i) {
      Point p{width * i / columns, height * j / rows};
      if (i > 0 && i < columns)
        p.x += jitter(random) * width / columns;
      if (j > 0 && j < rows)
        p.y += jitter(random) * height / rows;
      grid[j * (columns + 1) + i] = p;
    }
  }
  const uint32_t color = PackVertexColor(255, 255, 255, alpha);
  std::vector<Vertex2D> vertices;
  const auto add = [&](const Point& p) {
    vertices.push_back({p.x, p.y, 0, 1, color, p.x * texelsPerPixel / textureSide,
                        p.y * texelsPerPixel / textureSide});
  };
  for (int j = 0; j < rows; ++j) {
    for (int i = 0; i < columns; ++i) {
      const Point& a = grid[j * (columns + 1) + i];
      const Point& b = grid[j * (columns + 1) + i + 1];
      const Point& c = grid[(j + 1) * (columns + 1) + i];
      const Point& d = grid[(j + 1) * (columns + 1) + i + 1];
      for (const Point* p : {&a, &b, &d, &a, &d, &c})
        add(*p);
    }
  }
  return vertices;
}

// Draws layers into a render target, or with antiAliased into an 800 x 800 back buffer
// that is 2 x 2 supersampled, as the preview's is (four times the pixels).
void DrawLayers(benchmark::State& state, int width, int height, int textureSide,
                float texelsPerPixel, bool antiAliased = false) {
  const int list0Texture = MakeTexture(textureSide, 1);
  const int list1Texture = MakeTexture(textureSide, 2);
  const std::vector<Vertex2D> list0 =
      Mesh(3, width, height, 12, 12, texelsPerPixel, textureSide, 255);
  const std::vector<Vertex2D> list1 =
      Mesh(4, width, height, 13, 11, texelsPerPixel, textureSide, 128);
  if (antiAliased) {
    SetSceneAntiAliasing(4, 2);
    CreateBackBuffer(width, height);
    SetDrawTarget(kBackBuffer);
  } else {
    SetDrawTarget(CreateRenderTarget(width, height, 1));
  }
  SetBlendMode(kBlendPremultipliedAlpha, 255);
  SetTextureFilter(kFilterBilinear);
  for (auto _ : state) {
    DrawTexturedTriangles(list0.data(), static_cast<int>(list0.size() / 3), list0Texture, 1);
    DrawTexturedTriangles(list1.data(), static_cast<int>(list1.size() / 3), list1Texture, 1);
  }
  state.counters["triangles"] = static_cast<double>((list0.size() + list1.size()) / 3);
  state.SetItemsProcessed(state.iterations() * 2LL * width * height * (antiAliased ? 4 : 1));
  ResetKitDrawing();
  SetSceneAntiAliasing(0, 0);
}

// The preview: a 1000 x 1000 picture in a 1024 texture fitted into 800 x 800.
void BM_PreviewLayer800(benchmark::State& state) {
  DrawLayers(state, 800, 800, 1024, 1.25f);
}
BENCHMARK(BM_PreviewLayer800)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PreviewLayer800AntiAliased(benchmark::State& state) {
  DrawLayers(state, 800, 800, 1024, 1.25f, true);
}
BENCHMARK(BM_PreviewLayer800AntiAliased)->Unit(benchmark::kMillisecond)->UseRealTime();

// Frame output: a 1920 x 1080 picture in a 2048 texture at its own pixel positions.
void BM_FrameLayer1920x1080(benchmark::State& state) {
  DrawLayers(state, 1920, 1080, 2048, 1.0f);
}
BENCHMARK(BM_FrameLayer1920x1080)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
