#include "kit/pixel_buffer.h"

#include <sys/mman.h>

#include <cstdlib>
#include <limits>
#include <new>
#include <utility>

namespace {

// From this size on a buffer has pages of its own. Below it, a mapping's system calls and
// whole pages would cost more than calloc clearing a few reused bytes.
constexpr size_t kOwnPagesFrom = 256 * 1024;

// From this size on a buffer asks for huge pages where the system offers them on request: a
// 1080p picture then faults in 4 pages rather than 2,000, which halves the time to take key
// images. A huge page only partly written, where a picture ends inside its texture, is resident
// in full: at most 2 MB more per image, while the padding beyond it stays free.
constexpr size_t kHugePagesFrom = 2 * 1024 * 1024;

// AddressSanitizer checks the bounds of heap blocks, not of mappings of our own: in its builds
// every buffer comes from calloc, so that a draw running past an image's end is caught.
// GCC names it with a macro, clang with a feature.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kOwnPages = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kOwnPages = false;
#else
constexpr bool kOwnPages = true;
#endif
#else
constexpr bool kOwnPages = true;
#endif

bool HasOwnPages(size_t bytes) {
  return kOwnPages && bytes >= kOwnPagesFrom;
}

}  // namespace

PixelBuffer::PixelBuffer(size_t count) {
  if (count == 0) {
    return;
  }
  if (count > std::numeric_limits<size_t>::max() / sizeof(Pixel)) {
    throw std::bad_alloc();
  }
  const size_t bytes = count * sizeof(Pixel);
  void* memory = nullptr;
  if (HasOwnPages(bytes)) {
    memory = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED) {
      throw std::bad_alloc();
    }
    if (bytes >= kHugePagesFrom) {
      // Only a hint: without huge pages the buffer works the same.
      ::madvise(memory, bytes, MADV_HUGEPAGE);
    }
  } else {
    memory = std::calloc(count, sizeof(Pixel));
    if (memory == nullptr) {
      throw std::bad_alloc();
    }
  }
  m_pixels = static_cast<Pixel*>(memory);
  m_count = count;
}

PixelBuffer::~PixelBuffer() {
  Release();
}

PixelBuffer::PixelBuffer(PixelBuffer&& other) noexcept
    : m_pixels(std::exchange(other.m_pixels, nullptr)), m_count(std::exchange(other.m_count, 0)) {}

PixelBuffer& PixelBuffer::operator=(PixelBuffer&& other) noexcept {
  if (this != &other) {
    Release();
    m_pixels = std::exchange(other.m_pixels, nullptr);
    m_count = std::exchange(other.m_count, 0);
  }
  return *this;
}

void PixelBuffer::Release() noexcept {
  if (m_pixels == nullptr) {
    return;
  }
  const size_t bytes = m_count * sizeof(Pixel);
  if (HasOwnPages(bytes)) {
    ::munmap(m_pixels, bytes);
  } else {
    std::free(m_pixels);
  }
  m_pixels = nullptr;
  m_count = 0;
}
