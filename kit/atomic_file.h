// Writing a file so that an existing file of that name is never destroyed by a failed
// write: the bytes go to a temporary file in the same folder ("<target>.tmpXXXXXX"), and
// only Commit, after every write succeeded and the data reached the disk, renames it over
// the target. A writer destroyed without a successful Commit removes its temporary file
// and leaves the target as it was.
//
//   AtomicFile file("out/frame0001.png");
//   if (!file.IsOpen() || !file.Write(data, size) || !file.Commit()) { /* target untouched */ }
#ifndef KIT_ATOMIC_FILE_H_INCLUDED
#define KIT_ATOMIC_FILE_H_INCLUDED

#include <cstddef>
#include <string>

class AtomicFile {
 public:
  // Creates the temporary file; IsOpen tells whether that worked.
  explicit AtomicFile(std::string targetPath);
  ~AtomicFile();
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;

  bool IsOpen() const { return m_fd >= 0; }

  // Appends the bytes. False when the file is not open, a write fails or writes short;
  // after a failure every later Write and Commit fails too.
  bool Write(const void* data, size_t size);

  // Flushes the data to the disk, gives the file the usual permissions (0666 less the
  // umask) and renames it over the target. False (target untouched, temporary file
  // removed) when anything failed, now or in an earlier Write.
  bool Commit();

 private:
  void Discard();

  std::string m_targetPath;
  std::string m_tempPath;
  int m_fd = -1;
  bool m_failed = false;
};

#endif  // KIT_ATOMIC_FILE_H_INCLUDED
