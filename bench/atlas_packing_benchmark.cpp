// Atlas packing of many files of mixed sizes (the candidate search grows with the square of
// the number of entries), and the used-rectangle scan of one 1920 x 1080 key image.
//
//   build/bench/atlas_packing_benchmark [--benchmark_filter=...]
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <random>
#include <string>

#include "core/records.h"
#include "editor/atlas_packing.h"
#include "tests/core/support/test_png.h"

namespace {

void ClearLayers() {
  for (auto& layer : layerTable) {
    layer.reset();
  }
}

// `files` key images of one layer each, their used rectangles already measured, 16 to 400
// pixels a side.
void MakeDocument(int files) {
  ClearLayers();
  std::mt19937 random(11);
  std::uniform_int_distribution<int32_t> side(16, 400);
  for (int i = 0; i < files; ++i) {
    const int layerIndex = i / kMaxKeyImages;
    if (!layerTable[layerIndex]) {
      layerTable[layerIndex] = std::make_unique<LayerRecord>();
    }
    LayerRecord& layer = *layerTable[layerIndex];
    auto keyImage = std::make_unique<KeyImageRecord>();
    std::snprintf(keyImage->path.data(), keyImage->path.size(), "/k/%d.png", i);
    keyImage->usedRight = side(random);
    keyImage->usedBottom = side(random);
    layer.keyImages[layer.keyImageCount++] = std::move(keyImage);
  }
}

void BM_PackAtlas(benchmark::State& state) {
  MakeDocument(static_cast<int>(state.range(0)));
  int32_t width = 0;
  int32_t height = 0;
  for (auto _ : state) {
    PackAtlas(width, height);
  }
  state.counters["atlas_width"] = width;
  state.counters["atlas_height"] = height;
  ClearLayers();
}

void BM_MeasureUsedRect(benchmark::State& state) {
  const std::string path =
      (std::filesystem::temp_directory_path() / "tweenary-measure-bench.png").string();
  TestPng png;
  png.width = 1920;
  png.height = 1080;
  png.data.assign(static_cast<size_t>(png.width) * png.height * 4, 0);
  for (int y = 200; y < 900; ++y) {
    for (int x = 300; x < 1500; ++x) {
      uint8_t* p = &png.data[(static_cast<size_t>(y) * png.width + x) * 4];
      p[0] = static_cast<uint8_t>(x);
      p[1] = static_cast<uint8_t>(y);
      p[3] = 255;
    }
  }
  WriteTestPng(path, png);
  LayerRecord layer;
  layer.keyImages[0] = std::make_unique<KeyImageRecord>();
  layer.keyImageCount = 1;
  KeyImageRecord& keyImage = *layer.keyImages[0];
  std::snprintf(keyImage.path.data(), keyImage.path.size(), "%s", path.c_str());
  keyImage.width = png.width;
  keyImage.height = png.height;
  for (auto _ : state) {
    MeasureUsedRect(keyImage, layer, 0);
  }
  std::filesystem::remove(path);
}

}  // namespace

BENCHMARK(BM_PackAtlas)->Arg(100)->Arg(1000)->Arg(3000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MeasureUsedRect)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
