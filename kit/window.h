// The kit window's state, shared by the window's files (window.cpp, window_settings.cpp,
// keyboard.cpp). Not part of the public API.
//
// One instance lives for the whole process. The settings are made before InitializeKit; the
// SDL objects exist from InitializeKit to ShutdownKit (the window objects only until the user
// closes the window). Everything here belongs to the thread that called InitializeKit, except
// the two atomics, which any thread may touch.
#ifndef KIT_WINDOW_H_INCLUDED
#define KIT_WINDOW_H_INCLUDED

#include <SDL2/SDL.h>

#include <atomic>
#include <chrono>
#include <string>
#include <vector>

#include "kit/game_pads.h"
#include "kit/keyboard.h"

namespace kit {

// What the Set... functions record for the next InitializeKit. The defaults are the kit's
// own: full screen, a fixed window, a close button that closes it.
struct WindowSettings {
  std::string title;
  int iconId = 0;
  bool windowed = false;
  bool resizable = false;
  bool stretch = false;
  bool userCloseEnabled = true;
  bool cursorVisible = true;
  // Recorded only: the kit never stops while inactive, never writes a log file, draws from
  // any thread and refuses no second window.
  bool runWhileInactive = false;
  bool logEnabled = true;
  bool multiThreadedDevice = false;
  bool allowSecondInstance = false;
};

struct KitWindow {
  WindowSettings settings;

  // The kit runs from a successful InitializeKit to ShutdownKit.
  std::atomic<bool> running{false};
  // Set by RequestRaiseKitWindow on any thread, carried out by ProcessKitMessages.
  std::atomic<bool> raiseRequested{false};

  // Null once the user has closed the window (the kit still runs until ShutdownKit).
  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
  // The streaming texture each PresentScreen fills: of the back buffer's size, or of the
  // window's when the frame is stretched.
  SDL_Texture* texture = nullptr;
  // The resolved back buffer while it is stretched; kept to spare an allocation per frame.
  std::vector<uint8_t> frame;

  // The earliest time the next PresentScreen may return.
  std::chrono::steady_clock::time_point nextFrame;

  // Open from the pass that reports them added until they go or the kit shuts down.
  GamePads pads;
  InputSnapshot input;
};

KitWindow& TheKitWindow();

}  // namespace kit

#endif  // KIT_WINDOW_H_INCLUDED
