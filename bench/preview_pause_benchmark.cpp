// How long the main thread waits in the pause handshake: PausePreview then ResumePreview
// without a preview thread (nothing to wait for), and with a stand-in preview thread that
// draws a frame every 16 ms and parks between two frames. The handshake polls in 30 ms steps,
// so a round trip with a preview takes one or two of them.
//
//   build/bench/preview_pause_benchmark
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "editor/preview_pause.h"

namespace {

void BM_PauseAndResumeWithoutAPreview(benchmark::State& state) {
  for (auto _ : state) {
    PausePreview();
    ResumePreview();
  }
}

void BM_PauseAndResumeWithAPreview(benchmark::State& state) {
  std::atomic<bool> stop{false};
  previewThreadEnded = 0;
  std::thread preview([&stop] {
    while (!stop) {
      while (previewPauseRequest == 1) {
        previewPauseAck = 1;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
      previewPauseAck = 0;
      std::this_thread::sleep_for(std::chrono::milliseconds(16));
    }
    previewThreadEnded = 1;
  });
  for (auto _ : state) {
    PausePreview();
    ResumePreview();
  }
  stop = true;
  preview.join();
}

BENCHMARK(BM_PauseAndResumeWithoutAPreview);
BENCHMARK(BM_PauseAndResumeWithAPreview)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
