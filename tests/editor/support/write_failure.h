// Makes every file write of this process fail beyond a few bytes, the way a full disk does,
// until the object is destroyed (a file-size limit; the signal it raises is ignored so the
// write itself reports the failure).
#pragma once

#include <sys/resource.h>

#include <csignal>
#include <cstddef>

class WriteFailure {
 public:
  explicit WriteFailure(std::size_t allowedBytes = 16);
  ~WriteFailure();
  WriteFailure(const WriteFailure&) = delete;
  WriteFailure& operator=(const WriteFailure&) = delete;

 private:
  rlimit previous_{};
  void (*previousHandler_)(int) = nullptr;
};
