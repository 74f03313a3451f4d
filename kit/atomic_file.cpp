#include "kit/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <optional>
#include <random>
#include <vector>

namespace {

AtomicFile::StepHook stepHook = nullptr;

void Announce(AtomicFile::Step step, const std::string& path) {
  if (stepHook) {
    stepHook(step, path);
  }
}

// The process's umask, read without changing it (umask() would, for every thread).
mode_t CurrentUmask() {
  std::FILE* status = std::fopen("/proc/self/status", "r");
  mode_t mask = 022;
  if (!status) {
    return mask;
  }
  char line[256];
  while (std::fgets(line, sizeof line, status)) {
    unsigned value = 0;
    if (std::sscanf(line, "Umask: %o", &value) == 1) {
      mask = static_cast<mode_t>(value);
      break;
    }
  }
  std::fclose(status);
  return mask;
}

std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) {
    return ".";
  }
  return slash == 0 ? "/" : path.substr(0, slash);
}

// The file a write to `path` reaches: `path` itself, or the end of its chain of symbolic
// links (which need not exist yet). Nothing for a chain that does not end, which a rename
// would otherwise replace with a regular file.
std::optional<std::string> FollowLinks(std::string path) {
  constexpr int kMaxLinks = 40;  // the kernel's own limit for one lookup
  for (int links = 0; links <= kMaxLinks; ++links) {
    struct stat status;
    if (::lstat(path.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) {
      return path;
    }
    std::vector<char> text(static_cast<size_t>(status.st_size) + 2);
    const ssize_t length = ::readlink(path.c_str(), text.data(), text.size());
    if (length <= 0 || static_cast<size_t>(length) >= text.size()) {
      return std::nullopt;  // changed while it was read
    }
    const std::string target(text.data(), static_cast<size_t>(length));
    path = target[0] == '/' ? target : FolderOf(path) + "/" + target;
  }
  return std::nullopt;
}

// A new unnamed file in `folder`, which has no name until it is linked into a folder; a crash
// before that leaves nothing. -1, with errno set, when it cannot be made.
int CreateUnnamedIn(const std::string& folder, mode_t mode) {
  return ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
}

// A new temporary file beside `path`: its descriptor, and its name in `tempPath`.
int CreateTempBeside(const std::string& path, std::string& tempPath) {
  std::vector<char> pattern(path.begin(), path.end());
  const char suffix[] = ".tmpXXXXXX";
  pattern.insert(pattern.end(), suffix, suffix + sizeof suffix);
  const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
  if (fd >= 0) {
    tempPath = pattern.data();
  }
  return fd;
}

// Gives the open file `fd` the name `path`, which must be free (else EEXIST). errno tells why
// it failed.
bool LinkOpenFile(int fd, const std::string& path) {
  char self[32];
  std::snprintf(self, sizeof self, "/proc/self/fd/%d", fd);
  return ::linkat(AT_FDCWD, self, AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0;
}

// Gives the open file `fd` a free name beside `path` ("<path>.tmpXXXXXX"), returned in
// `tempPath`.
bool LinkUnderTempName(int fd, const std::string& path, std::string& tempPath) {
  static constexpr char kLetters[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::random_device random;
  std::uniform_int_distribution<size_t> letter(0, sizeof kLetters - 2);
  constexpr int kAttempts = 100;
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    std::string name = path + ".tmp";
    for (int i = 0; i < 6; ++i) {
      name += kLetters[letter(random)];
    }
    if (LinkOpenFile(fd, name)) {
      tempPath = std::move(name);
      return true;
    }
    if (errno != EEXIST) {
      return false;
    }
  }
  return false;
}

// An open file descriptor, or -1, closed when it goes.
class Descriptor {
 public:
  explicit Descriptor(int fd) : m_fd(fd) {}
  ~Descriptor() {
    if (m_fd >= 0) {
      ::close(m_fd);
    }
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;

  int Get() const { return m_fd; }

 private:
  int m_fd;
};

// The file under `path`, opened so that it can be written back after another file has taken
// its name: its descriptor, or -1 when no file stands there. Nothing when one stands there
// that cannot be kept this way (not a regular file, or not readable). An open descriptor
// keeps the replaced file's bytes without a second name that a crash could leave behind.
std::optional<int> OpenPrevious(const std::string& path) {
  // Not blocking: a FIFO under the name would wait for a writer.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    return errno == ENOENT ? std::optional<int>(-1) : std::nullopt;
  }
  struct stat status;
  if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
    ::close(fd);
    return std::nullopt;
  }
  return fd;
}

// Writes the bytes of the open file `previous` back under `path`, as a save of its own.
bool PutBack(int previous, const std::string& path) {
  AtomicFile file(path);
  std::vector<char> buffer(1 << 16);
  for (;;) {
    const ssize_t got = ::read(previous, buffer.data(), buffer.size());
    if (got < 0 && errno == EINTR) {
      continue;
    }
    if (got < 0) {
      return false;
    }
    if (got == 0) {
      return file.Commit();
    }
    if (!file.Write(buffer.data(), static_cast<size_t>(got))) {
      return false;
    }
  }
}

bool WriteAll(int fd, const char* bytes, size_t size) {
  while (size > 0) {
    const ssize_t written = ::write(fd, bytes, size);
    if (written < 0 && errno == EINTR) {
      continue;
    }
    if (written <= 0) {
      return false;
    }
    bytes += written;
    size -= static_cast<size_t>(written);
  }
  return true;
}

// Makes the names in the folder of `path` durable. False when the folder's sync failed: a
// rename in it may then not survive a crash. Two failures count as synced, because no save
// could ever succeed there otherwise and nothing better can be done: a file system that cannot
// sync a folder at all (EINVAL), and a folder this user may write to but not read, which cannot
// be opened for its sync (EACCES). Any other failure to open the folder (out of descriptors or
// memory, a failing disk) fails like a failed sync: the names were never made durable.
bool SyncFolderOf(const std::string& path) {
  const std::string name = FolderOf(path);
  Announce(AtomicFile::Step::SyncFolder, name);
  const int folder = ::open(name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder < 0) {
    return errno == EACCES;
  }
  const bool synced = ::fsync(folder) == 0 || errno == EINVAL;
  ::close(folder);
  return synced;
}

}  // namespace

