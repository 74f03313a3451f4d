// The user's whole job on one layer of 24 generated 1920 x 1080 key images (two illustrations
// alternating, each key image its own file) with 8 in-betweens, through the editor's own
// functions: taking the dropped files, automatic control points for all layers, and writing
// the frames. Prints each step's time for every run, then the medians and the ratio
// (taking + points) / frames. The export's used-rectangle scan of the same document is timed
// as well, outside the ratio. Memory: the process's peak resident memory right after the
// first taking, and the resident memory after every run's taking. Every run after the first
// takes the key images again after the last run's document was freed, as a long session does.
//
//   build/release/bench/whole_job_benchmark [runs]   (default 5 runs)
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "core/current_selection.h"
#include "core/records.h"
#include "core/store.h"
#include "editor/atlas_packing.h"
#include "editor/auto_points.h"
#include "editor/frame_writer.h"
#include "editor/generation_flags.h"
#include "editor/layer_commands.h"
#include "editor/settings.h"
#include "kit/kit.h"
#include "tests/core/support/test_png.h"

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr int kKeyImages = 24;
constexpr int kInBetweens = 8;

double SecondsOf(const std::function<void()>& step) {
  const auto start = std::chrono::steady_clock::now();
  step();
  const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
  return elapsed.count();
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// A straight-alpha colour, each channel 0..1.
struct Colour {
  float r, g, b, a;
};

// One shape of a figure: its signed distance (negative inside, in pixels) at a pixel centre,
// its fill (which may depend on the position) and a dark outline along its edge.
struct Shape {
  float left, top, right, bottom;  // the shape and its outline lie inside
  std::function<float(float, float)> distance;
  std::function<Colour(float, float)> fill;
};

float Clamp01(float v) {
  return std::min(1.0f, std::max(0.0f, v));
}

float SegmentDistance(float x, float y, float x0, float y0, float x1, float y1) {
  const float dx = x1 - x0;
  const float dy = y1 - y0;
  const float t = Clamp01(((x - x0) * dx + (y - y0) * dy) / (dx * dx + dy * dy));
  return std::hypot(x - x0 - t * dx, y - y0 - t * dy);
}

Shape Ellipse(float cx, float cy, float rx, float ry, std::function<Colour(float, float)> fill) {
  return {cx - rx - 8,
          cy - ry - 8,
          cx + rx + 8,
          cy + ry + 8,
          [=](float x, float y) {
            return (std::hypot((x - cx) / rx, (y - cy) / ry) - 1.0f) * std::min(rx, ry);
          },
          std::move(fill)};
}

Shape Limb(float x0, float y0, float x1, float y1, float radius, Colour colour) {
  return {std::min(x0, x1) - radius - 8,
          std::min(y0, y1) - radius - 8,
          std::max(x0, x1) + radius + 8,
          std::max(y0, y1) + radius + 8,
          [=](float x, float y) { return SegmentDistance(x, y, x0, y0, x1, y1) - radius; },
          [=](float, float) { return colour; }};
}

// A spike of hair: the triangle (x0, y0), (x1, y1), (x2, y2), corners given clockwise on
// screen; the distance is exact inside and close enough outside for a smooth edge.
Shape Spike(float x0, float y0, float x1, float y1, float x2, float y2, Colour colour) {
  const auto edge = [](float x, float y, float ax, float ay, float bx, float by) {
    const float nx = by - ay;
    const float ny = ax - bx;
    return ((x - ax) * nx + (y - ay) * ny) / std::hypot(nx, ny);
  };
  return {std::min({x0, x1, x2}) - 8,
          std::min({y0, y1, y2}) - 8,
          std::max({x0, x1, x2}) + 8,
          std::max({y0, y1, y2}) + 8,
          [=](float x, float y) {
            return std::max({edge(x, y, x0, y0, x1, y1), edge(x, y, x1, y1, x2, y2),
                             edge(x, y, x2, y2, x0, y0)});
          },
          [=](float, float) { return colour; }};
}

Colour Over(const Colour& top, float coverage, const Colour& below) {
  const float a = top.a * coverage;
  const float out = a + below.a * (1 - a);
  if (out <= 0) {
    return {0, 0, 0, 0};
  }
  const auto mix = [&](float t, float b) { return (t * a + b * below.a * (1 - a)) / out; };
  return {mix(top.r, below.r), mix(top.g, below.g), mix(top.b, below.b), out};
}

// An illustration-like key image: a figure of flat-coloured shapes with dark anti-aliased
// outlines, a shaded body and a soft shadow on a transparent background. Pose 1 moves the
// figure a little and raises an arm, as the next drawing of an animation would.
TestPng MakeIllustration(int pose) {
  const float cx = kWidth * 0.45f + 60.0f * pose;
  const float cy = kHeight * 0.55f - 20.0f * pose;
  const Colour skin{0.98f, 0.86f, 0.75f, 1};
  const Colour hair{0.25f, 0.16f, 0.12f, 1};
  const Colour dark{0.1f, 0.08f, 0.12f, 1};
  const Colour trousers{0.2f, 0.22f, 0.3f, 1};
  std::vector<Shape> shapes;
  shapes.push_back(Ellipse(cx, cy + 440, 300, 50, [](float, float) {
    return Colour{0.1f, 0.1f, 0.15f, 0.35f};
  }));
  shapes.push_back(Limb(cx - 90, cy + 150, cx - 120 - 30.0f * pose, cy + 420, 48, trousers));
  shapes.push_back(Limb(cx + 90, cy + 150, cx + 130, cy + 420, 48, trousers));
  shapes.push_back(Ellipse(cx, cy + 40, 200, 230, [cy](float, float y) {
    const float t = Clamp01((y - cy + 190) / 460);
    return Colour{0.35f - 0.15f * t, 0.55f - 0.2f * t, 0.85f - 0.25f * t, 1};
  }));
  shapes.push_back(Limb(cx - 190, cy - 60, cx - 300, cy + 170, 40, skin));
  shapes.push_back(pose == 0 ? Limb(cx + 190, cy - 60, cx + 310, cy + 160, 40, skin)
                             : Limb(cx + 190, cy - 60, cx + 330, cy - 300, 40, skin));
  shapes.push_back(Ellipse(cx, cy - 330, 170, 180, [skin](float, float) { return skin; }));
  for (int i = 0; i < 5; ++i) {
    const float x = cx - 180 + 90.0f * i;
    shapes.push_back(Spike(x, cy - 420, x + 120, cy - 560 + 25.0f * (i % 2), x + 150,
                           cy - 380 + 10.0f * pose, hair));
  }
  for (int side = -1; side <= 1; side += 2) {
    shapes.push_back(
        Ellipse(cx + 65.0f * side, cy - 330, 22, 34, [dark](float, float) { return dark; }));
    shapes.push_back(Ellipse(cx + 65.0f * side + 7, cy - 342, 7, 9, [](float, float) {
      return Colour{1, 1, 1, 1};
    }));
  }
  shapes.push_back(Limb(cx - 40, cy - 240 + 8.0f * pose, cx + 40, cy - 240, 6, dark));

  TestPng png;
  png.width = kWidth;
  png.height = kHeight;
  png.data.assign(static_cast<size_t>(kWidth) * kHeight * 4, 0);
  constexpr float kOutline = 5;
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      const float px = x + 0.5f;
      const float py = y + 0.5f;
      Colour pixel{0, 0, 0, 0};
      for (const Shape& shape : shapes) {
        if (px < shape.left || px > shape.right || py < shape.top || py > shape.bottom) {
          continue;
        }
        const float d = shape.distance(px, py);
        pixel = Over(shape.fill(px, py), Clamp01(0.5f - d), pixel);
        pixel = Over(dark, Clamp01(0.5f - (std::abs(d + kOutline / 2) - kOutline / 2)), pixel);
      }
      uint8_t* p = &png.data[(static_cast<size_t>(y) * kWidth + x) * 4];
      p[0] = static_cast<uint8_t>(std::lround(pixel.r * 255));
      p[1] = static_cast<uint8_t>(std::lround(pixel.g * 255));
      p[2] = static_cast<uint8_t>(std::lround(pixel.b * 255));
      p[3] = static_cast<uint8_t>(std::lround(pixel.a * 255));
    }
  }
  return png;
}

