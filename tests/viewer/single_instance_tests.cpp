#include "viewer/single_instance.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "tests/viewer/support/playback_fixture.h"

namespace {

// Two users other than the one running the tests.
constexpr uid_t kUserA = 60001;
constexpr uid_t kUserB = 60002;

// What a claim found, as a child process reports it.
enum Claim : char { kFirstWithBlock = 'F', kFirstWithoutBlock = 'N', kSecond = 'S' };

// A key of this test process's own, so that its viewers never meet a user's viewer or those of
// another test run.
std::string TestKey(const std::string& name) {
  return "tests-" + std::to_string(getpid()) + "-" + name;
}

// The text of the block of user under key, or none when there is no such block.
std::optional<std::string> BlockText(uid_t user, const std::string& key) {
  const std::string name = "/TNDViewerFname-" + std::to_string(user) + "-" + key;
  const int fd = shm_open(name.c_str(), O_RDONLY, 0);
  if (fd < 0) {
    return std::nullopt;
  }
  void* mapping = mmap(nullptr, kPathBlockSize, PROT_READ, MAP_SHARED, fd, 0);
  close(fd);
  if (mapping == MAP_FAILED) {
    return std::nullopt;
  }
  std::string text(PathBlockText(static_cast<const char*>(mapping)));
  munmap(mapping, kPathBlockSize);
  return text;
}

// A viewer start as user under key, in a child process with a runtime folder of its own: it
// claims the viewer with path and reports what it found. Then it ends at once, or, when it
// holds, once it is told to end (by SIGTERM, which it only ever waits for); either way it
// releases its claim as a viewer does, unless it is killed first.
class UserViewer {
 public:
  UserViewer(uid_t user, const std::string& key, const std::string& path, bool hold) {
    static int started = 0;
    runtime_ = std::filesystem::temp_directory_path() /
               ("single-instance-" + std::to_string(getpid()) + "-" + std::to_string(++started));
    std::filesystem::create_directories(runtime_);
    if ((user != getuid() && chown(runtime_.c_str(), user, user) != 0) || pipe(report_) != 0) {
      return;
    }
    // The child is born with SIGTERM blocked, so a request to end can never come too early.
    sigset_t end;
    sigset_t previous;
    sigemptyset(&end);
    sigaddset(&end, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &end, &previous);
    pid_ = fork();
    if (pid_ == 0) {
      close(report_[0]);
      if ((user != getuid() && (setgid(user) != 0 || setuid(user) != 0)) ||
          setenv("XDG_RUNTIME_DIR", runtime_.c_str(), 1) != 0 ||
          setenv("TNDVIEWER_INSTANCE_KEY", key.c_str(), 1) != 0) {
        _exit(1);
      }
      ViewerInstance instance = AcquireViewerInstance(path);
      const char claim = instance.isSecond()                       ? kSecond
                         : instance.block() == nullptr             ? kFirstWithoutBlock
                         : PathBlockText(instance.block()) == path ? kFirstWithBlock
                                                                   : kFirstWithoutBlock;
      if (write(report_[1], &claim, 1) != 1) {
        _exit(1);
      }
      int signal = 0;
      if (hold) {
        sigwait(&end, &signal);
      }
      instance = ViewerInstance();
      _exit(0);
    }
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    close(report_[1]);
  }
  UserViewer(const UserViewer&) = delete;
  UserViewer& operator=(const UserViewer&) = delete;
  ~UserViewer() {
    end(SIGTERM);
    close(report_[0]);
    std::error_code ignored;
    std::filesystem::remove_all(runtime_, ignored);
  }

  char claim() const {
    char claim = 0;
    return read(report_[0], &claim, 1) == 1 ? claim : 0;
  }
  // Ends the process as a crash would: nothing of its claim is released.
  void kill() { end(SIGKILL); }

 private:
  void end(int signal) {
    if (pid_ > 0) {
      ::kill(pid_, signal);
      waitpid(pid_, nullptr, 0);
      pid_ = -1;
    }
  }

