#include "viewer/single_instance.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

// Two users other than the one running the tests.
constexpr uid_t kUserA = 60001;
constexpr uid_t kUserB = 60002;

// What a claim found, as a child process reports it.
enum Claim : char { kFirstWithBlock = 'F', kFirstWithoutBlock = 'N', kSecond = 'S' };

// A viewer start as user, in a child process with its own runtime folder: it claims the
// viewer with path, reports what it found, and then either ends (releasing its claim as a
// viewer does) or holds its claim until it is killed.
class UserViewer {
 public:
  UserViewer(uid_t user, const std::string& path, bool hold) {
    runtime_ = std::filesystem::temp_directory_path() /
               ("single-instance-" + std::to_string(getpid()) + "-" + std::to_string(user));
    std::filesystem::create_directories(runtime_);
    if (chown(runtime_.c_str(), user, user) != 0 || pipe(report_) != 0) {
      return;
    }
    pid_ = fork();
    if (pid_ == 0) {
      close(report_[0]);
      if (setgid(user) != 0 || setuid(user) != 0 ||
          setenv("XDG_RUNTIME_DIR", runtime_.c_str(), 1) != 0) {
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
      while (hold) {
        pause();
      }
      instance = ViewerInstance();
      _exit(0);
    }
    close(report_[1]);
  }
  UserViewer(const UserViewer&) = delete;
  UserViewer& operator=(const UserViewer&) = delete;
  ~UserViewer() {
    kill();
    close(report_[0]);
    std::error_code ignored;
    std::filesystem::remove_all(runtime_, ignored);
  }

  char claim() const {
    char claim = 0;
    return read(report_[0], &claim, 1) == 1 ? claim : 0;
  }
  // Ends the process as a crash would: nothing of its claim is released.
  void kill() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
      pid_ = -1;
    }
  }

 private:
  std::filesystem::path runtime_;
  int report_[2] = {-1, -1};
  pid_t pid_ = -1;
};

// Each user's first viewer owns a block of its own: another user's running viewer, or the
// block a killed viewer left behind, never keeps it from taking its file.
TEST(ViewerInstance, EachUsersFirstViewerGetsItsOwnBlock) {
  if (geteuid() != 0) {
    GTEST_SKIP() << "starting viewers as other users needs root";
  }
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
      UserViewer earlier(c.earlierUser, "/films/earlier.tnd", true);
      ASSERT_EQ(earlier.claim(), kFirstWithBlock);
      if (c.earlierKilled) {
        earlier.kill();
      }
      UserViewer first(kUserB, "/films/walk.tnd", true);
      EXPECT_EQ(first.claim(), kFirstWithBlock);
      UserViewer second(kUserB, "/films/run.tnd", false);
      EXPECT_EQ(second.claim(), kSecond);
    }
    // Later first viewers take over what the killed ones left and release it when they end.
    for (const uid_t user : {kUserA, kUserB}) {
      UserViewer cleanup(user, "", false);
      EXPECT_EQ(cleanup.claim(), kFirstWithBlock);
    }
  }
}

}  // namespace