AtomicFile::AtomicFile(const std::string& targetPath) {
  std::optional<std::string> target = FollowLinks(targetPath);
  if (!target) {
    return;
  }
  m_targetPath = std::move(*target);
  struct stat status;
  if (::stat(m_targetPath.c_str(), &status) == 0) {
    if (::access(m_targetPath.c_str(), W_OK) != 0 ||
        (status.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) {
      return;
    }
    m_mode = status.st_mode & 07777;
  } else {
    m_mode = 0666 & ~CurrentUmask();
  }
  const std::string folder = FolderOf(m_targetPath);
  m_fd = CreateUnnamedIn(folder, m_mode);
  // File systems without unnamed files refuse them with one of these.
  if (m_fd < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) {
    m_fd = CreateTempBeside(m_targetPath, m_tempPath);
  }
}

AtomicFile::~AtomicFile() {
  Discard();
}

bool AtomicFile::Write(const void* data, size_t size) {
  if (m_fd < 0 || m_failed || !WriteAll(m_fd, static_cast<const char*>(data), size)) {
    m_failed = true;
    return false;
  }
  return true;
}

bool AtomicFile::Commit() {
  if (!Finish() || !Install()) {
    return false;
  }
  // The file is in place whatever the sync does, but a save whose name may not survive a
  // crash has failed.
  return SyncFolderOf(m_targetPath);
}

bool AtomicFile::CommitPair(AtomicFile& first, AtomicFile& last) {
  const bool firstFinished = first.Finish();
  const bool lastFinished = last.Finish();
  const std::optional<int> previous =
      firstFinished && lastFinished ? OpenPrevious(first.m_targetPath) : std::nullopt;
  if (!previous) {
    first.Discard();
    last.Discard();
    return false;
  }
  const Descriptor previousFirst(*previous);
  if (!first.Install()) {
    last.Discard();
    return false;
  }
  if (!last.Install()) {
    if (previousFirst.Get() >= 0) {
      PutBack(previousFirst.Get(), first.m_targetPath);
    } else {
      ::unlink(first.m_targetPath.c_str());
      SyncFolderOf(first.m_targetPath);
    }
    return false;
  }
  const bool firstSynced = SyncFolderOf(first.m_targetPath);
  const bool lastSynced = FolderOf(last.m_targetPath) == FolderOf(first.m_targetPath) ||
                          SyncFolderOf(last.m_targetPath);
  return firstSynced && lastSynced;
}

void AtomicFile::SetStepHook(StepHook hook) {
  stepHook = hook;
}

bool AtomicFile::Finish() {
  if (m_fd < 0 || m_failed || ::fchmod(m_fd, m_mode) != 0 || ::fsync(m_fd) != 0) {
    Discard();
    return false;
  }
  return true;
}

bool AtomicFile::Install() {
  if (m_fd < 0 || m_failed) {
    Discard();
    return false;
  }
  Announce(Step::Name, m_targetPath);
  // An unnamed file takes the target's name at once where it is free; else it is linked under
  // a temporary name and renamed over the target right away, as a named temporary file is.
  bool inPlace = false;
  if (m_tempPath.empty()) {
    inPlace = LinkOpenFile(m_fd, m_targetPath);
    if (!inPlace && (errno != EEXIST || !LinkUnderTempName(m_fd, m_targetPath, m_tempPath))) {
      Discard();
      return false;
    }
  }
  const bool closed = ::close(m_fd) == 0;
  m_fd = -1;
  if (!closed && inPlace) {
    ::unlink(m_targetPath.c_str());  // no file stood there before
  }
  if (!closed || (!inPlace && std::rename(m_tempPath.c_str(), m_targetPath.c_str()) != 0)) {
    Discard();
    return false;
  }
  m_tempPath.clear();
  return true;
}

void AtomicFile::Discard() {
  if (m_fd >= 0) {
    ::close(m_fd);
    m_fd = -1;
  }
  if (!m_tempPath.empty()) {
    ::unlink(m_tempPath.c_str());
    m_tempPath.clear();
  }
  m_failed = true;
}
