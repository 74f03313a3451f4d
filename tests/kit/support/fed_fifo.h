// Runs code that may open a FIFO no process writes to. A reader that opens such a FIFO waits
// for a writer; the helper then plays the writer and hands it a whole readable file. So a
// reader that should not read a FIFO ends either way, and shows by its result whether it took
// what the FIFO held, however the threads are scheduled. Header-only so that test suites of
// other modules can include it too.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdint>
#include <future>
#include <string>
#include <utility>
#include <vector>

// Makes a FIFO at path; false when it cannot be made.
inline bool MakeFifo(const std::string& path) {
  return mkfifo(path.c_str(), 0600) == 0;
}

// A reader that closes the FIFO before it has been written to makes the write fail with EPIPE
// instead of ending the test process.
class IgnoredBrokenPipe {
 public:
  IgnoredBrokenPipe() : previous_(std::signal(SIGPIPE, SIG_IGN)) {}
  IgnoredBrokenPipe(const IgnoredBrokenPipe&) = delete;
  IgnoredBrokenPipe& operator=(const IgnoredBrokenPipe&) = delete;
  ~IgnoredBrokenPipe() { std::signal(SIGPIPE, previous_); }

 private:
  void (*previous_)(int);
};

// Runs read on another thread and returns its result, while standing ready to write to the
// FIFO at fifo: the first time read has the FIFO open, it is given bytes and the end of the
// file; any later opening gets the end of the file at once. Only a reader that never opened
// the FIFO, or gave up on it, has none of bytes.
template <typename Read>
auto ReadBesideFedFifo(const std::string& fifo, const std::vector<uint8_t>& bytes, Read read) {
  const IgnoredBrokenPipe ignored;
  auto reading = std::async(std::launch::async, std::move(read));
  bool fed = false;
  while (reading.wait_for(std::chrono::milliseconds(10)) != std::future_status::ready) {
    // Opened without waiting, the write end exists only while a reader has the FIFO open.
    const int fd = open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
      continue;
    }
    if (!fed) {
      fed = true;
      fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
      std::size_t done = 0;
      while (done < bytes.size()) {
        const ssize_t wrote = write(fd, bytes.data() + done, bytes.size() - done);
        if (wrote <= 0) {
          break;
        }
        done += static_cast<std::size_t>(wrote);
      }
    }
    close(fd);
  }
  return reading.get();
}
