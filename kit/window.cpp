// The kit window through SDL2: start-up and shut-down, message processing and presenting the
// back buffer with the kit's own frame pacing.
#include "kit/window.h"

#include <thread>

#include "kit/back_buffer.h"
#include "kit/frame_pacing.h"
#include "kit/kit.h"
#include "kit/window_icon.h"
#include "kit/window_stretch.h"

namespace kit {

KitWindow& TheKitWindow() {
  static KitWindow window;
  return window;
}

namespace {

// Starts SDL's video. Without a display (no X server or Wayland compositor) SDL's "offscreen"
// driver still creates windows, renders and presents, only nobody sees them, so the programs
// and their tests run the same everywhere.
bool StartVideo() {
  // Without this, SIGINT and SIGTERM become a quit event and the process lives on.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  // Closing the window is the close button's business alone (see ProcessKitMessages).
  SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
  // The frame is drawn on the CPU already, so presenting it is one copy into the window (the
  // kit stretches it itself when the window was resized, see window_stretch.h). SDL's software
  // renderer does that without a GL driver, which on machines without a GPU (and under Xvfb)
  // is a JIT compiler with a thread per core that competes with the kit's drawing and keeps
  // memory past shut-down. There is no vsync then; PresentScreen paces the frames itself. The
  // environment variables of these names still choose otherwise.
  SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  if (SDL_Init(SDL_INIT_VIDEO) == 0) {
    return true;
  }
  // SDL 2.26 falls back to the offscreen driver by itself; newer builds (sdl2-compat) use it
  // only on request. A driver forced through the environment wins over this hint.
  SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
  return SDL_Init(SDL_INIT_VIDEO) == 0;
}

void SetIcon(SDL_Window* window, int iconId) {
  std::vector<uint8_t> pixels = KitIconPixels(iconId);
  if (pixels.empty()) {
    return;
  }
  SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom(pixels.data(), kIconSize, kIconSize, 32,
                                                         kIconSize * 4, SDL_PIXELFORMAT_RGBA32);
  if (icon != nullptr) {
    SDL_SetWindowIcon(window, icon);
    SDL_FreeSurface(icon);
  }
}

// Frees the window, its renderer and texture; what is already null is skipped.
void DestroyWindow(KitWindow& state) {
  if (state.texture != nullptr) {
    SDL_DestroyTexture(state.texture);
    state.texture = nullptr;
  }
  if (state.renderer != nullptr) {
    SDL_DestroyRenderer(state.renderer);
    state.renderer = nullptr;
  }
  if (state.window != nullptr) {
    SDL_DestroyWindow(state.window);
    state.window = nullptr;
  }
}

bool OpenWindow(KitWindow& state, int width, int height) {
  const WindowSettings& settings = state.settings;
  Uint32 flags = SDL_WINDOW_SHOWN;
  if (!settings.windowed) {
    flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  }
  if (settings.resizable) {
    flags |= SDL_WINDOW_RESIZABLE;
  }
  state.window = SDL_CreateWindow(settings.title.c_str(), SDL_WINDOWPOS_UNDEFINED,
                                  SDL_WINDOWPOS_UNDEFINED, width, height, flags);
  if (state.window == nullptr) {
    return false;
  }
  SetIcon(state.window, settings.iconId);
  state.renderer = SDL_CreateRenderer(state.window, -1, 0);
  if (state.renderer == nullptr) {
    return false;
  }
  // Black until the first frame is presented.
  SDL_SetRenderDrawColor(state.renderer, 0, 0, 0, 255);
  SDL_RenderClear(state.renderer);
  SDL_RenderPresent(state.renderer);
  return true;
}

// The streaming texture each frame is written into, of width x height pixels: re-created when
// the size changes.
SDL_Texture* TextureOfSize(KitWindow& state, int width, int height) {
  if (state.texture != nullptr) {
    int currentWidth = 0;
    int currentHeight = 0;
    SDL_QueryTexture(state.texture, nullptr, nullptr, &currentWidth, &currentHeight);
    if (currentWidth == width && currentHeight == height) {
      return state.texture;
    }
    SDL_DestroyTexture(state.texture);
  }
  state.texture = SDL_CreateTexture(state.renderer, SDL_PIXELFORMAT_RGBA32,
                                    SDL_TEXTUREACCESS_STREAMING, width, height);
  if (state.texture != nullptr) {
    // The back buffer's alpha is the drawing's business (the clear colour has alpha 0); the
    // screen shows its colours as they are.
    SDL_SetTextureBlendMode(state.texture, SDL_BLENDMODE_NONE);
  }
  return state.texture;
}

// Shows the back buffer: at its own size in the window's top-left corner, or stretched over
// the whole window when the settings ask for it.
void ShowFrame(KitWindow& state) {
  int width = 0;
  int height = 0;
  int windowWidth = 0;
  int windowHeight = 0;
  if (!GetBackBufferSize(&width, &height) ||
      SDL_GetRendererOutputSize(state.renderer, &windowWidth, &windowHeight) != 0 ||
      windowWidth < 1 || windowHeight < 1) {
    return;
  }
  const bool stretching =
      state.settings.stretch && (windowWidth != width || windowHeight != height);
  const int shownWidth = stretching ? windowWidth : width;
  const int shownHeight = stretching ? windowHeight : height;
  SDL_Texture* texture = TextureOfSize(state, shownWidth, shownHeight);
  void* pixels = nullptr;
  int pitch = 0;
  if (texture == nullptr || SDL_LockTexture(texture, nullptr, &pixels, &pitch) != 0) {
    return;
  }
  if (stretching) {
    state.frame.resize(static_cast<size_t>(width) * height * 4);
    ResolveBackBuffer(state.frame.data(), width * 4);
    StretchBilinear(state.frame.data(), width, height, static_cast<uint8_t*>(pixels), pitch,
                    shownWidth, shownHeight);
  } else {
    ResolveBackBuffer(static_cast<uint8_t*>(pixels), pitch);
  }
  SDL_UnlockTexture(texture);
  const SDL_Rect shown{0, 0, shownWidth, shownHeight};
  if (shownWidth < windowWidth || shownHeight < windowHeight) {
    SDL_RenderClear(state.renderer);
  }
  SDL_RenderCopy(state.renderer, texture, nullptr, &shown);
  SDL_RenderPresent(state.renderer);
}

// Sleeps until the frame's deadline and keeps the next one.
void WaitForNextFrame(KitWindow& state, int refreshRate) {
  const FramePace pace = PaceFrame(Clock::now(), state.nextFrame, refreshRate);
  std::this_thread::sleep_until(pace.wakeAt);
  state.nextFrame = pace.next;
}

}  // namespace
}  // namespace kit

