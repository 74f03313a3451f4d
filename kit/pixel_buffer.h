// The pixel memory of one image: a fixed number of pixels that are all zero when it is made,
// without a pass over them. Images are large (a 1080p key image's texture is 16 MB) and most of
// them are written in full before they are read (a decoded file) or are mostly never written
// (the power-of-two padding of a texture), so clearing them by hand would only cost time and
// resident memory.
//
// Large buffers take their own pages straight from the system: they are zero until written,
// a page never written costs no memory, and freeing hands the pages back at once, so a later
// image of the same size never gets reused heap memory that would have to be cleared again.
// Small buffers come from calloc, which clears what it reuses.
#ifndef KIT_PIXEL_BUFFER_H_INCLUDED
#define KIT_PIXEL_BUFFER_H_INCLUDED

#include <cstddef>
#include <cstdint>

// One pixel as a little-endian word: bytes R, G, B, A in memory, so red is bits 0-7 and
// alpha bits 24-31.
using Pixel = uint32_t;

class PixelBuffer {
 public:
  PixelBuffer() = default;
  // count pixels, all zero; throws std::bad_alloc when the memory cannot be had.
  explicit PixelBuffer(size_t count);
  ~PixelBuffer();

  // Images are shared, never copied: a copy of a texture would be an accident.
  PixelBuffer(const PixelBuffer&) = delete;
  PixelBuffer& operator=(const PixelBuffer&) = delete;
  PixelBuffer(PixelBuffer&& other) noexcept;
  PixelBuffer& operator=(PixelBuffer&& other) noexcept;

  size_t size() const { return m_count; }
  Pixel* data() { return m_pixels; }
  const Pixel* data() const { return m_pixels; }
  Pixel* begin() { return m_pixels; }
  Pixel* end() { return m_pixels + m_count; }
  const Pixel* begin() const { return m_pixels; }
  const Pixel* end() const { return m_pixels + m_count; }

 private:
  void Release() noexcept;

  Pixel* m_pixels = nullptr;
  size_t m_count = 0;
};

#endif  // KIT_PIXEL_BUFFER_H_INCLUDED
