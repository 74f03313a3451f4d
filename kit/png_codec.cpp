// libpng reports errors by longjmp. The functions that call libpng therefore hold no
// object with a destructor between their setjmp and their return: buffers and the file live
// in the caller's frame, which a longjmp never crosses.
#include "kit/png_codec.h"

#include <fcntl.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "kit/kit.h"

namespace {

[[noreturn]] void OnPngError(png_structp png, png_const_charp) {
  png_longjmp(png, 1);
}

void OnPngWarning(png_structp, png_const_charp) {}

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

// The file at path opened for reading, with its size in bytes; nullptr unless it is a regular
// file. The type is checked before opening, because opening a FIFO waits for a writer that may
// never come.
FilePtr OpenRegularFile(const char* path, off_t* size) {
  struct stat status {};
  if (!path || ::stat(path, &status) != 0 || !S_ISREG(status.st_mode)) {
    return nullptr;
  }
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    return nullptr;
  }
  std::FILE* file = nullptr;
  if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) ||
      (file = ::fdopen(fd, "rb")) == nullptr) {
    ::close(fd);
    return nullptr;
  }
  *size = status.st_size;
  return FilePtr(file);
}

// Every PNG opens with an 8-byte signature and then its header chunk (IHDR): its 4-byte
// length (13), its type, and the image's width and height, each 4 bytes, most significant
// first.
constexpr size_t kSignatureBytes = 8;
constexpr size_t kSizeBytes = 24;

uint32_t ReadBigEndian(const png_byte* bytes) {
  return static_cast<uint32_t>(bytes[0]) << 24 | static_cast<uint32_t>(bytes[1]) << 16 |
         static_cast<uint32_t>(bytes[2]) << 8 | bytes[3];
}

bool WithinPixelLimit(png_uint_32 width, png_uint_32 height) {
  return static_cast<long long>(width) * height <= kMaxDecodedPixels;
}

struct DecodeBuffers {
  PixelBuffer pixels;
  std::vector<png_bytep> rows;
  int width = 0;
  int height = 0;
};

bool ResizeBuffers(DecodeBuffers* buffers, int width, int height) {
  try {
    buffers->pixels = PixelBuffer(static_cast<size_t>(width) * static_cast<size_t>(height));
    buffers->rows.resize(static_cast<size_t>(height));
  } catch (const std::bad_alloc&) {
    return false;
  }
  for (int y = 0; y < height; ++y) {
    buffers->rows[static_cast<size_t>(y)] =
        reinterpret_cast<png_bytep>(buffers->pixels.data() + static_cast<size_t>(y) * width);
  }
  buffers->width = width;
  buffers->height = height;
  return true;
}

// Decodes the rest of a file whose signature was read already, reading it as the decoding
// goes, so that a file refused by its header is never read further.
bool Decode(png_structp png, png_infop info, std::FILE* file, off_t fileSize,
            DecodeBuffers* buffers) {
  if (setjmp(png_jmpbuf(png))) {
    return false;
  }
  png_init_io(png, file);
  png_set_sig_bytes(png, static_cast<int>(kSignatureBytes));
  png_set_user_limits(png, 1u << 20, 1u << 20);
  png_read_info(png, info);
  const png_uint_32 width = png_get_image_width(png, info);
  const png_uint_32 height = png_get_image_height(png, info);
  if (!WithinPixelLimit(width, height)) {
    return false;
  }
  // Deflate packs at most about 1032 bytes into one, so a file far smaller than its
  // declared image is damaged; refuse it before allocating for that image.
  const long double rawBytes = static_cast<long double>(height) *
                               (static_cast<long double>(png_get_rowbytes(png, info)) + 1);
  if (rawBytes > static_cast<long double>(fileSize) * 1100) {
    return false;
  }
  const int colourType = png_get_color_type(png, info);
  png_set_expand(png);
  png_set_scale_16(png);
  png_set_gray_to_rgb(png);
  if (!(colourType & PNG_COLOR_MASK_ALPHA) && !png_get_valid(png, info, PNG_INFO_tRNS)) {
    png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
  }
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  if (png_get_channels(png, info) != 4 || png_get_bit_depth(png, info) != 8 ||
      png_get_rowbytes(png, info) != static_cast<size_t>(width) * 4) {
    return false;
  }
  if (!ResizeBuffers(buffers, static_cast<int>(width), static_cast<int>(height))) {
    return false;
  }
  png_read_image(png, buffers->rows.data());
  png_read_end(png, nullptr);
  return true;
}

