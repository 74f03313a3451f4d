// The kit window on a real X display (run under Xvfb): what appears on the screen, and keys
// and mouse buttons sent through the X server with xdotool. The window is looked up by its
// title and this process, in case the display is shared.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>

#include "kit/kit.h"

namespace {

constexpr const char* kTitle = "kit window test";

std::string RunCommand(const std::string& command) {
  std::string output;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) {
    return output;
  }
  char buffer[256];
  while (fgets(buffer, sizeof buffer, pipe) != nullptr) {
    output += buffer;
  }
  pclose(pipe);
  while (!output.empty() && (output.back() == '\n' || output.back() == ' ')) {
    output.pop_back();
  }
  return output;
}

// Runs frames (messages, present) until `done` holds; false if the kit stops first. A loaded
// machine under the sanitizers can be slow to map a window or pass on a key, so there is no
// time limit here but the test's own.
bool RunFramesUntil(const std::function<bool()>& done) {
  for (;;) {
    if (ProcessKitMessages() != 0) {
      return false;
    }
    if (done()) {
      return true;
    }
    PresentScreen();
  }
}

struct Rgb {
  int red, green, blue;
};

class KitWindowGuiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetScreenMode(160, 120, 32, 60);
    ChangeWindowMode(1);
    SetWindowResizable(1, 1);
    SetKitWindowTitle(kTitle);
    SetKitWindowIcon(104);
    SetRunWhileInactive(1);
    ASSERT_EQ(InitializeKit(), 0);
    ASSERT_EQ(SetDrawTarget(kBackBuffer), 0);
    ASSERT_TRUE(RunFramesUntil([this] {
      windowId_ = RunCommand("xdotool search --all --pid " + std::to_string(getpid()) +
                             " --name '^" + kTitle + "$'");
      return !windowId_.empty();
    }));
  }
  void TearDown() override { ShutdownKit(); }

  // The window's contents as the X server shows them, read back through a PNG file.
  int Screenshot() {
    const std::filesystem::path path =
        std::filesystem::path(TWEENARY_TEST_BINARY_DIR) /
        ("kit_window_screenshot_" + std::to_string(getpid()) + ".png");
    RunCommand("import -window " + windowId_ + " " + path.string());
    const int shot = LoadPixelImage(path.c_str());
    std::filesystem::remove(path);
    return shot;
  }

  static void ExpectPixel(int shot, int x, int y, Rgb expected) {
    Rgb seen{-1, -1, -1};
    ASSERT_EQ(GetPixelImagePixel(shot, x, y, &seen.red, &seen.green, &seen.blue, nullptr), 0)
        << x << ", " << y;
    EXPECT_NEAR(seen.red, expected.red, 2) << x << ", " << y;
    EXPECT_NEAR(seen.green, expected.green, 2) << x << ", " << y;
    EXPECT_NEAR(seen.blue, expected.blue, 2) << x << ", " << y;
  }

  std::string windowId_;
};

// Red top-left, green top-right, blue bottom-right and, bottom-left, the clear colour with
// alpha 0: the screen shows colours whatever their alpha, the right way up, and the back
// buffer stretched over the whole window once it is resized.
TEST_F(KitWindowGuiTest, ShowsTheBackBufferUprightAndStretched) {
  SetClearColor(255, 255, 0);
  ASSERT_EQ(ClearDrawTarget(), 0);
  SetBlendMode(kBlendAlpha, 255);
  DrawRect(0, 0, 80, 60, MakeColorCode(255, 0, 0), 1);
  DrawRect(80, 0, 160, 60, MakeColorCode(0, 255, 0), 1);
  DrawRect(80, 60, 160, 120, MakeColorCode(0, 0, 255), 1);

  struct Size {
    int width, height;
  };
  for (const Size size : {Size{160, 120}, Size{320, 240}}) {
    SCOPED_TRACE(testing::Message() << size.width << " x " << size.height);
    RunCommand("xdotool windowsize --sync " + windowId_ + " " + std::to_string(size.width) + " " +
               std::to_string(size.height));
    for (int frame = 0; frame < 3; ++frame) {
      ASSERT_EQ(ProcessKitMessages(), 0);
      ASSERT_EQ(PresentScreen(), 0);
    }
    const int shot = Screenshot();
    ASSERT_GE(shot, 0);
    const int w = size.width;
    const int h = size.height;
    EXPECT_EQ(GetPixelImagePixel(shot, w - 1, h - 1, nullptr, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(GetPixelImagePixel(shot, w, h - 1, nullptr, nullptr, nullptr, nullptr), -1);
    ExpectPixel(shot, w / 4, h / 4, {255, 0, 0});
    ExpectPixel(shot, 3 * w / 4, h / 4, {0, 255, 0});
    ExpectPixel(shot, w / 4, 3 * h / 4, {255, 255, 0});
    ExpectPixel(shot, 3 * w / 4, 3 * h / 4, {0, 0, 255});
    ExpectPixel(shot, 0, 0, {255, 0, 0});
    ExpectPixel(shot, w - 1, h - 1, {0, 0, 255});
    DeletePixelImage(shot);
  }
}

// A key held through the X server shows under its PC scan code while the window has focus,
// and goes once it is released; so does a mouse button for the mouse kind of input.
TEST_F(KitWindowGuiTest, ReadsKeysAndMouseButtonsFromTheServer) {
  // Without a window manager the focus can follow the pointer, so the pointer goes in too.
  RunCommand("xdotool mousemove --window " + windowId_ + " 10 10");
  RunCommand("xdotool windowfocus --sync " + windowId_);
  struct Key {
    const char* name;
    int code;
  };
  for (const Key key : {Key{"Escape", kKeyEscape}, Key{"Up", kKeyUp}, Key{"Right", kKeyRight},
                        Key{"b", kKeyB}, Key{"n", kKeyN}, Key{"2", kKey2}}) {
    SCOPED_TRACE(key.name);
    RunCommand("xdotool windowfocus --sync " + windowId_ + " keydown " + key.name);
    EXPECT_TRUE(RunFramesUntil([&] { return IsKeyDown(key.code) == 1; }));
    EXPECT_NE(IsAnyInputDown(kInputKeyboard), 0);
    EXPECT_EQ(IsAnyInputDown(kInputMouse), 0);
    RunCommand(std::string("xdotool keyup ") + key.name);
    EXPECT_TRUE(RunFramesUntil([] { return IsAnyInputDown(kInputKeyboard) == 0; }));
  }

  RunCommand("xdotool mousemove --window " + windowId_ + " 20 20 mousedown 1");
  EXPECT_TRUE(RunFramesUntil([] { return IsAnyInputDown(kInputMouse) != 0; }));
  EXPECT_EQ(IsAnyInputDown(kInputKeyboard), 0);
  RunCommand("xdotool mouseup 1");
  EXPECT_TRUE(RunFramesUntil([] { return IsAnyInputDown(kInputMouse) == 0; }));
}

}  // namespace
