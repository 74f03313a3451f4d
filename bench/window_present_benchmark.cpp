// What PresentScreen costs a frame besides its pacing: resolving the back buffer (averaging the
// 2 x 2 supersampled one of the editor's preview), the copy into the window's texture and the
// copy (stretched when the window was resized) to the screen. The refresh rate is set so high
// that pacing never sleeps. And a frame at 60 frames per second, pacing included: about 16.7 ms
// however fast presenting is.
//
// Under xvfb-run it presents to an X server; without a display, to SDL's offscreen driver.
#include <SDL2/SDL.h>
#include <benchmark/benchmark.h>

#include "kit/kit.h"

namespace {

constexpr int kNoPacing = 1000000;

// args: back buffer width, height, anti-aliasing samples, window width, height.
void BM_PresentScreen(benchmark::State& state) {
  const int width = static_cast<int>(state.range(0));
  const int height = static_cast<int>(state.range(1));
  SetScreenMode(width, height, 32, kNoPacing);
  SetSceneAntiAliasing(static_cast<int>(state.range(2)), 2);
  ChangeWindowMode(1);
  SetWindowResizable(1, 1);
  if (InitializeKit() != 0) {
    state.SkipWithError("the kit window cannot start");
    return;
  }
  SDL_SetWindowSize(static_cast<SDL_Window*>(GetKitWindowHandle()),
                    static_cast<int>(state.range(3)), static_cast<int>(state.range(4)));
  SetDrawTarget(kBackBuffer);
  SetClearColor(255, 255, 255);
  ClearDrawTarget();
  DrawRect(width / 4, height / 4, width / 2, height / 2, MakeColorCode(200, 40, 40), 1);
  for (auto _ : state) {
    ProcessKitMessages();
    PresentScreen();
  }
  ShutdownKit();
}

// A small frame presented at 60 frames per second.
void BM_PacedFrame(benchmark::State& state) {
  SetScreenMode(160, 120, 32, 60);
  SetSceneAntiAliasing(0, 0);
  ChangeWindowMode(1);
  if (InitializeKit() != 0) {
    state.SkipWithError("the kit window cannot start");
    return;
  }
  SetDrawTarget(kBackBuffer);
  ClearDrawTarget();
  for (auto _ : state) {
    ProcessKitMessages();
    PresentScreen();
  }
  ShutdownKit();
}

BENCHMARK(BM_PresentScreen)
    ->ArgNames({"w", "h", "aa", "winW", "winH"})
    ->Args({800, 800, 4, 800, 800})
    ->Args({800, 800, 4, 1000, 1000})
    ->Args({1280, 720, 0, 1280, 720})
    ->Args({1280, 720, 0, 1920, 1080})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PacedFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