struct EncodeSource {
  const Pixel* first;
  size_t pitch;
  int width;
  int height;
  bool withAlpha;
};

void WriteToFile(png_structp png, png_bytep data, size_t length) {
  if (!static_cast<AtomicFile*>(png_get_io_ptr(png))->Write(data, length)) {
    png_error(png, "write failed");
  }
}

void FlushNothing(png_structp) {}

bool Encode(png_structp png, png_infop info, const EncodeSource* source, AtomicFile* file) {
  if (setjmp(png_jmpbuf(png))) {
    return false;
  }
  png_set_write_fn(png, file, WriteToFile, FlushNothing);
  png_set_IHDR(png, info, static_cast<png_uint_32>(source->width),
               static_cast<png_uint_32>(source->height), 8,
               source->withAlpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_ALL_FILTERS);
  png_write_info(png, info);
  if (!source->withAlpha) {
    png_set_filler(png, 0, PNG_FILLER_AFTER);  // drops the fourth byte of every pixel
  }
  for (int y = 0; y < source->height; ++y) {
    const Pixel* row = source->first + static_cast<size_t>(y) * source->pitch;
    png_write_row(png, reinterpret_cast<png_const_bytep>(row));
  }
  png_write_end(png, nullptr);
  return true;
}

}  // namespace

ImagePtr DecodePngFile(const char* path) {
  off_t size = 0;
  const FilePtr file = OpenRegularFile(path, &size);
  std::array<png_byte, kSignatureBytes> signature{};
  if (!file || std::fread(signature.data(), 1, signature.size(), file.get()) != signature.size() ||
      png_sig_cmp(signature.data(), 0, signature.size()) != 0) {
    return nullptr;
  }
  png_structp png =
      png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, OnPngError, OnPngWarning);
  if (!png) {
    return nullptr;
  }
  png_infop info = png_create_info_struct(png);
  DecodeBuffers buffers;
  const bool decoded = info && Decode(png, info, file.get(), size, &buffers);
  png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
  if (!decoded) {
    return nullptr;
  }
  try {
    auto image = std::make_shared<Image>();
    image->width = buffers.width;
    image->height = buffers.height;
    image->pixels = std::move(buffers.pixels);
    return image;
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

bool ReadPngSize(const char* path, int* width, int* height) {
  off_t size = 0;
  const FilePtr file = OpenRegularFile(path, &size);
  std::array<png_byte, kSizeBytes> header{};
  if (!file || std::fread(header.data(), 1, header.size(), file.get()) != header.size() ||
      png_sig_cmp(header.data(), 0, kSignatureBytes) != 0 || ReadBigEndian(&header[8]) != 13 ||
      std::memcmp(&header[12], "IHDR", 4) != 0) {
    return false;
  }
  const png_uint_32 w = ReadBigEndian(&header[16]);
  const png_uint_32 h = ReadBigEndian(&header[20]);
  if (w == 0 || h == 0 || !WithinPixelLimit(w, h)) {
    return false;
  }
  *width = static_cast<int>(w);
  *height = static_cast<int>(h);
  return true;
}

bool EncodePng(const Pixel* first, size_t pitch, int width, int height, bool withAlpha,
               AtomicFile& file) {
  if (width < 1 || height < 1) {
    return false;
  }
  png_structp png =
      png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, OnPngError, OnPngWarning);
  if (!png) {
    return false;
  }
  png_infop info = png_create_info_struct(png);
  const EncodeSource source{first, pitch, width, height, withAlpha};
  const bool encoded = info && Encode(png, info, &source, &file);
  png_destroy_write_struct(&png, info ? &info : nullptr);
  return encoded;
}
