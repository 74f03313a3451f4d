// The viewer program itself, run as real processes in the virtual display: single-instance
// hand-over, file stepping with the arrow keys, and the exit paths. What a viewer shows is
// read back from a screenshot of its window.

#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "kit/kit.h"
#include "tests/core/support/test_png.h"
#include "tests/viewer/support/playback_fixture.h"

extern char** environ;

namespace {

using namespace std::chrono_literals;
using Colour = std::array<int, 3>;

const std::string kViewer = std::string(TWEENARY_TEST_BINARY_DIR) + "/viewer/TNDViewer";

// A playback file whose one key image, drawn from a single-colour atlas, fills the window.
void WritePlaybackFile(const std::string& path, Colour colour) {
  auto layer = MakeTestLayer(64, 36);
  AddTestKeyImage(*layer, {0, 0, 64, 36}, 0, 0);
  UpdateTestMaxima(*layer);
  ASSERT_TRUE(WriteFileBytes(path, PlaybackBytes({layer.get()})));
  TestPng atlas;
  atlas.width = 64;
  atlas.height = 64;
  for (int i = 0; i < 64 * 64; ++i) {
    atlas.data.insert(atlas.data.end(),
                      {static_cast<uint8_t>(colour[0]), static_cast<uint8_t>(colour[1]),
                       static_cast<uint8_t>(colour[2]), 255});
  }
  ASSERT_TRUE(WriteTestPng(path.substr(0, path.rfind('.')) + ".png", atlas));
}

std::string RunCommand(const std::string& command) {
  std::string output;
  if (std::FILE* pipe = popen(command.c_str(), "r")) {
    std::array<char, 256> chunk;
    while (std::fgets(chunk.data(), chunk.size(), pipe) != nullptr) {
      output += chunk.data();
    }
    pclose(pipe);
  }
  return output;
}

// A viewer process; ended by the test, or killed when the test leaves it running. The viewers
// of one test run share a key of their own, so they meet each other and never a viewer the
// user has open.
class ViewerProcess {
 public:
  explicit ViewerProcess(const std::vector<std::string>& arguments) {
    setenv("TNDVIEWER_INSTANCE_KEY", ("tests-" + std::to_string(getpid())).c_str(), 1);
    std::vector<char*> argv{const_cast<char*>(kViewer.c_str())};
    for (const std::string& argument : arguments) {
      argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    if (posix_spawn(&pid_, kViewer.c_str(), nullptr, nullptr, argv.data(), environ) != 0) {
      pid_ = -1;
    }
  }
  ViewerProcess(const ViewerProcess&) = delete;
  ViewerProcess& operator=(const ViewerProcess&) = delete;
  ~ViewerProcess() {
    if (pid_ > 0 && !exitCode_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }

  // The exit code once the process has ended within the timeout.
  std::optional<int> waitForExit(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (pid_ > 0 && !exitCode_) {
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1000;
      } else if (std::chrono::steady_clock::now() > deadline) {
        break;
      } else {
        std::this_thread::sleep_for(20ms);
      }
    }
    return exitCode_;
  }

 private:
  pid_t pid_ = -1;
  std::optional<int> exitCode_;
};

std::string FindViewerWindow() {
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (std::chrono::steady_clock::now() < deadline) {
    const std::string id = RunCommand("xdotool search --name '^TNDViewer$' 2>/dev/null | head -1");
    if (!id.empty()) {
      return id.substr(0, id.find('\n'));
    }
    std::this_thread::sleep_for(50ms);
  }
  return {};
}

// The colour at the centre of the viewer's window.
std::optional<Colour> CentreColour(const std::string& window) {
  const std::string shot = testing::TempDir() + "viewer_window.png";
  RunCommand("import -window " + window + " " + shot + " 2>/dev/null");
  const int image = LoadPixelImage(shot.c_str());
  if (image < 0) {
    return std::nullopt;
  }
  int width = 0;
  int height = 0;
  Colour colour{};
  GetImageSize(image, &width, &height);
  const bool read =
      GetPixelImagePixel(image, 640, 360, &colour[0], &colour[1], &colour[2], nullptr) == 0;
  DeletePixelImage(image);
  return read ? std::optional(colour) : std::nullopt;
}

bool ShowsWithin(const std::string& window, Colour colour, std::chrono::seconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < deadline) {
    if (CentreColour(window) == colour) {
      return true;
    }
    std::this_thread::sleep_for(50ms);
  }
  return false;
}

void PressKey(const std::string& window, const std::string& key) {
  RunCommand("xdotool windowfocus --sync " + window + " keydown " + key);
  std::this_thread::sleep_for(150ms);
  RunCommand("xdotool keyup " + key);
  std::this_thread::sleep_for(150ms);
}

const Colour kRed = {220, 30, 30};
const Colour kBlue = {30, 40, 220};
const Colour kGreen = {30, 200, 60};

TEST(ViewerProgram, EndsAtOnceWithoutAFile) {
  ViewerProcess viewer({});
  EXPECT_EQ(viewer.waitForExit(5s), 0);
}

TEST(ViewerProgram, ASecondStartHandsItsFileToTheRunningViewer) {
  TempFolder folder;
  const std::string first = folder.file("first.tnd");
  const std::string second = folder.file("second.tnd");
  WritePlaybackFile(first, kRed);
  WritePlaybackFile(second, kBlue);

  ViewerProcess viewer({first});
  const std::string window = FindViewerWindow();
  ASSERT_FALSE(window.empty());
  ASSERT_TRUE(ShowsWithin(window, kRed, 10s));

  ViewerProcess handOver({second});
  EXPECT_EQ(handOver.waitForExit(5s), 0);
  EXPECT_TRUE(ShowsWithin(window, kBlue, 10s));

  ViewerProcess same({second});
  EXPECT_EQ(same.waitForExit(5s), 0);
  EXPECT_TRUE(ShowsWithin(window, kBlue, 1s));

  PressKey(window, "Escape");
  EXPECT_EQ(viewer.waitForExit(10s), 0);
}

// A FIFO is a file the viewer cannot read: it shows no animation but still takes its keys.
TEST(ViewerProgram, AFifoIsAFileThatCannotBeRead) {
  TempFolder folder;
  const std::string fifo = folder.file("fifo.tnd");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);

  ViewerProcess viewer({fifo});
  const std::string window = FindViewerWindow();
  ASSERT_FALSE(window.empty());
  PressKey(window, "Escape");
  EXPECT_EQ(viewer.waitForExit(10s), 0);
}

TEST(ViewerProgram, ArrowKeysStepThroughTheFolderBothWays) {
  TempFolder folder;
  WritePlaybackFile(folder.file("a.tnd"), kRed);
  WritePlaybackFile(folder.file("b.tnd"), kBlue);
  WritePlaybackFile(folder.file("c.tnd"), kGreen);

  ViewerProcess viewer({folder.file("a.tnd")});
  const std::string window = FindViewerWindow();
  ASSERT_FALSE(window.empty());
  ASSERT_TRUE(ShowsWithin(window, kRed, 10s));
  const struct {
    const char* key;
    Colour shown;
  } steps[] = {{"Right", kBlue}, {"Right", kGreen}, {"Right", kRed},
               {"Left", kGreen}, {"Left", kBlue},   {"Left", kRed}};
  for (const auto& step : steps) {
    PressKey(window, step.key);
    EXPECT_TRUE(ShowsWithin(window, step.shown, 5s)) << step.key;
  }
  PressKey(window, "Escape");
  EXPECT_EQ(viewer.waitForExit(10s), 0);
}

}  // namespace
