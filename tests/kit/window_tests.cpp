// The kit window without a display: SDL's offscreen driver. Events that a user would cause are
// pushed into SDL's queue directly.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>

#include "kit/keyboard.h"
#include "kit/kit.h"

namespace {

class KitWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    SetScreenMode(64, 48, 32, 60);
    ChangeWindowMode(1);
    SetUserCloseEnabled(1);
    SetWindowResizable(0, 0);
    SetSceneAntiAliasing(0, 0);
  }
  void TearDown() override { ShutdownKit(); }

  static void Push(SDL_Event event) { ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError(); }

  static SDL_Event CloseButton() {
    SDL_Event event{};
    event.type = SDL_WINDOWEVENT;
    event.window.event = SDL_WINDOWEVENT_CLOSE;
    event.window.windowID = SDL_GetWindowID(static_cast<SDL_Window*>(GetKitWindowHandle()));
    return event;
  }
};

TEST_F(KitWindowTest, StartsDrawsPresentsAndStartsAgain) {
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    ASSERT_EQ(InitializeKit(), 0) << SDL_GetError();
    EXPECT_NE(GetKitWindowHandle(), nullptr);
    ASSERT_EQ(SetDrawTarget(kBackBuffer), 0);
    EXPECT_EQ(DrawRect(0, 0, 32, 24, MakeColorCode(255, 0, 0), 1), 0);
    for (int frame = 0; frame < 3; ++frame) {
      EXPECT_EQ(ProcessKitMessages(), 0);
      EXPECT_EQ(PresentScreen(), 0);
    }
    EXPECT_EQ(ShutdownKit(), 0);
    EXPECT_EQ(GetKitWindowHandle(), nullptr);
    EXPECT_EQ(ProcessKitMessages(), -1);
    EXPECT_EQ(PresentScreen(), -1);
  }
}

TEST_F(KitWindowTest, StartsSupersampledAndResizableToo) {
  SetSceneAntiAliasing(4, 2);
  SetWindowResizable(1, 1);
  SetKitWindowIcon(104);
  SetKitWindowTitle("Tweenary");
  ASSERT_EQ(InitializeKit(), 0) << SDL_GetError();
  int width = 0;
  int height = 0;
  EXPECT_EQ(GetImageSize(kBackBuffer, &width, &height), 0);
  EXPECT_EQ(width, 64);
  EXPECT_EQ(height, 48);
  EXPECT_EQ(ProcessKitMessages(), 0);
  EXPECT_EQ(PresentScreen(), 0);
}

TEST_F(KitWindowTest, SecondStartWhileRunningFails) {
  ASSERT_EQ(InitializeKit(), 0);
  EXPECT_LT(InitializeKit(), 0);
  EXPECT_EQ(ProcessKitMessages(), 0);
}

// The close button ends the window only while closing is enabled; a quit request always does.
TEST_F(KitWindowTest, CloseButtonAndQuit) {
  struct Case {
    int closeEnabled;
    bool quit;  // an SDL_QUIT event instead of the close button
    int expected;
  };
  const Case cases[] = {{0, false, 0}, {1, false, -1}, {0, true, -1}, {1, true, -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "closeEnabled " << c.closeEnabled << " quit " << c.quit);
    SetUserCloseEnabled(c.closeEnabled);
    ASSERT_EQ(InitializeKit(), 0);
    SDL_Event event = CloseButton();
    if (c.quit) {
      event.type = SDL_QUIT;
    }
    Push(event);
    EXPECT_EQ(ProcessKitMessages(), c.expected);
    if (c.expected == -1) {
      // Gone for good: the loop's owner shuts the kit down.
      EXPECT_EQ(GetKitWindowHandle(), nullptr);
      EXPECT_EQ(ProcessKitMessages(), -1);
      EXPECT_EQ(PresentScreen(), 0);
    } else {
      EXPECT_NE(GetKitWindowHandle(), nullptr);
      EXPECT_EQ(ProcessKitMessages(), 0);
    }
    ShutdownKit();
  }
}

TEST(KitKeyCodes, MapsScancodesToPcScanCodes) {
  const std::pair<SDL_Scancode, int> cases[] = {
      {SDL_SCANCODE_ESCAPE, 1},    {SDL_SCANCODE_1, 2},           {SDL_SCANCODE_2, 3},
      {SDL_SCANCODE_3, 4},         {SDL_SCANCODE_B, 0x30},        {SDL_SCANCODE_N, 0x31},
      {SDL_SCANCODE_Z, 0x2C},      {SDL_SCANCODE_C, 0x2E},        {SDL_SCANCODE_UP, 200},
      {SDL_SCANCODE_DOWN, 208},    {SDL_SCANCODE_LEFT, 203},      {SDL_SCANCODE_RIGHT, 205},
      {SDL_SCANCODE_LSHIFT, 0x2A}, {SDL_SCANCODE_KP_ENTER, 0x9C}, {SDL_SCANCODE_UNKNOWN, 0},
      {SDL_SCANCODE_AUDIONEXT, 0}, {SDL_NUM_SCANCODES, 0}};
  for (const auto& [scancode, code] : cases) {
    EXPECT_EQ(kit::PcKeyCode(scancode), code) << SDL_GetScancodeName(scancode);
  }
}

