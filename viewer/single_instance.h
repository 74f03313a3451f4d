#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// The shared block that hands a path to the running viewer holds a zero-terminated path of at
// most kMaxViewerPathLength bytes.
inline constexpr std::size_t kPathBlockSize = 512;
inline constexpr std::size_t kMaxViewerPathLength = kPathBlockSize - 1;

// The text of a shared block: up to its first zero byte, and never past its last byte even when
// another process left no terminator there.
std::string_view PathBlockText(const char* block);

// Writes path into the block, zero-filling the rest. A path longer than kMaxViewerPathLength is
// refused (returns false, block unchanged), so it can never be cut into another file's name.
bool WritePathBlock(char* block, std::string_view path);

// This process's claim on the single viewer of its user. The block is the POSIX shared memory
// "/TNDViewerFname-<user id>" of kPathBlockSize bytes, or "/TNDViewerFname-<user id>-<key>"
// when the environment variable TNDVIEWER_INSTANCE_KEY holds a key (so that a test run never
// meets the user's viewer). The block is also the lock: the first viewer holds an exclusive
// lock on it for its whole life (taking over a block that a killed viewer left behind), so
// there is exactly one first viewer per name; a later start finds it locked, writes its path
// into it and ends. Move-only; the destructor releases the mapping, and in the first viewer
// also removes the shared memory and drops the lock.
class ViewerInstance {
 public:
  ViewerInstance() = default;
  ViewerInstance(ViewerInstance&& other) noexcept;
  ViewerInstance& operator=(ViewerInstance&& other) noexcept;
  ViewerInstance(const ViewerInstance&) = delete;
  ViewerInstance& operator=(const ViewerInstance&) = delete;
  ~ViewerInstance();

  // True in a later start, which has handed its path over (or had no block to hand it to)
  // and must end.
  bool isSecond() const { return second_; }
  // The mapped block, or nullptr when it could not be created or opened.
  char* block() const { return static_cast<char*>(block_); }

 private:
  friend ViewerInstance AcquireViewerInstance(std::string_view path);
  void release();

  bool second_ = false;
  std::string name_;  // of the block
  int lockFd_ = -1;   // the first viewer's open block, which holds its lock
  void* block_ = nullptr;
};

// Claims the single viewer and puts path (empty for none) into the block. A block that already
// holds path is left untouched; any other is zero-filled before path goes in, so a start without
// a path leaves it empty. A path longer than kMaxViewerPathLength counts as none.
ViewerInstance AcquireViewerInstance(std::string_view path);

// The program's file argument, argv[1], made absolute against this process's working folder
// without resolving links, so that the running viewer opens the file this start named and steps
// through the folder as the user wrote it. Empty when there is no argument or its absolute form
// is longer than kMaxViewerPathLength bytes.
std::string ViewerArgumentPath(int argc, const char* const* argv);
