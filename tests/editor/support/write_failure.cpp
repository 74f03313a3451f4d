#include "tests/editor/support/write_failure.h"

#include <stdexcept>

WriteFailure::WriteFailure(std::size_t allowedBytes) {
  if (getrlimit(RLIMIT_FSIZE, &previous_) != 0) {
    throw std::runtime_error("cannot read the file-size limit");
  }
  previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
  rlimit limited = previous_;
  limited.rlim_cur = allowedBytes;
  if (setrlimit(RLIMIT_FSIZE, &limited) != 0) {
    throw std::runtime_error("cannot set the file-size limit");
  }
}

WriteFailure::~WriteFailure() {
  setrlimit(RLIMIT_FSIZE, &previous_);
  std::signal(SIGXFSZ, previousHandler_);
}