// A press and release between two passes still shows as held for one pass; a mouse button
// counts only for the mouse kind.
TEST_F(KitWindowTest, PressesBetweenFramesAreSeenOnce) {
  ASSERT_EQ(InitializeKit(), 0);
  SDL_Event key{};
  key.type = SDL_KEYDOWN;
  key.key.keysym.scancode = SDL_SCANCODE_RIGHT;
  Push(key);
  ASSERT_EQ(ProcessKitMessages(), 0);
  EXPECT_EQ(IsKeyDown(kKeyRight), 1);
  EXPECT_EQ(IsKeyDown(kKeyLeft), 0);
  EXPECT_NE(IsAnyInputDown(kInputKeyboard), 0);
  EXPECT_EQ(IsAnyInputDown(kInputMouse | kInputPad), 0);
  unsigned char keys[kKeyCount];
  ASSERT_EQ(GetKeyboardSnapshot(keys), 0);
  for (int code = 0; code < kKeyCount; ++code) {
    EXPECT_EQ(keys[code], code == kKeyRight ? 1 : 0) << code;
  }

  SDL_Event button{};
  button.type = SDL_MOUSEBUTTONDOWN;
  button.button.button = SDL_BUTTON_LEFT;
  Push(button);
  ASSERT_EQ(ProcessKitMessages(), 0);
  EXPECT_EQ(IsKeyDown(kKeyRight), 0);
  EXPECT_EQ(IsAnyInputDown(kInputKeyboard), 0);
  EXPECT_NE(IsAnyInputDown(kInputMouse), 0);

  ASSERT_EQ(ProcessKitMessages(), 0);
  EXPECT_EQ(IsAnyInputDown(kInputKeyboard | kInputPad | kInputMouse), 0);
}

// SDL's virtual pad stands in for a real one: the kit opens it once it is attached, counts its
// buttons for the pad kind of input alone, and closes it once it is detached.
TEST_F(KitWindowTest, PadButtonsCountWhileHeldAndPadsCloseAsTheyGo) {
  ASSERT_EQ(InitializeKit(), 0);
  const int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 0, 4, 0);
  ASSERT_GE(index, 0) << SDL_GetError();
  const SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(index);
  ASSERT_EQ(ProcessKitMessages(), 0);
  SDL_Joystick* pad = SDL_JoystickFromInstanceID(id);  // found only while someone holds it open
  ASSERT_NE(pad, nullptr);
  EXPECT_EQ(IsAnyInputDown(kInputPad), 0);

  ASSERT_EQ(SDL_JoystickSetVirtualButton(pad, 3, SDL_PRESSED), 0);
  for (int frame = 0; frame < 3; ++frame) {
    ASSERT_EQ(ProcessKitMessages(), 0);
    EXPECT_NE(IsAnyInputDown(kInputPad), 0) << frame;
    EXPECT_NE(IsAnyInputDown(kInputKeyboard | kInputPad | kInputMouse), 0) << frame;
    EXPECT_EQ(IsAnyInputDown(kInputKeyboard | kInputMouse), 0) << frame;
  }
  SDL_JoystickSetVirtualButton(pad, 3, SDL_RELEASED);
  ASSERT_EQ(ProcessKitMessages(), 0);
  EXPECT_EQ(IsAnyInputDown(kInputKeyboard | kInputPad | kInputMouse), 0);

  // Pressed and released again between two passes: held for one pass.
  SDL_JoystickSetVirtualButton(pad, 0, SDL_PRESSED);
  SDL_JoystickUpdate();
  SDL_JoystickSetVirtualButton(pad, 0, SDL_RELEASED);
  ASSERT_EQ(ProcessKitMessages(), 0);
  EXPECT_NE(IsAnyInputDown(kInputPad), 0);
  ASSERT_EQ(ProcessKitMessages(), 0);
  EXPECT_EQ(IsAnyInputDown(kInputPad), 0);

  // Detached with a button held: nothing stays held, and the kit no longer holds it open.
  SDL_JoystickSetVirtualButton(pad, 1, SDL_PRESSED);
  ASSERT_EQ(ProcessKitMessages(), 0);
  EXPECT_NE(IsAnyInputDown(kInputPad), 0);
  ASSERT_EQ(SDL_JoystickDetachVirtual(index), 0);
  ASSERT_EQ(ProcessKitMessages(), 0);
  EXPECT_EQ(IsAnyInputDown(kInputPad), 0);
  EXPECT_EQ(SDL_JoystickFromInstanceID(id), nullptr);
}

TEST(KitKeyCodes, QueriesOutsideTheTableAreRefused) {
  EXPECT_EQ(GetKeyboardSnapshot(nullptr), -1);
  for (const int code : {-1, kKeyCount, 100000}) {
    EXPECT_EQ(IsKeyDown(code), 0) << code;
  }
}

// Another thread may ask for the window to come to the front; the window's thread carries it
// out at its next message processing.
TEST_F(KitWindowTest, RaiseRequestFromAnotherThread) {
  RequestRaiseKitWindow();  // not running: nothing to do
  ASSERT_EQ(InitializeKit(), 0);
  std::thread([] { RequestRaiseKitWindow(); }).join();
  EXPECT_EQ(ProcessKitMessages(), 0);
  EXPECT_EQ(PresentScreen(), 0);
}

}  // namespace
