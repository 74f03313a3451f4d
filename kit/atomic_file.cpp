#include "kit/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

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

}  // namespace

AtomicFile::AtomicFile(std::string targetPath) : m_targetPath(std::move(targetPath)) {
  std::vector<char> pattern(m_targetPath.begin(), m_targetPath.end());
  const char suffix[] = ".tmpXXXXXX";
  pattern.insert(pattern.end(), suffix, suffix + sizeof suffix);
  m_fd = mkostemp(pattern.data(), O_CLOEXEC);
  if (m_fd >= 0) {
    m_tempPath = pattern.data();
  }
}

AtomicFile::~AtomicFile() {
  Discard();
}

bool AtomicFile::Write(const void* data, size_t size) {
  if (m_fd < 0 || m_failed) {
    m_failed = true;
    return false;
  }
  const char* bytes = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t written = ::write(m_fd, bytes, size);
    if (written < 0 && errno == EINTR) {
      continue;
    }
    if (written <= 0) {
      m_failed = true;
      return false;
    }
    bytes += written;
    size -= static_cast<size_t>(written);
  }
  return true;
}

bool AtomicFile::Commit() {
  if (m_fd < 0 || m_failed) {
    Discard();
    return false;
  }
  const bool synced = ::fchmod(m_fd, 0666 & ~CurrentUmask()) == 0 && ::fsync(m_fd) == 0;
  const bool closed = ::close(m_fd) == 0;
  m_fd = -1;
  if (!synced || !closed || std::rename(m_tempPath.c_str(), m_targetPath.c_str()) != 0) {
    Discard();
    return false;
  }
  m_tempPath.clear();
  // Make the rename itself durable; the file is in place whatever this returns.
  const int folder = ::open(FolderOf(m_targetPath).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder >= 0) {
    ::fsync(folder);
    ::close(folder);
  }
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
