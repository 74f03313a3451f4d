// The viewer program itself, run as real processes in the virtual display: single-instance
// hand-over, file stepping with the arrow keys, and the exit paths. What a viewer shows is
// read back from a screenshot of its window.

#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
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

// How long a wait may take before the test calls it a hang. A pass never depends on it: it only
// has to outlast a slow start of a sanitized viewer on a busy machine.
constexpr auto kHang = 60s;

// A playback file whose one square key image, drawn from a single-colour atlas, fills the
// window's height at its centre. Beside it, the background moves with every frame.
void WritePlaybackFile(const std::string& path, Colour colour) {
  auto layer = MakeTestLayer(36, 36);
  AddTestKeyImage(*layer, {0, 0, 36, 36}, 0, 0);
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

// The viewers of one test run share a key of their own, so they meet each other and never a
// viewer the user has open.
const std::string kInstanceKey = "tests-" + std::to_string(getpid());

// A viewer process, started in workingFolder (this process's own when empty); ended by the
// test, or killed when the test leaves it running.
class ViewerProcess {
 public:
  explicit ViewerProcess(const std::vector<std::string>& arguments,
                         const std::string& workingFolder = {}) {
    setenv("TNDVIEWER_INSTANCE_KEY", kInstanceKey.c_str(), 1);
    std::vector<char*> argv{const_cast<char*>(kViewer.c_str())};
    for (const std::string& argument : arguments) {
      argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if ((!workingFolder.empty() &&
         posix_spawn_file_actions_addchdir_np(&actions, workingFolder.c_str()) != 0) ||
        posix_spawn(&pid_, kViewer.c_str(), &actions, nullptr, argv.data(), environ) != 0) {
      pid_ = -1;
    }
    posix_spawn_file_actions_destroy(&actions);
  }
  ViewerProcess(const ViewerProcess&) = delete;
  ViewerProcess& operator=(const ViewerProcess&) = delete;
  ~ViewerProcess() {
    if (pid_ > 0 && !exitCode_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }

  // The exit code once the process has ended; none when it runs on past the hang limit.
  std::optional<int> waitForExit() {
    const auto deadline = std::chrono::steady_clock::now() + kHang;
    while (!exited() && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(20ms);
    }
    return exitCode_;
  }

  // Whether the process has ended, without waiting.
  bool exited() {
    int status = 0;
    if (pid_ > 0 && !exitCode_ && waitpid(pid_, &status, WNOHANG) == pid_) {
      exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1000;
    }
    return exitCode_.has_value();
  }

 private:
  pid_t pid_ = -1;
  std::optional<int> exitCode_;
};

std::string FindViewerWindow() {
  const auto deadline = std::chrono::steady_clock::now() + kHang;
  while (std::chrono::steady_clock::now() < deadline) {
    const std::string id = RunCommand("xdotool search --name '^TNDViewer$' 2>/dev/null | head -1");
    if (!id.empty()) {
      return id.substr(0, id.find('\n'));
    }
    std::this_thread::sleep_for(50ms);
  }
  return {};
}

// What a screenshot of the viewer's window shows: the colour at its centre, and a row and a
// column of the background left of the picture, one of which the background's drift changes
// from each frame to the next.
struct WindowShot {
  Colour centre{};
  std::vector<Colour> background;
  bool operator==(const WindowShot&) const = default;
};

std::optional<WindowShot> ShootWindow(const std::string& window) {
  const std::string shot = testing::TempDir() + "viewer_window.png";
  RunCommand("import -window " + window + " " + shot + " 2>/dev/null");
  const int image = LoadPixelImage(shot.c_str());
  if (image < 0) {
    return std::nullopt;
  }
  WindowShot read;
  bool whole = GetPixelImagePixel(image, 640, 360, &read.centre[0], &read.centre[1],
                                  &read.centre[2], nullptr) == 0;
  const auto add = [&](int x, int y) {
    Colour colour{};
    whole =
        whole && GetPixelImagePixel(image, x, y, &colour[0], &colour[1], &colour[2], nullptr) == 0;
    read.background.push_back(colour);
  };
  for (int x = 0; x < 240; ++x) {
    add(x, 100);
  }
  for (int y = 0; y < 720; ++y) {
    add(100, y);
  }
  DeletePixelImage(image);
  return whole ? std::optional(read) : std::nullopt;
}

// Takes screenshots until `done` holds for one; false at the hang limit.
bool ShootUntil(const std::string& window, const std::function<bool(const WindowShot&)>& done) {
  const auto deadline = std::chrono::steady_clock::now() + kHang;
  while (std::chrono::steady_clock::now() < deadline) {
    const std::optional<WindowShot> shot = ShootWindow(window);
    if (shot && done(*shot)) {
      return true;
    }
    std::this_thread::sleep_for(50ms);
  }
  return false;
}

bool Shows(const std::string& window, Colour colour) {
  return ShootUntil(window, [colour](const WindowShot& shot) { return shot.centre == colour; });
}

// Waits until the viewer has run a frame that found no key held, once a key has been let go.
// The viewer reads the waiting input at the start of each frame, and starts a frame only once
// the display has taken the one before. A change between two screenshots is a frame the
// display took after the first of them; so after the first change since a screenshot taken
// after the release, the next frame began with the release passed on to the viewer. It may
// still find presses from before the release waiting, but the frame after it finds nothing
// held: three changes cover that.
bool DrawsThreeNewFrames(const std::string& window) {
  std::optional<WindowShot> last;
  int changes = -1;  // the first screenshot only sets the start
  return ShootUntil(window, [&](const WindowShot& shot) {
    if (shot != last) {
      last = shot;
      ++changes;
    }
    return changes == 3;
  });
}

// Holds `key` down in the viewer's window until `seen` holds, then lets it go. However long it
// is held, the viewer takes a held key once: after a step it ignores keys until a frame finds
// none held. The key is held for as long as the viewer needs to see it, whatever it is busy
// with, and false is returned only at the hang limit.
bool HoldKeyUntil(const std::string& window, const std::string& key,
                  const std::function<bool()>& seen) {
  RunCommand("xdotool windowfocus --sync " + window + " keydown " + key);
  const auto deadline = std::chrono::steady_clock::now() + kHang;
  bool taken = seen();
  while (!taken && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(50ms);
    taken = seen();
  }
  RunCommand("xdotool keyup " + key);
  return taken;
}

// Steps the viewer with `key` until it shows `colour`, and waits until it has seen the key let
// go, so that it takes the next key.
bool StepShows(const std::string& window, const std::string& key, Colour colour) {
  return HoldKeyUntil(window, key,
                      [&] {
                        const std::optional<WindowShot> shot = ShootWindow(window);
                        return shot && shot->centre == colour;
                      }) &&
         DrawsThreeNewFrames(window);
}

// Holds Escape until the viewer has ended; its exit code.
std::optional<int> QuitWithEscape(const std::string& window, ViewerProcess& viewer) {
  HoldKeyUntil(window, "Escape", [&viewer] { return viewer.exited(); });
  return viewer.waitForExit();
}

const Colour kRed = {220, 30, 30};
const Colour kBlue = {30, 40, 220};
const Colour kGreen = {30, 200, 60};
const Colour kDark = {50, 50, 50};
const Colour kGrey = {128, 128, 128};

// Whether every pixel read, the centre included, is one of the checkerboard's two colours.
bool ShowsOnlyBackground(const WindowShot& shot) {
  const auto background = [](const Colour& colour) { return colour == kDark || colour == kGrey; };
  return background(shot.centre) && std::ranges::all_of(shot.background, background);
}

class ViewerProgram : public testing::Test {
 protected:
  // A viewer that a failing test leaves running is killed, and its block stays behind.
  void TearDown() override {
    shm_unlink(("/TNDViewerFname-" + std::to_string(getuid()) + "-" + kInstanceKey).c_str());
  }
};

TEST_F(ViewerProgram, EndsAtOnceWithoutAFile) {
  ViewerProcess viewer({});
  EXPECT_EQ(viewer.waitForExit(), 0);
}

TEST_F(ViewerProgram, ASecondStartHandsItsFileToTheRunningViewer) {
  TempFolder folder;
  const std::string first = folder.file("first.tnd");
  const std::string second = folder.file("second.tnd");
  WritePlaybackFile(first, kRed);
  WritePlaybackFile(second, kBlue);

  ViewerProcess viewer({first});
  const std::string window = FindViewerWindow();
  ASSERT_FALSE(window.empty());
  ASSERT_TRUE(Shows(window, kRed));

  ViewerProcess handOver({second});
  EXPECT_EQ(handOver.waitForExit(), 0);
  EXPECT_TRUE(Shows(window, kBlue));

  // The path already shown is not read again: the file, changed on disk since, would show green.
  WritePlaybackFile(second, kGreen);
  ViewerProcess same({second});
  EXPECT_EQ(same.waitForExit(), 0);
  // Three new frames after it ended, the viewer has compared the block with its path and drawn
  // whatever that comparison opened.
  ASSERT_TRUE(DrawsThreeNewFrames(window));
  const std::optional<WindowShot> shot = ShootWindow(window);
  ASSERT_TRUE(shot);
  EXPECT_EQ(shot->centre, kBlue);

  EXPECT_EQ(QuitWithEscape(window, viewer), 0);
}

// A relative path names a file in the folder the start was made in, not in the running
// viewer's, and the viewer then steps through that folder.
TEST_F(ViewerProgram, ASecondStartFromAnotherFolderHandsOverTheFileItsRelativePathNames) {
  TempFolder here;
  TempFolder there;
  WritePlaybackFile(here.file("anim.tnd"), kRed);
  WritePlaybackFile(there.file("anim.tnd"), kBlue);
  WritePlaybackFile(there.file("next.tnd"), kGreen);

  ViewerProcess viewer({"anim.tnd"}, here.path());
  const std::string window = FindViewerWindow();
  ASSERT_FALSE(window.empty());
  ASSERT_TRUE(Shows(window, kRed));

  ViewerProcess handOver({"anim.tnd"}, there.path());
  EXPECT_EQ(handOver.waitForExit(), 0);
  ASSERT_TRUE(Shows(window, kBlue));
  EXPECT_TRUE(StepShows(window, "Right", kGreen));

  EXPECT_EQ(QuitWithEscape(window, viewer), 0);
}

// A FIFO is a file the viewer cannot read: it shows only the background but still takes its
// keys.
TEST_F(ViewerProgram, AFifoShowsOnlyTheBackgroundAndEndsOnEscape) {
  TempFolder folder;
  const std::string fifo = folder.file("fifo.tnd");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);

  ViewerProcess viewer({fifo});
  const std::string window = FindViewerWindow();
  ASSERT_FALSE(window.empty());
  ASSERT_TRUE(DrawsThreeNewFrames(window));  // so the screenshot is of a drawn frame
  const std::optional<WindowShot> shot = ShootWindow(window);
  ASSERT_TRUE(shot);
  EXPECT_TRUE(ShowsOnlyBackground(*shot));
  EXPECT_EQ(QuitWithEscape(window, viewer), 0);
}

TEST_F(ViewerProgram, ArrowKeysStepThroughTheFolderBothWays) {
  TempFolder folder;
  WritePlaybackFile(folder.file("a.tnd"), kRed);
  WritePlaybackFile(folder.file("b.tnd"), kBlue);
  WritePlaybackFile(folder.file("c.tnd"), kGreen);

  ViewerProcess viewer({folder.file("a.tnd")});
  const std::string window = FindViewerWindow();
  ASSERT_FALSE(window.empty());
  ASSERT_TRUE(Shows(window, kRed));
  const struct {
    const char* key;
    Colour shown;
  } steps[] = {{"Right", kBlue}, {"Right", kGreen}, {"Right", kRed},
               {"Left", kGreen}, {"Left", kBlue},   {"Left", kRed}};
  for (const auto& step : steps) {
    ASSERT_TRUE(StepShows(window, step.key, step.shown)) << step.key;
  }
  EXPECT_EQ(QuitWithEscape(window, viewer), 0);
}

}  // namespace
