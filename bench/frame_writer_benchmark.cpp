// Frame output of a 2-layer document of generated 1920 x 1080 key images with control points,
// 8 in-betweens per key image: frames per second written one after another and pipelined, and
// the time one thread takes to encode one frame as PNG. Encoding dominates, so the best the
// pipeline can reach is about (cores / encode time) frames per second; "of_limit" is the share
// of that reached. Each output run also reports the process's resident memory before it and
// its peak during the run (MiB): the frames in flight are the difference.
//
//   build/bench/frame_writer_benchmark [--benchmark_filter=...]
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "core/mesh.h"
#include "core/records.h"
#include "core/store.h"
#include "editor/frame_writer.h"
#include "kit/kit.h"
#include "kit/save_image_as_png.h"
#include "tests/core/support/test_png.h"

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr int kLayers = 2;
constexpr int kKeyImagesPerLayer = 8;  // 72 frames: the pipeline's fill and drain stay small
constexpr int kInBetweens = 8;

// A deterministic hash for the painted grain of the generated pictures.
uint32_t Hash(uint32_t x, uint32_t y, uint32_t seed) {
  uint32_t h = x * 374761393u + y * 668265263u + seed * 2246822519u;
  h = (h ^ (h >> 13)) * 1274126177u;
  return h ^ (h >> 16);
}

// An illustration-like key image: a soft-edged figure on a transparent background, shaded
// with a gradient, a few flat patches and fine grain, moving a little from key image to key
// image.
TestPng MakeKeyImage(int layer, int index) {
  TestPng png;
  png.width = kWidth;
  png.height = kHeight;
  png.data.assign(static_cast<size_t>(kWidth) * kHeight * 4, 0);
  const double cx = kWidth * (0.4 + 0.05 * index) + 150 * layer;
  const double cy = kHeight * 0.5 + 40 * std::sin(index + layer);
  const double rx = kWidth * 0.3;
  const double ry = kHeight * 0.38;
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      const double dx = (x - cx) / rx;
      const double dy = (y - cy) / ry;
      const double edge = (1.0 - std::sqrt(dx * dx + dy * dy)) * rx / 2.0;  // pixels inside
      if (edge <= 0) {
        continue;
      }
      uint8_t* p = &png.data[(static_cast<size_t>(y) * kWidth + x) * 4];
      const uint32_t grain = Hash(x, y, layer * 31 + index) % 9;
      const bool patch = ((x / 160) + (y / 120) + index) % 5 == 0;
      p[0] = static_cast<uint8_t>(patch ? 230 : 60 + x * 150 / kWidth + grain);
      p[1] = static_cast<uint8_t>(patch ? 180 : 90 + y * 120 / kHeight + grain);
      p[2] = static_cast<uint8_t>(patch ? 40 : 200 - layer * 80 + grain);
      p[3] = static_cast<uint8_t>(std::min(255.0, edge * 128.0));
    }
  }
  return png;
}

// Control points on a grid over the figure, each moving a little towards the next key image.
void AddGridPoints(KeyImageRecord& keyImage, int index) {
  int slot = 0;
  for (int gy = 1; gy <= 5; ++gy) {
    for (int gx = 1; gx <= 7; ++gx) {
      const int x = kWidth * gx / 8;
      const int y = kHeight * gy / 6;
      for (int half = 0; half < 2; ++half) {
        auto point = std::make_unique<ControlPoint>();
        point->present = 1;
        point->x = x + 12 * ((gx + gy + index + half) % 3 - 1);
        point->y = y + 9 * ((gx * gy + index + half) % 3 - 1);
        keyImage.points[half][slot] = std::move(point);
      }
      ++slot;
    }
  }
  keyImage.hasPoints = 1;
  for (int half = 0; half < 2; ++half) {
    BuildMesh(keyImage, keyImage.width, keyImage.height, half, keyImage.drawOrder[half]);
  }
}

