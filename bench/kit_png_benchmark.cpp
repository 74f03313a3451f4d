// Saving one 1920 x 1080 frame as PNG (libpng, default compression, all filters), written
// through the atomic file writer (so including its fsync), for a flat and a noisy frame.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <random>
#include <string>

#include "kit/back_buffer.h"
#include "kit/image_table.h"
#include "kit/kit.h"

namespace {

void SaveFrame(benchmark::State& state, bool noisy) {
  const int width = 1920;
  const int height = 1080;
  const int target = CreateRenderTarget(width, height, 1);
  Image& image = *FindImage(target);
  std::mt19937 random(1);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // Flat: large areas of one colour with soft shapes, like a cel-shaded frame.
      const bool inside = (x - 960) * (x - 960) + (y - 540) * (y - 540) < 400 * 400;
      Pixel p = inside ? PackPixel(180, 120, 90, 255) : PackPixel(255, 255, 255, 0);
      if (noisy)
        p = static_cast<Pixel>(random()) | 0xFF000000u;
      image.Row(y)[x] = p;
    }
  }
  SetDrawTarget(target);
  const std::string path =
      (std::filesystem::temp_directory_path() / "kit_png_benchmark_frame.png").string();
  for (auto _ : state) {
    if (SaveDrawTargetAsPng(0, 0, width, height, path.c_str()) != 0) {
      state.SkipWithError("saving failed");
      break;
    }
  }
  state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(path));
  std::remove(path.c_str());
  ResetKitDrawing();
}

void BM_SaveFlatFrame1920x1080(benchmark::State& state) {
  SaveFrame(state, false);
}
BENCHMARK(BM_SaveFlatFrame1920x1080)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SaveNoisyFrame1920x1080(benchmark::State& state) {
  SaveFrame(state, true);
}
BENCHMARK(BM_SaveNoisyFrame1920x1080)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
