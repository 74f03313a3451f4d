// The morph core's per-frame and per-edit work: BuildMesh runs for both halves whenever the
// preview leaves its parked state with the manual editor open, and BuildFrameTriangles once
// per layer for every preview frame and every frame written. Both must stay small beside
// the 16.7 ms of a 60 Hz frame.

#include <benchmark/benchmark.h>

#include <array>
#include <memory>
#include <random>

#include "core/mesh.h"
#include "core/synthesis.h"

namespace {

// A 1920 x 1080 key image with `count` pairs at seeded random positions, each moved a little.
std::unique_ptr<KeyImageRecord> MakeKeyImage(int count) {
  auto keyImage = std::make_unique<KeyImageRecord>();
  keyImage->width = 1920;
  keyImage->height = 1080;
  keyImage->textureWidth = 2048;
  keyImage->textureHeight = 2048;
  std::mt19937 random(11);
  for (int j = 0; j < count; ++j) {
    const int32_t x = 1 + static_cast<int32_t>(random() % 1918);
    const int32_t y = 1 + static_cast<int32_t>(random() % 1078);
    keyImage->points[0][j] =
        std::make_unique<ControlPoint>(ControlPoint{.present = 1, .x = x, .y = y});
    keyImage->points[1][j] = std::make_unique<ControlPoint>(
        ControlPoint{.present = 1,
                     .x = x + static_cast<int32_t>(random() % 21) - 10,
                     .y = y + static_cast<int32_t>(random() % 21) - 10});
  }
  for (int half = 0; half < 2; ++half) {
    BuildMesh(*keyImage, 1920, 1080, half, keyImage->drawOrder[half]);
  }
  return keyImage;
}

void BM_BuildMesh(benchmark::State& state) {
  auto keyImage = MakeKeyImage(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    BuildMesh(*keyImage, 1920, 1080, 0, keyImage->drawOrder[0]);
    benchmark::DoNotOptimize(keyImage->drawOrder[0].data());
  }
}
BENCHMARK(BM_BuildMesh)->Arg(0)->Arg(30)->Arg(149)->Unit(benchmark::kMicrosecond);

void BM_BuildFrameTriangles(benchmark::State& state) {
  auto keyImage = MakeKeyImage(static_cast<int>(state.range(0)));
  static std::array<std::array<Vertex2D, kFrameListVertices>, 2> lists;
  std::array<int32_t, 2> counts{};
  for (auto _ : state) {
    BuildFrameTriangles({lists[0], lists[1]}, counts, *keyImage, 0.4f, nullptr, nullptr, 0);
    benchmark::DoNotOptimize(lists.data());
  }
  state.counters["triangles"] = counts[0] + counts[1];
}
BENCHMARK(BM_BuildFrameTriangles)->Arg(30)->Arg(149)->Unit(benchmark::kMicrosecond);

}  // namespace
BENCHMARK_MAIN();
