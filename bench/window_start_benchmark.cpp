// What starting and shutting down the kit window costs: SDL's video, the joystick subsystem
// that reads game pads (with no pad attached, and on machines without /dev/input), the window,
// its renderer and the back buffer, and one pass over the window's messages.
//
// Under xvfb-run it opens an X window; without a display, one of SDL's offscreen driver.
#include <benchmark/benchmark.h>

#include "kit/kit.h"

namespace {

void BM_StartAndShutDown(benchmark::State& state) {
  SetScreenMode(1280, 720, 32, 60);
  ChangeWindowMode(1);
  SetWindowResizable(1, 1);
  for (auto _ : state) {
    if (InitializeKit() != 0) {
      state.SkipWithError("the kit window cannot start");
      return;
    }
    ProcessKitMessages();
    ShutdownKit();
  }
}

BENCHMARK(BM_StartAndShutDown)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
