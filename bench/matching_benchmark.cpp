// The control-point work of one key image, as a generation run does it: feature points of
// both images, then both matching calls. The fast matcher against the literal single-thread
// version kept with the tests, on an 800 x 600 and a 1920 x 1080 pair, with their ratio.
//
//   build/bench/matching_benchmark

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <map>
#include <string>
#include <thread>

#include "core/control_point_matching.h"
#include "core/feature_detection.h"
#include "tests/core/support/literal_matching.h"
#include "tests/core/support/test_scenes.h"

namespace {

struct Pair {
  RgbaRows first;
  RgbaRows second;
};

const Pair& PairOfSize(int32_t width, int32_t height) {
  static std::map<int32_t, Pair> pairs;
  auto found = pairs.find(width);
  if (found == pairs.end()) {
    SceneOptions options{.width = width, .height = height, .seed = 17, .shapes = width / 8};
    Pair pair;
    pair.first = MakeScene(options);
    options.shiftX = width / 100;
    options.shiftY = -height / 120;
    pair.second = MakeScene(options);
    found = pairs.emplace(width, std::move(pair)).first;
  }
  return found->second;
}

struct KeyImagePoints {
  PointSlots points[2];
  MatchResults matches[2]{};
};

// Detection of both images, then the next image's points located in this one and this
// image's points located in the next one.
template <typename Detect, typename Match>
void ProcessKeyImage(const Pair& pair, KeyImagePoints& out, Detect detect, Match match) {
  std::atomic<int32_t> stop{0};
  std::atomic<int32_t> cancelled{0};
  const int32_t w = pair.first.width;
  const int32_t h = pair.first.height;
  const int32_t c1 = detect(pair.first, w, h, out.points[0]);
  const int32_t c2 = detect(pair.second, w, h, out.points[1]);
  match(out.matches[0], out.points[1], c2, pair.first, pair.second, w, h, stop, cancelled);
  match(out.matches[1], out.points[0], c1, pair.second, pair.first, w, h, stop, cancelled);
}

void Fast(const Pair& pair, KeyImagePoints& out) {
  ProcessKeyImage(pair, out, DetectFeaturePoints, MatchFeaturePoints);
}

void Literal(const Pair& pair, KeyImagePoints& out) {
  ProcessKeyImage(pair, out, literal::DetectFeaturePoints, literal::MatchFeaturePoints);
}

bool SameRecords(const KeyImagePoints& a, const KeyImagePoints& b) {
  for (int half = 0; half < 2; ++half) {
    for (int s = 0; s < kMaxPoints; ++s) {
      const auto& p = a.points[half][s];
      const auto& q = b.points[half][s];
      if ((p == nullptr) != (q == nullptr) || (p && !(*p == *q)) ||
          !(a.matches[half][s] == b.matches[half][s])) {
        return false;
      }
    }
  }
  return true;
}

void BM_KeyImage(benchmark::State& state, bool literal) {
  const Pair& pair =
      PairOfSize(static_cast<int32_t>(state.range(0)), static_cast<int32_t>(state.range(1)));
  for (auto _ : state) {
    KeyImagePoints out;
    (literal ? Literal : Fast)(pair, out);
    benchmark::DoNotOptimize(out.matches[0][0].x);
  }
}

// Keeps the real time of every run so that the ratios can be printed at the end.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      seconds_[run.benchmark_name()] = run.GetAdjustedRealTime() / 1e3;
    }
  }
  // The time of the run whose name holds both parts, or 0.
  double Seconds(const std::string& kind, const std::string& size) const {
    for (const auto& [name, seconds] : seconds_) {
      if (name.find(kind) != std::string::npos && name.find(size) != std::string::npos) {
        return seconds;
      }
    }
    return 0;
  }

 private:
  std::map<std::string, double> seconds_;
};

}  // namespace

BENCHMARK_CAPTURE(BM_KeyImage, literal, true)
    ->Args({800, 600})
    ->Args({1920, 1080})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);
BENCHMARK_CAPTURE(BM_KeyImage, fast, false)
    ->Args({800, 600})
    ->Args({1920, 1080})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(2);

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  std::printf("hardware threads: %u\n", std::thread::hardware_concurrency());
  for (const auto& [w, h] : {std::pair{800, 600}, std::pair{1920, 1080}}) {
    KeyImagePoints fast;
    KeyImagePoints literal;
    Fast(PairOfSize(w, h), fast);
    Literal(PairOfSize(w, h), literal);
    std::printf("%d x %d: %d + %d feature points, records %s\n", w, h,
                static_cast<int>(std::count_if(fast.points[0].begin(), fast.points[0].end(),
                                               [](const auto& p) { return p != nullptr; })),
                static_cast<int>(std::count_if(fast.points[1].begin(), fast.points[1].end(),
                                               [](const auto& p) { return p != nullptr; })),
                SameRecords(fast, literal) ? "identical" : "DIFFERENT");
  }
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  for (const auto& [w, h] : {std::pair{800, 600}, std::pair{1920, 1080}}) {
    char size[32];
    std::snprintf(size, sizeof size, "/%d/%d/", w, h);
    const double literal = reporter.Seconds("/literal/", size);
    const double fast = reporter.Seconds("/fast/", size);
    if (literal > 0 && fast > 0) {
      std::printf("%d x %d per key image: literal %.1f ms, fast %.1f ms, %.1fx\n", w, h,
                  literal * 1e3, fast * 1e3, literal / fast);
    }
  }
  benchmark::Shutdown();
}