  std::filesystem::path runtime_;
  int report_[2] = {-1, -1};
  pid_t pid_ = -1;
};

// One first viewer per key, whatever the runtime folders of the starts: a later start under
// the key hands its path to the first, a start under another key is first with a block of its
// own, and the block goes when its first viewer ends (a killed one's is taken over).
TEST(ViewerInstance, ExactlyOneFirstViewerPerKey) {
  const uid_t me = getuid();
  const std::string key = TestKey("walk");
  const std::string otherKey = TestKey("run");
  {
    UserViewer first(me, key, "/films/walk.tnd", true);
    ASSERT_EQ(first.claim(), kFirstWithBlock);
    UserViewer second(me, key, "/films/run.tnd", false);
    EXPECT_EQ(second.claim(), kSecond);
    EXPECT_EQ(BlockText(me, key), "/films/run.tnd");

    UserViewer elsewhere(me, otherKey, "/films/jump.tnd", true);
    EXPECT_EQ(elsewhere.claim(), kFirstWithBlock);
    EXPECT_EQ(BlockText(me, otherKey), "/films/jump.tnd");
    EXPECT_EQ(BlockText(me, key), "/films/run.tnd");

    first.kill();
    UserViewer next(me, key, "/films/fall.tnd", true);
    EXPECT_EQ(next.claim(), kFirstWithBlock);
    EXPECT_EQ(BlockText(me, key), "/films/fall.tnd");
    UserViewer handOver(me, key, "/films/rise.tnd", false);
    EXPECT_EQ(handOver.claim(), kSecond);
    EXPECT_EQ(BlockText(me, key), "/films/rise.tnd");
  }
  EXPECT_EQ(BlockText(me, key), std::nullopt);
  EXPECT_EQ(BlockText(me, otherKey), std::nullopt);
}

// A running viewer reads the block without a lock, so a start that hands over the path the
// block already holds must not write it again: between the clearing and the copy the viewer
// could see an empty path and reload its file. Bytes after the path's end show any rewrite.
TEST(ViewerInstance, HandingOverThePathTheBlockHoldsLeavesTheBlockAlone) {
  const uid_t me = getuid();
  const std::string key = TestKey("same");
  const std::string path = "/films/walk.tnd";
  UserViewer first(me, key, path, true);
  ASSERT_EQ(first.claim(), kFirstWithBlock);
  const std::string name = "/TNDViewerFname-" + std::to_string(me) + "-" + key;
  const int fd = shm_open(name.c_str(), O_RDWR, 0);
  ASSERT_GE(fd, 0);
  void* mapping = mmap(nullptr, kPathBlockSize, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  close(fd);
  ASSERT_NE(mapping, MAP_FAILED);
  char* block = static_cast<char*>(mapping);
  block[path.size() + 1] = 'x';

  UserViewer again(me, key, path, false);
  EXPECT_EQ(again.claim(), kSecond);
  EXPECT_EQ(PathBlockText(block), path);
  EXPECT_EQ(block[path.size() + 1], 'x');

  UserViewer other(me, key, "/films/run.tnd", false);
  EXPECT_EQ(other.claim(), kSecond);
  EXPECT_EQ(PathBlockText(block), "/films/run.tnd");
  EXPECT_EQ(block[path.size() + 1], '\0');
  munmap(mapping, kPathBlockSize);
}

// Each user's first viewer owns a block of its own: another user's running viewer, or the
// block a killed viewer left behind, never keeps it from taking its file.
TEST(ViewerInstance, EachUsersFirstViewerGetsItsOwnBlock) {
  if (geteuid() != 0) {
    GTEST_SKIP() << "starting viewers as other users needs root";
  }
  const std::string key = TestKey("users");
  struct Case {
    const char* name;
    uid_t earlierUser;
    bool earlierKilled;
  };
  const Case cases[] = {
      {"another user's viewer runs", kUserA, false},
      {"another user's viewer was killed", kUserA, true},
      {"this user's viewer was killed", kUserB, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    {
      UserViewer earlier(c.earlierUser, key, "/films/earlier.tnd", true);
      ASSERT_EQ(earlier.claim(), kFirstWithBlock);
      if (c.earlierKilled) {
        earlier.kill();
      }
      UserViewer first(kUserB, key, "/films/walk.tnd", true);
      EXPECT_EQ(first.claim(), kFirstWithBlock);
      UserViewer second(kUserB, key, "/films/run.tnd", false);
      EXPECT_EQ(second.claim(), kSecond);
    }
    // Later first viewers take over what the killed ones left and release it when they end.
    for (const uid_t user : {kUserA, kUserB}) {
      UserViewer cleanup(user, key, "", false);
      EXPECT_EQ(cleanup.claim(), kFirstWithBlock);
    }
  }
}

// An absolute path of `length` bytes: "/" and then as many 'w's as fit.
std::string AbsolutePath(std::size_t length) {
  std::string path(length, 'w');
  path.front() = '/';
  return path;
}

// The argument handed over is absolute, completed against the working folder of the start that
// names it and kept as written; one whose absolute form does not fit the block is no argument.
TEST(ViewerArgument, IsMadeAbsoluteAgainstTheStartsWorkingFolder) {
  TempFolder folder;
  const std::filesystem::path previous = std::filesystem::current_path();
  std::filesystem::current_path(folder.path());
  const std::string here = std::filesystem::current_path().string() + "/";
  const std::size_t fitting = kMaxViewerPathLength - here.size();
  const struct {
    const char* name;
    std::optional<std::string> argument;
    std::string handedOver;
  } cases[] = {
      {"none", std::nullopt, ""},
      {"empty", "", ""},
      {"absolute", "/films/walk.tnd", "/films/walk.tnd"},
      {"relative", "walk.tnd", here + "walk.tnd"},
      {"dots kept", "../films/./walk.tnd", here + "../films/./walk.tnd"},
      {"relative, fits exactly", std::string(fitting, 'w'), here + std::string(fitting, 'w')},
      {"relative, one byte over", std::string(fitting + 1, 'w'), ""},
      {"absolute, fits exactly", AbsolutePath(kMaxViewerPathLength),
       AbsolutePath(kMaxViewerPathLength)},
      {"absolute, one byte over", AbsolutePath(kMaxViewerPathLength + 1), ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const char* argv[] = {"TNDViewer", c.argument ? c.argument->c_str() : nullptr};
    EXPECT_EQ(ViewerArgumentPath(c.argument ? 2 : 1, argv), c.handedOver);
  }
  std::filesystem::current_path(previous);
}

}  // namespace
