// The viewer's time per frame: a 4-layer document of 1920 x 1080 key images, each with a
// Delaunay mesh over 132 control points, drawn from its atlas into a 1280 x 720 target the
// way the playback loop draws it, with and without the drifting background.

#include <benchmark/benchmark.h>

#include <array>
#include <memory>
#include <random>

#include "core/mesh.h"
#include "core/records.h"
#include "kit/kit.h"
#include "viewer/playback_renderer.h"
#include "viewer/viewer_loop.h"

namespace {

constexpr int kLayerWidth = 1920;
constexpr int kLayerHeight = 1080;
constexpr int kLayers = 4;
constexpr int kKeyImagesPerLayer = 2;

// A key image with a jittered grid of pairs, the far end moved by up to 12 pixels, and both
// meshes built by the core, as the editor exports them.
ViewerKeyImage MakeKeyImage(std::mt19937& random, int32_t atlasX, int32_t atlasY,
                            LayerRecord& layer) {
  auto record = std::make_unique<KeyImageRecord>();
  std::uniform_int_distribution<int> jitter(-30, 30);
  std::uniform_int_distribution<int> move(-12, 12);
  int slot = 0;
  for (int row = 0; row < 11; ++row) {
    for (int column = 0; column < 12; ++column) {
      const int x = 80 + column * 160 + jitter(random);
      const int y = 50 + row * 98 + jitter(random) / 2;
      for (int half = 0; half < 2; ++half) {
        auto point = std::make_unique<ControlPoint>();
        point->present = 1;
        point->x = half == 0 ? x : x + move(random);
        point->y = half == 0 ? y : y + move(random);
        record->points[half][slot] = std::move(point);
      }
      ++slot;
    }
  }
  ViewerKeyImage key;
  key.width = kLayerWidth;
  key.height = kLayerHeight;
  key.usedRight = kLayerWidth;
  key.usedBottom = kLayerHeight;
  key.atlasX = atlasX;
  key.atlasY = atlasY;
  layer.maxPointCount = std::max(layer.maxPointCount, slot);
  for (int half = 0; half < 2; ++half) {
    BuildMesh(*record, kLayerWidth, kLayerHeight, half, record->drawOrder[half]);
    key.drawOrder[half] = record->drawOrder[half];
    key.points[half].resize(kMaxPoints + 2);
    key.triangles[half].resize(kMaxTriangles + 2);
    for (int k = 0; k < kMaxPoints; ++k) {
      if (record->points[half][k]) {
        key.points[half][k] = *record->points[half][k];
      }
      if (record->triangles[half][k]) {
        key.triangles[half][k] = *record->triangles[half][k];
        layer.maxTriangleCount = std::max(layer.maxTriangleCount, k + 1);
      }
    }
  }
  return key;
}

// Four 1920 x 1080 pictures side by side in a 4096 x 2048 atlas, in stripes of colour with
// transparent gaps, as an export of illustrations leaves them.
int MakeAtlas() {
  const int atlas = CreateRenderTarget(4096, 2048, 1);
  SetDrawTarget(atlas);
  SetBlendMode(kBlendAlpha, 255);
  for (int y = 0; y < 2048; y += 16) {
    DrawRect(0, y, 4096, y + 12, MakeColorCode(y % 255, (y * 3) % 255, 200), 1);
  }
  return atlas;
}

struct ViewerScene {
  ViewTransform view;
  int target = -1;

  ViewerScene() {
    std::mt19937 random(7);
    auto document = std::make_unique<PlaybackDocument>();
    document->atlasImage = MakeAtlas();
    document->atlasWidth = 4096;
    document->atlasHeight = 2048;
    document->layerCount = kLayers;
    for (int l = 0; l < kLayers; ++l) {
      PlaybackLayer& layer = document->layers.emplace_back();
      layer.record.enabled = 1;
      layer.record.width = kLayerWidth;
      layer.record.height = kLayerHeight;
      layer.record.keyImageCount = kKeyImagesPerLayer;
      for (int j = 0; j < kKeyImagesPerLayer; ++j) {
        const int place = (l + j) % 4;
        layer.keyImages.push_back(
            MakeKeyImage(random, (place % 2) * 2048, (place / 2) * 1024, layer.record));
      }
    }
    view.halfWidth = kLayerWidth / 2;
    view.halfHeight = kLayerHeight / 2;
    view.scaleX = view.scaleY = std::min(1280.0 / kLayerWidth, 720.0 / kLayerHeight);
    view.centreX = 640;
    view.centreY = 360;
    view.document = std::move(document);
    target = CreateRenderTarget(kViewerWidth, kViewerHeight, 1);
    AllocVertexBuffers();
  }
  ~ViewerScene() {
    view.document.reset();
    DeleteImage(target);
    ReleaseVertexBuffers();
  }
  void begin() {
    SetDrawTarget(target);
    SetBlendMode(kBlendAlpha, 255);
    SetTextureFilter(kFilterBilinear);
  }
};

// Argument: the play position in tenths; at a whole position the next image has weight 0.
void BM_DrawPlaybackFrame(benchmark::State& state) {
  ViewerScene scene;
  scene.begin();
  scene.view.position = static_cast<float>(state.range(0)) / 10.0f;
  for (auto _ : state) {
    DrawPlaybackFrame(scene.view);
  }
}
BENCHMARK(BM_DrawPlaybackFrame)->Arg(0)->Arg(3)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ViewerFrameWithBackground(benchmark::State& state) {
  ViewerScene scene;
  scene.begin();
  BackgroundDrift drift;
  const uint32_t dark = MakeColorCode(50, 50, 50);
  const uint32_t grey = MakeColorCode(128, 128, 128);
  for (auto _ : state) {
    ClearDrawTarget();
    DrawBackground(drift, dark, grey);
    DrawPlaybackFrame(scene.view);
  }
}
BENCHMARK(BM_ViewerFrameWithBackground)->Unit(benchmark::kMillisecond)->UseRealTime();

// The viewer's own share of a frame: the triangle lists of all four layers, without drawing.
void BM_BuildPlaybackTriangles(benchmark::State& state) {
  ViewerScene scene;
  const PlaybackDocument& document = *scene.view.document;
  std::array<int32_t, 2> counts{};
  for (auto _ : state) {
    for (const PlaybackLayer& layer : document.layers) {
      BuildPlaybackTriangles(*layer.keyImages[0], playbackVertexBuffers, counts,
                             *layer.keyImages[1], layer.record, document, 0.3f, scene.view);
    }
    benchmark::DoNotOptimize(counts);
  }
}
BENCHMARK(BM_BuildPlaybackTriangles)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
