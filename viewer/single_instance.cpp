#include "viewer/single_instance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace {

// Shared-memory names are machine-wide, so the block carries the user id like the lock: one
// user's viewer, or a block it left behind, is no obstacle to another user's first viewer.
std::string BlockName() {
  return "/TNDViewerFname-" + std::to_string(getuid());
}

// The lock file lives in the user's runtime folder; without one, in /tmp under a name that
// carries the user id so that users do not lock each other out.
std::string LockFilePath() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime != nullptr && runtime[0] != '\0') {
    return std::string(runtime) + "/TNDViewer.lock";
  }
  return "/tmp/TNDViewer-" + std::to_string(getuid()) + ".lock";
}

// Maps the whole block of an open shared-memory descriptor, or returns nullptr. A block shorter
// than kPathBlockSize (made by something else, or not yet sized) is refused rather than mapped
// past its end.
void* MapBlock(int fd) {
  struct stat status {};
  if (fstat(fd, &status) != 0 || status.st_size < static_cast<off_t>(kPathBlockSize)) {
    return nullptr;
  }
  void* mapping = mmap(nullptr, kPathBlockSize, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  return mapping == MAP_FAILED ? nullptr : mapping;
}

void* CreateBlock() {
  const int fd = shm_open(BlockName().c_str(), O_RDWR | O_CREAT, 0600);
  if (fd < 0) {
    return nullptr;
  }
  void* mapping = nullptr;
  if (ftruncate(fd, kPathBlockSize) == 0) {
    mapping = MapBlock(fd);
  }
  close(fd);
  return mapping;
}

void* OpenExistingBlock() {
  const int fd = shm_open(BlockName().c_str(), O_RDWR, 0);
  if (fd < 0) {
    return nullptr;
  }
  void* mapping = MapBlock(fd);
  close(fd);
  return mapping;
}

}  // namespace

std::string_view PathBlockText(const char* block) {
  return std::string_view(block, strnlen(block, kMaxViewerPathLength));
}

bool WritePathBlock(char* block, std::string_view path) {
  if (path.size() > kMaxViewerPathLength) {
    return false;
  }
  std::memcpy(block, path.data(), path.size());
  std::memset(block + path.size(), 0, kPathBlockSize - path.size());
  return true;
}

ViewerInstance::ViewerInstance(ViewerInstance&& other) noexcept
    : second_(other.second_),
      lockFd_(std::exchange(other.lockFd_, -1)),
      block_(std::exchange(other.block_, nullptr)) {}

ViewerInstance& ViewerInstance::operator=(ViewerInstance&& other) noexcept {
  if (this != &other) {
    release();
    second_ = other.second_;
    lockFd_ = std::exchange(other.lockFd_, -1);
    block_ = std::exchange(other.block_, nullptr);
  }
  return *this;
}

ViewerInstance::~ViewerInstance() {
  release();
}

void ViewerInstance::release() {
  if (block_ != nullptr) {
    munmap(block_, kPathBlockSize);
    block_ = nullptr;
    if (!second_) {
      shm_unlink(BlockName().c_str());
    }
  }
  if (lockFd_ >= 0) {
    close(lockFd_);  // drops the lock
    lockFd_ = -1;
  }
}

ViewerInstance AcquireViewerInstance(std::string_view path) {
  ViewerInstance instance;
  // A lock file that cannot be opened does not tell instances apart; this start then goes on
  // as the first viewer, as it would with no other viewer running.
  instance.lockFd_ = open(LockFilePath().c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (instance.lockFd_ >= 0 && flock(instance.lockFd_, LOCK_EX | LOCK_NB) != 0 &&
      errno == EWOULDBLOCK) {
    instance.second_ = true;
    close(instance.lockFd_);
    instance.lockFd_ = -1;
  }
  instance.block_ = instance.second_ ? OpenExistingBlock() : CreateBlock();
  if (instance.block_ != nullptr) {
    char* block = instance.block();
    std::memset(block, 0, kPathBlockSize);
    if (path.size() <= kMaxViewerPathLength) {
      std::memcpy(block, path.data(), path.size());
    }
  }
  return instance;
}

std::string ViewerArgumentPath(int argc, const char* const* argv) {
  if (argc < 2 || argv[1] == nullptr) {
    return {};
  }
  std::string path = argv[1];
  if (path.size() > kMaxViewerPathLength) {
    return {};
  }
  return path;
}