double LoadAverage() {
  double load = 0;
  return getloadavg(&load, 1) == 1 ? load : -1;
}

long PeakMegabytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss / 1024;
}

// The process's resident memory now, from /proc; -1 where it cannot be read.
long ResidentMegabytes() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmRSS:", 0) == 0) {
      return std::atol(line.c_str() + 6) / 1024;
    }
  }
  return -1;
}

// Writes the two illustrations once and copies them to the key images' own files.
std::vector<std::string> WriteKeyImageFiles(const std::filesystem::path& folder) {
  const std::filesystem::path illustrations[2] = {folder / "a.png", folder / "b.png"};
  for (int pose = 0; pose < 2; ++pose) {
    WriteTestPng(illustrations[pose].string(), MakeIllustration(pose));
  }
  std::vector<std::string> paths;
  for (int i = 0; i < kKeyImages; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "key%02d.png", i);
    std::filesystem::copy_file(illustrations[i % 2], folder / name);
    paths.push_back((folder / name).string());
  }
  return paths;
}

void StartWithOneEmptyLayer() {
  ClearDocument();
  if (!layerTable[0]) {
    AddLayer();
  }
  currentLayer = 0;
  currentKeyImage = 0;
}

void GenerateAllPoints() {
  generationDone = 0;
  generationCancelled = 0;
  generationScope = ScopeAllLayers;
  onlyImagesWithoutPoints = 0;
  AutoPointsThread();
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / "tweenary-whole-job-bench";
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder / "frames");
  const std::vector<std::string> paths = WriteKeyImageFiles(folder);
  const std::string frames = (folder / "frames").string();
  // As the editor has it once its preview thread runs.
  SetPremultiplyOnLoad(1);
  SetBlendMode(kBlendPremultipliedAlpha, 255);
  SetTextureFilter(kFilterBilinear);
  inBetweenCount = kInBetweens;
  std::snprintf(outputName, sizeof outputName, "f");

  std::vector<double> taking, points, writing, scan;
  std::printf("hardware threads: %u, load average at start: %.2f\n",
              std::thread::hardware_concurrency(), LoadAverage());
  std::printf("%-5s %10s %10s %10s %10s %8s %10s\n", "run", "taking_s", "points_s", "frames_s",
              "scan_s", "ratio", "taken_MB");
  long peakAfterFirstTaking = 0;
  for (int run = 0; run < runs; ++run) {
    StartWithOneEmptyLayer();
    taking.push_back(SecondsOf([&] { TakeDroppedKeyImages(paths); }));
    const long residentAfterTaking = ResidentMegabytes();
    if (run == 0) {
      peakAfterFirstTaking = PeakMegabytes();
    }
    points.push_back(SecondsOf(GenerateAllPoints));
    writing.push_back(SecondsOf([&] { WriteInBetweenFrames(frames.c_str()); }));
    scan.push_back(SecondsOf(MeasureAllUsedRects));
    if (run == 0) {
      const auto frameFiles = std::distance(std::filesystem::directory_iterator(frames),
                                            std::filesystem::directory_iterator());
      std::printf("(%ld frames written; peak memory so far %ld MB)\n",
                  static_cast<long>(frameFiles), PeakMegabytes());
    }
    std::printf("%-5d %10.3f %10.3f %10.3f %10.3f %8.3f %10ld\n", run + 1, taking.back(),
                points.back(), writing.back(), scan.back(),
                (taking.back() + points.back()) / writing.back(), residentAfterTaking);
  }
  const double medianTaking = Median(taking);
  const double medianPoints = Median(points);
  const double medianFrames = Median(writing);
  std::printf("%-5s %10.3f %10.3f %10.3f %10.3f %8.3f\n", "med", medianTaking, medianPoints,
              medianFrames, Median(scan), (medianTaking + medianPoints) / medianFrames);
  std::printf("peak resident after the first taking: %ld MB\n", peakAfterFirstTaking);
  std::printf("load average at end: %.2f\n", LoadAverage());
  ClearDocument();
  std::filesystem::remove_all(folder);
  return 0;
}
