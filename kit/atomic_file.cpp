#include "kit/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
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

// Copies the file `from` with its permission bits into the open, empty file `to`.
bool CopyFile(const std::string& from, int to) {
  const int source = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (source < 0) {
    return false;
  }
  struct stat status;
  bool copied = ::fstat(source, &status) == 0 && S_ISREG(status.st_mode);
  std::vector<char> buffer(1 << 16);
  while (copied) {
    const ssize_t got = ::read(source, buffer.data(), buffer.size());
    if (got < 0 && errno == EINTR) {
      continue;
    }
    if (got <= 0) {
      copied = got == 0;
      break;
    }
    copied = WriteAll(to, buffer.data(), static_cast<size_t>(got));
  }
  ::close(source);
  return copied && ::fchmod(to, status.st_mode & 07777) == 0;
}

// Keeps the file at `path` under a new name beside it, `kept`, from where it can be renamed
// back: a second hard link, or a copy where the file system has no hard links. `kept` is empty
// when there was no file. False when an existing file could not be kept.
bool KeepPreviousFile(const std::string& path, std::string& kept) {
  kept.clear();
  std::string name;
  const int placeholder = CreateTempBeside(path, name);
  if (placeholder < 0) {
    return false;
  }
  // The placeholder only reserved a free name for the link.
  ::close(placeholder);
  ::unlink(name.c_str());
  if (::link(path.c_str(), name.c_str()) == 0) {
    kept = name;
    return true;
  }
  if (errno == ENOENT) {
    return true;
  }
  const int copy = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (copy < 0) {
    return false;
  }
  const bool copied = CopyFile(path, copy);
  if (::close(copy) != 0 || !copied) {
    ::unlink(name.c_str());
    return false;
  }
  kept = name;
  return true;
}

void SyncFolderOf(const std::string& path) {
  Announce(AtomicFile::Step::SyncFolder, FolderOf(path));
  const int folder = ::open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder >= 0) {
    ::fsync(folder);
    ::close(folder);
  }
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
  m_fd = CreateTempBeside(m_targetPath, m_tempPath);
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
  return Finish() && Install();
}

bool AtomicFile::CommitPair(AtomicFile& first, AtomicFile& last) {
  const bool firstFinished = first.Finish();
  const bool lastFinished = last.Finish();
  std::string kept;
  if (!firstFinished || !lastFinished || !KeepPreviousFile(first.m_targetPath, kept)) {
    first.Discard();
    last.Discard();
    return false;
  }
  if (!first.Install()) {
    last.Discard();
    if (!kept.empty()) {
      ::unlink(kept.c_str());
    }
    return false;
  }
  if (!last.Install()) {
    if (kept.empty()) {
      ::unlink(first.m_targetPath.c_str());
    } else {
      Announce(Step::Name, first.m_targetPath);
      std::rename(kept.c_str(), first.m_targetPath.c_str());
    }
    return false;
  }
  if (!kept.empty()) {
    ::unlink(kept.c_str());
  }
  return true;
}

void AtomicFile::SetStepHook(StepHook hook) {
  stepHook = hook;
}

bool AtomicFile::Finish() {
  if (m_fd < 0 || m_failed) {
    Discard();
    return false;
  }
  const bool synced = ::fchmod(m_fd, m_mode) == 0 && ::fsync(m_fd) == 0;
  const bool closed = ::close(m_fd) == 0;
  m_fd = -1;
  if (!synced || !closed) {
    Discard();
    return false;
  }
  return true;
}

bool AtomicFile::Install() {
  if (!m_tempPath.empty() && !m_failed) {
    Announce(Step::Name, m_targetPath);
  }
  if (m_tempPath.empty() || m_failed ||
      std::rename(m_tempPath.c_str(), m_targetPath.c_str()) != 0) {
    Discard();
    return false;
  }
  m_tempPath.clear();
  // Make the rename itself durable; the file is in place whatever this returns.
  SyncFolderOf(m_targetPath);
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
