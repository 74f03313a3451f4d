// Makes the sync of one folder fail, after a commit has renamed its file into it, with an error
// that a system call itself returns, as a failing disk or a process out of descriptors sees it:
// either the fsync of the folder fails, or already the open of the folder that the sync needs.
// When a commit reaches the sync of that folder, its thread is given a filter under which every
// such call it makes from then on returns the chosen error; calls made before are untouched. A
// thread cannot drop such a filter: save only on threads that end afterwards
// (SaveOnANewThread), never on the test's own. Header-only so that test suites of other modules
// can include it too.
#pragma once

#include <fcntl.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "kit/atomic_file.h"

// Runs `save` on a thread of its own and returns once it has ended, taking any filter with it.
template <typename Save>
void SaveOnANewThread(Save save) {
  std::thread(std::move(save)).join();
}

class FolderSyncFailure {
 public:
  // The call that fails. OpenFolder is the open a folder's sync makes:
  // openat(AT_FDCWD, folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC), or open with those flags;
  // opens with any other flags, such as those of a file or of a folder listing, still work.
  enum class Call { Fsync, OpenFolder };

  // Whether this system lets a thread filter its own calls; without it no failure can be made.
  static bool Possible() {
    bool filtered = false;
    SaveOnANewThread([&filtered] { filtered = Filter(Call::Fsync, EIO); });
    return filtered;
  }

  // From now until destruction, `call` fails with `error` on every thread whose commit reaches
  // the sync of `folder` (as the commit names it), from that moment on.
  FolderSyncFailure(std::string folder, int error, Call call = Call::Fsync) {
    folder_ = std::move(folder);
    error_ = error;
    call_ = call;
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
        Filter(call_, error_)) {
      filtered = true;
      ++failedThreads_;
    }
  }

  // Makes every later `call` of the calling thread return `error`. False when the system does
  // not let a thread filter its own calls.
  static bool Filter(Call call, int error) {
    std::vector<sock_filter> program =
        call == Call::Fsync ? FsyncFilter(error) : FolderOpenFilter(error);
    sock_fprog filter{static_cast<unsigned short>(program.size()), program.data()};
    return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
           ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &filter) == 0;
  }

  static sock_filter Fail(int error) {
    return BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | static_cast<unsigned>(error));
  }
  static sock_filter Allow() { return BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW); }

  static std::vector<sock_filter> FsyncFilter(int error) {
    return {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_fsync, 0, 1),
        Fail(error),
        Allow(),
    };
  }

  // The low 32 bits of argument `index`: every argument compared here is an int, whose upper
  // bits in the register the kernel does not look at.
  static constexpr uint32_t ArgumentLow(int index) {
    return static_cast<uint32_t>(offsetof(seccomp_data, args) + index * sizeof(uint64_t));
  }

  // glibc's open() of a folder is openat(AT_FDCWD, path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // where the open call itself exists, it is matched with the same flags too.
  static std::vector<sock_filter> FolderOpenFilter(int error) {
    constexpr auto kFlags = static_cast<unsigned>(O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    constexpr auto kHere = static_cast<unsigned>(AT_FDCWD);
    std::vector<sock_filter> program;
#ifdef __NR_open
    program = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_open, 0, 2),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, ArgumentLow(1)),
        BPF_STMT(BPF_JMP | BPF_JA | BPF_K, 5),  // to the comparison of the flags below
    };
#endif
    const sock_filter openat[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_openat, 0, 4),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, ArgumentLow(0)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, kHere, 0, 2),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, ArgumentLow(2)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, kFlags, 1, 0),
        Allow(),
        Fail(error),
    };
    program.insert(program.end(), std::begin(openat), std::end(openat));
    return program;
  }

  static inline std::string folder_;
  static inline int error_ = 0;
  static inline Call call_ = Call::Fsync;
  static inline std::atomic<int> failedThreads_{0};
};
