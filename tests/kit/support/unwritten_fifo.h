// Runs code that opens a FIFO no process writes to. A reader that opens such a FIFO waits for
// a writer; the helper notices that and then plays the writer once, so that a test of a
// loader that waits fails instead of hanging. Header-only so that test suites of other modules
// can include it too.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <string>

// Makes a FIFO at path; false when it cannot be made.
inline bool MakeFifo(const std::string& path) {
  return mkfifo(path.c_str(), 0600) == 0;
}

// Runs load on another thread. Returns true when it ended by itself; false when it was still
// waiting after a few seconds, in which case the FIFO is opened for writing and closed so that
// load sees the end of the file and ends.
template <typename Load>
bool EndsWithoutAWriter(const std::string& fifo, Load load) {
  std::future<void> done = std::async(std::launch::async, load);
  if (done.wait_for(std::chrono::seconds(5)) == std::future_status::ready) {
    done.get();
    return true;
  }
  while (done.wait_for(std::chrono::milliseconds(10)) != std::future_status::ready) {
    const int writer = open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (writer >= 0) {
      close(writer);
    }
  }
  done.get();
  return false;
}