using kit::KitWindow;
using kit::TheKitWindow;

int InitializeKit() {
  KitWindow& state = TheKitWindow();
  if (state.running) {
    return -1;
  }
  if (!kit::StartVideo()) {
    SDL_Quit();
    return -1;
  }
  kit::StartGamePads();
  const ScreenSettings screen = GetScreenSettings();
  if (!kit::OpenWindow(state, screen.width, screen.height) ||
      !CreateBackBuffer(screen.width, screen.height)) {
    kit::DestroyWindow(state);
    SDL_Quit();
    return -1;
  }
  SDL_ShowCursor(state.settings.cursorVisible ? SDL_ENABLE : SDL_DISABLE);
  // Keys are read as held or not; an input method (a Japanese one, say) would otherwise take
  // the key presses for composing text.
  SDL_StopTextInput();
  state.input.Begin();
  state.nextFrame = kit::Clock::now();
  state.raiseRequested = false;
  state.running = true;
  return 0;
}

int ShutdownKit() {
  ResetKitDrawing();
  KitWindow& state = TheKitWindow();
  if (!state.running) {
    return 0;
  }
  state.running = false;
  state.pads.CloseAll();
  kit::DestroyWindow(state);
  SDL_Quit();
  state.frame = {};
  state.input.Begin();
  return 0;
}

int ProcessKitMessages() {
  KitWindow& state = TheKitWindow();
  if (!state.running || state.window == nullptr) {
    return -1;
  }
  if (state.raiseRequested.exchange(false)) {
    SDL_RaiseWindow(state.window);
  }
  state.input.Begin();
  bool closing = false;
  SDL_Event event;
  while (SDL_PollEvent(&event) != 0) {
    state.input.Note(event);
    state.pads.Note(event);
    if (event.type == SDL_QUIT) {
      closing = true;
    } else if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_CLOSE &&
               state.settings.userCloseEnabled) {
      closing = true;
    }
  }
  if (closing) {
    kit::DestroyWindow(state);
    state.input.Begin();
    return -1;
  }
  state.input.AddHeldState(state.pads);
  return 0;
}

int PresentScreen() {
  KitWindow& state = TheKitWindow();
  if (!state.running) {
    return -1;
  }
  if (state.window != nullptr) {
    kit::ShowFrame(state);
  }
  kit::WaitForNextFrame(state, GetScreenSettings().refreshRate);
  return 0;
}

KitWindowHandle GetKitWindowHandle() {
  KitWindow& state = TheKitWindow();
  return state.running ? state.window : nullptr;
}

void RequestRaiseKitWindow() {
  KitWindow& state = TheKitWindow();
  if (state.running) {
    state.raiseRequested = true;
  }
}

// GCC says so with __SANITIZE_ADDRESS__, clang through __has_feature.
#if defined(__SANITIZE_ADDRESS__)
#define KIT_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KIT_ADDRESS_SANITIZER 1
#endif
#endif

#if defined(KIT_ADDRESS_SANITIZER)
// SDL's D-Bus connection for input methods under X11 keeps allocations until the process ends.
// It is not a leak of ours, and without this every sanitizer run that opens a kit window would
// fail on it.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libdbus\n";
}
#endif