class Document {
 public:
  Document() : folder_(std::filesystem::temp_directory_path() / "tweenary-frame-bench") {
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_ / "frames");
    SetPremultiplyOnLoad(1);
    SetTextureFilter(kFilterBilinear);
    for (int l = 0; l < kLayers; ++l) {
      const int layerIndex = AddLayer();
      LayerRecord& layer = *layerTable[layerIndex];
      for (int i = 0; i < kKeyImagesPerLayer; ++i) {
        const std::string path =
            (folder_ / ("key" + std::to_string(l) + "_" + std::to_string(i) + ".png")).string();
        WriteTestPng(path, MakeKeyImage(l, i));
        auto keyImage = std::make_unique<KeyImageRecord>();
        std::snprintf(keyImage->path.data(), keyImage->path.size(), "%s", path.c_str());
        LoadKeyImage(*keyImage);
        AddGridPoints(*keyImage, i);
        layer.keyImages[layer.keyImageCount++] = std::move(keyImage);
      }
      layer.width = kWidth;
      layer.height = kHeight;
    }
  }

  ~Document() {
    ClearDocument();
    std::filesystem::remove_all(folder_);
  }

  std::string FrameFolder() const { return (folder_ / "frames").string(); }

 private:
  std::filesystem::path folder_;
};

Document& TheDocument() {
  static Document document;
  return document;
}

int FrameCount() {
  int count = 0;
  const float step = 1.0f / (kInBetweens + 1);
  for (float p = 0; static_cast<int>(p) < kKeyImagesPerLayer; p = p + step) {
    ++count;
  }
  return count;
}

// A "<name>: <n> kB" line of /proc/self/status, in MiB; 0 when it cannot be read.
double StatusMiB(const std::string& name) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind(name + ":", 0) == 0) {
      return std::stod(line.substr(name.size() + 1)) / 1024.0;
    }
  }
  return 0;
}

// Starts a new peak of the resident memory (the kernel's high-water mark) from what is
// resident now.
void ResetPeakResidentMemory() {
  std::ofstream("/proc/self/clear_refs") << "5";
}

double encodeSeconds = 0;  // mean per frame on one thread; set by BM_EncodeOneFrame, run first

// Every frame of the animation as the writer renders it, encoded once on this thread; the
// reported time is the mean encode time of one frame.
void BM_EncodeOneFrame(benchmark::State& state) {
  const std::string folder = TheDocument().FrameFolder();
  WriteFrames(folder.c_str(), "f", kInBetweens, 0);
  SetPremultiplyOnLoad(0);  // the files hold the values to encode as they are
  const std::string path = folder + "/encode.png";
  double total = 0;
  int frame = 0;
  for (auto _ : state) {
    char name[64];
    std::snprintf(name, sizeof name, "/f%04d.png", frame);
    const int image = LoadImageFile((folder + name).c_str());
    const auto start = std::chrono::steady_clock::now();
    SaveImageAsPng(image, path.c_str());
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    state.SetIterationTime(elapsed.count());
    total += elapsed.count();
    DeleteImage(image);
    frame = (frame + 1) % FrameCount();
  }
  SetPremultiplyOnLoad(1);
  encodeSeconds = total / static_cast<double>(state.iterations());
}

void BM_WriteFrames(benchmark::State& state) {
  const std::string folder = TheDocument().FrameFolder();
  const int encoderThreads = static_cast<int>(state.range(0));
  ResetPeakResidentMemory();
  state.counters["rss_before_MiB"] = StatusMiB("VmRSS");
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    WriteFrames(folder.c_str(), "f", kInBetweens, encoderThreads);
  }
  const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
  state.counters["peak_rss_MiB"] = StatusMiB("VmHWM");
  const double framesPerSecond =
      static_cast<double>(FrameCount()) * static_cast<double>(state.iterations()) / elapsed.count();
  state.counters["frames_per_second"] = framesPerSecond;
  if (encodeSeconds > 0) {
    const double cores = std::max(1u, std::thread::hardware_concurrency());
    state.counters["limit_fps"] = cores / encodeSeconds;
    state.counters["of_limit"] = framesPerSecond * encodeSeconds / cores;
  }
}

}  // namespace

BENCHMARK(BM_EncodeOneFrame)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(FrameCount());
BENCHMARK(BM_WriteFrames)
    ->ArgName("encoder_threads")
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);
BENCHMARK(BM_WriteFrames)
    ->ArgName("encoder_threads")
    ->Arg(4)
    ->Arg(8)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

BENCHMARK_MAIN();
