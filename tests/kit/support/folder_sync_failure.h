// Makes the sync of one folder fail, after a commit has renamed its file into it, with an error
// that the system call itself returns, as a failing disk does. When a commit reaches the sync
// of that folder, its thread is given a filter under which every fsync it makes from then on
// returns the chosen error. A thread cannot drop such a filter: save only on threads that end
// afterwards (SaveOnANewThread), never on the test's own. Header-only so that test suites of
// other modules can include it too.
#pragma once

#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>

#include <atomic>
#include <cstddef>
#include <iterator>
#include <string>
#include <thread>
#include <utility>

#include "kit/atomic_file.h"

// Runs `save` on a thread of its own and returns once it has ended, taking any filter with it.
template <typename Save>
void SaveOnANewThread(Save save) {
  std::thread(std::move(save)).join();
}

class FolderSyncFailure {
 public:
  // Whether this system lets a thread filter its own calls; without it no failure can be made.
  static bool Possible() {
    bool filtered = false;
    SaveOnANewThread([&filtered] { filtered = FilterFsync(EIO); });
    return filtered;
  }

  // From now until destruction, fsync fails with `error` on every thread whose commit reaches
  // the sync of `folder` (as the commit names it), from that moment on.
  FolderSyncFailure(std::string folder, int error) {
    folder_ = std::move(folder);
    error_ = error;
    failedThreads_ = 0;
    AtomicFile::SetStepHook(Hook);
  }
  ~FolderSyncFailure() { AtomicFile::SetStepHook(nullptr); }
  FolderSyncFailure(const FolderSyncFailure&) = delete;
  FolderSyncFailure& operator=(const FolderSyncFailure&) = delete;

  // How many threads have been given the filter so far.
  int FailedThreads() const { return failedThreads_; }

 private:
  static void Hook(AtomicFile::Step step, const std::string& path) {
    thread_local bool filtered = false;
    if (step == AtomicFile::Step::SyncFolder && path == folder_ && !filtered &&
        FilterFsync(error_)) {
      filtered = true;
      ++failedThreads_;
    }
  }

  // Makes every later fsync of the calling thread return `error`. False when the system does not
  // let a thread filter its own calls.
  static bool FilterFsync(int error) {
    sock_filter filter[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_fsync, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | static_cast<unsigned>(error)),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    sock_fprog program{static_cast<unsigned short>(std::size(filter)), filter};
    return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
           ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
  }

  static inline std::string folder_;
  static inline int error_ = 0;
  static inline std::atomic<int> failedThreads_{0};
};
