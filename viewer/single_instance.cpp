#include "viewer/single_instance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <utility>

namespace {

// Shared-memory names are machine-wide, so the block carries the user id: one user's viewer,
// or a block it left behind, is no obstacle to another user's first viewer. A start whose
// environment names a key of its own (test runs do) gets a block, and so a first viewer, apart
// from every start without it.
std::string BlockName() {
  std::string name = "/TNDViewerFname-" + std::to_string(getuid());
  const char* key = std::getenv("TNDVIEWER_INSTANCE_KEY");
  if (key != nullptr && key[0] != '\0') {
    name += '-';
    name += key;
  }
  return name;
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

// True while fd is the block the name stands for. A first viewer that ends removes the name
// before it drops its lock, so a start that opened the block just before that finds the lock
// free on a block nobody else will open again.
bool IsNamedBlock(int fd, const std::string& name) {
  const int named = shm_open(name.c_str(), O_RDONLY, 0);
  if (named < 0) {
    return false;
  }
  struct stat opened {};
  struct stat current {};
  const bool same = fstat(fd, &opened) == 0 && fstat(named, &current) == 0 &&
                    opened.st_dev == current.st_dev && opened.st_ino == current.st_ino;
  close(named);
  return same;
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
      name_(std::move(other.name_)),
      lockFd_(std::exchange(other.lockFd_, -1)),
      block_(std::exchange(other.block_, nullptr)) {}

ViewerInstance& ViewerInstance::operator=(ViewerInstance&& other) noexcept {
  if (this != &other) {
    release();
    second_ = other.second_;
    name_ = std::move(other.name_);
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
  }
  if (lockFd_ >= 0) {
    // The name goes while the lock is still held, so no later start can take the lock on this
    // block and believe itself first.
    shm_unlink(name_.c_str());
    close(lockFd_);  // drops the lock
    lockFd_ = -1;
  }
}

ViewerInstance AcquireViewerInstance(std::string_view path) {
  ViewerInstance instance;
  instance.name_ = BlockName();
  const std::string& name = instance.name_;
  // The block is its own lock: whoever holds an exclusive lock on it is the first viewer of
  // its name, and a later start that finds it locked is second.
  int fd = -1;
  for (;;) {
    fd = shm_open(name.c_str(), O_RDWR | O_CREAT, 0600);
    if (fd < 0) {
      return instance;
    }
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
      // A lock that cannot be taken for another reason does not tell instances apart; this
      // start then goes on as the first viewer, as it would with no other viewer running.
      instance.second_ = errno == EWOULDBLOCK;
      break;
    }
    if (IsNamedBlock(fd, name)) {
      break;
    }
    close(fd);
  }
  if (instance.second_) {
    instance.block_ = MapBlock(fd);
    close(fd);
  } else {
    instance.lockFd_ = fd;  // held, with its lock, until the first viewer ends
    if (ftruncate(fd, kPathBlockSize) == 0) {
      instance.block_ = MapBlock(fd);
    }
  }
  // The running viewer compares the block with its path every frame, without a lock. A path
  // the block holds already is left as it is: rewritten, the block would be empty for a moment,
  // and a viewer that looked then would drop its file and open it again.
  if (instance.block_ != nullptr && PathBlockText(instance.block()) != path) {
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
  // The running viewer has a working folder of its own, so a relative path is completed here.
  // It is not normalised: with a symbolic link in the path, removing "dir/.." could name
  // another folder.
  std::error_code error;
  std::string path = std::filesystem::absolute(argv[1], error).string();
  if (error || path.size() > kMaxViewerPathLength) {
    return {};
  }
  return path;
}
