// The viewer's switch guard against input the kit reads: a file step blocks every key until
// no key, pad button or mouse button is held any more. A virtual pad under SDL's offscreen
// video driver stands in for a real one.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "kit/kit.h"
#include "viewer/viewer_keys.h"

namespace {

void PushKeyPress(SDL_Scancode scancode) {
  SDL_Event event{};
  event.type = SDL_KEYDOWN;
  event.key.keysym.scancode = scancode;
  ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
}

// One frame of the viewer's loop as far as the keys go.
ViewerKeyRequest Frame(ViewerControls& controls) {
  EXPECT_EQ(ProcessKitMessages(), 0);
  return HandleViewerKeys(controls, IsAnyInputDown(kInputKeyboard | kInputPad | kInputMouse) != 0,
                          [](int code) { return IsKeyDown(code) != 0; });
}

TEST(SwitchGuard, AHeldPadButtonKeepsTheGuardUntilItIsReleased) {
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  SetScreenMode(64, 48, 32, 60);
  ChangeWindowMode(1);
  ASSERT_EQ(InitializeKit(), 0);
  const int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 0, 2, 0);
  ASSERT_GE(index, 0) << SDL_GetError();
  SDL_Joystick* pad = SDL_JoystickOpen(index);
  ASSERT_NE(pad, nullptr) << SDL_GetError();

  ViewerControls controls;
  PushKeyPress(SDL_SCANCODE_RIGHT);
  EXPECT_TRUE(Frame(controls).stepNext);
  ASSERT_TRUE(controls.switchGuard);

  // Right is up again, but a pad button is held: the guard stays, and Escape is ignored.
  SDL_JoystickSetVirtualButton(pad, 1, SDL_PRESSED);
  for (int frame = 0; frame < 3; ++frame) {
    Frame(controls);
    EXPECT_TRUE(controls.switchGuard) << frame;
  }
  PushKeyPress(SDL_SCANCODE_ESCAPE);
  EXPECT_FALSE(Frame(controls).quit);
  EXPECT_TRUE(controls.switchGuard);

  SDL_JoystickSetVirtualButton(pad, 1, SDL_RELEASED);
  EXPECT_FALSE(Frame(controls).quit);
  EXPECT_FALSE(controls.switchGuard);
  PushKeyPress(SDL_SCANCODE_ESCAPE);
  EXPECT_TRUE(Frame(controls).quit);

  SDL_JoystickClose(pad);
  ShutdownKit();
}

}  // namespace
