// A private folder for a fuzzer's files, made on first use and removed when the fuzzer ends.
// Code that names its files relative to the working directory runs inside it for one input
// at a time; between inputs the fuzzer is back in the directory it was started from, so the
// relative corpus and artifact paths of its command line keep their meaning.
#pragma once

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

// Held in a plain array: a string object could be destroyed before the removal at exit reads
// it.
inline char scratchFolder[] = "/tmp/tweenary-fuzz-XXXXXX";

inline const char* ScratchFolderPath() {
  static const bool made = [] {
    if (mkdtemp(scratchFolder) == nullptr) {
      return false;
    }
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(scratchFolder, ignored);
    });
    return true;
  }();
  if (!made) {
    std::abort();
  }
  return scratchFolder;
}

// Makes the scratch folder the working directory until it is destroyed, then returns to the
// directory that was current before.
class InScratchFolder {
 public:
  InScratchFolder() : previous_(open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
    if (previous_ < 0 || chdir(ScratchFolderPath()) != 0) {
      std::abort();
    }
  }
  InScratchFolder(const InScratchFolder&) = delete;
  InScratchFolder& operator=(const InScratchFolder&) = delete;
  ~InScratchFolder() {
    if (fchdir(previous_) != 0) {
      std::abort();
    }
    close(previous_);
  }

 private:
  int previous_;
};
