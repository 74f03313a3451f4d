// Saving one 1920 x 1080 frame as PNG (libpng, default compression, all filters), written
// through the atomic file writer (so including its fsync), for a flat and a noisy frame;
// loading the noisy one again; and refusing a huge file that is no PNG.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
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

void BM_LoadNoisyFrame1920x1080(benchmark::State& state) {
  const int target = CreateRenderTarget(1920, 1080, 1);
  Image& image = *FindImage(target);
  std::mt19937 random(1);
  for (Pixel& p : image.pixels) {
    p = static_cast<Pixel>(random()) | 0xFF000000u;
  }
  SetDrawTarget(target);
  const std::string path =
      (std::filesystem::temp_directory_path() / "kit_png_benchmark_load.png").string();
  if (SaveDrawTargetAsPng(0, 0, 1920, 1080, path.c_str()) != 0) {
    state.SkipWithError("saving failed");
  }
  for (auto _ : state) {
    const int loaded = LoadImageFile(path.c_str(), 0);
    if (loaded == kInvalidImage) {
      state.SkipWithError("loading failed");
      break;
    }
    DeleteImage(loaded, 0);
  }
  std::remove(path.c_str());
  ResetKitDrawing();
}
BENCHMARK(BM_LoadNoisyFrame1920x1080)->Unit(benchmark::kMillisecond)->UseRealTime();

// What this thread has read from files so far, in bytes, as the kernel counts it.
uint64_t BytesReadByThisThread() {
  std::ifstream io("/proc/thread-self/io");
  std::string key;
  uint64_t value = 0;
  while (io >> key >> value) {
    if (key == "rchar:") {
      return value;
    }
  }
  return 0;
}

// A 3 GiB file of zeros named like a PNG (sparse, so it takes no disk space) is refused by its
// first bytes; "bytesRead" is what one refusal reads.
void BM_RefuseHugeFileThatIsNoPng(benchmark::State& state) {
  const std::filesystem::path path =
      std::filesystem::temp_directory_path() / "kit_png_benchmark_zeros.png";
  std::ofstream(path).close();
  std::filesystem::resize_file(path, uintmax_t{3} << 30);
  const uint64_t before = BytesReadByThisThread();
  for (auto _ : state) {
    if (LoadImageFile(path.c_str(), 0) != kInvalidImage) {
      state.SkipWithError("the file was loaded");
      break;
    }
  }
  state.counters["bytesRead"] = benchmark::Counter(
      static_cast<double>(BytesReadByThisThread() - before), benchmark::Counter::kAvgIterations);
  std::filesystem::remove(path);
}
BENCHMARK(BM_RefuseHugeFileThatIsNoPng)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
