/*
 * Tests how the kit loads and saves PNG files. Test PNGs of each colour type, bit depth and
 * interlace mode are written with libpng itself. They are read back three ways: as pixel images,
 * as kit images and through GetImageFileSize. Further tests cover the premultiply-on-load setting,
 * decoding on other threads, damaged and foreign files, oversized sparse files, FIFOs, and saving
 * draw targets including failed writes. Each test works in a folder of its own, and TearDown
 * resets drawing and premultiplication so no setting leaks into the next test.
 */
#include <gtest/gtest.h>
#include <png.h>
#include <sys/resource.h>
#include <zlib.h>

#include <array>
#include <csetjmp>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "kit/back_buffer.h"
#include "kit/kit.h"
#include "tests/kit/support/fed_fifo.h"
#include "tests/kit/support/kit_pixels.h"

namespace {

namespace fs = std::filesystem;

class ImageFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The folder is named after the running test, so tests never see each other's files.
    m_folder = MakeTestFolder(::testing::UnitTest::GetInstance()->current_test_info()->name());
  }
  void TearDown() override {
    // Tests change the draw target and premultiplication; both are reset here because either one
    // changes what later loads and saves produce.
    ResetKitDrawing();
    SetPremultiplyOnLoad(0);
  }
  std::string Path(const std::string& name) const { return m_folder + "/" + name; }

  std::string m_folder;
};

// Describes one PNG for WritePng. rows holds height rows of equal length, already packed at the
// bit depth. For example, 3 pixels at 4 bits take 2 bytes per row.
struct PngSpec {
  int width;
  int height;
  int colourType;
  int bitDepth;
  bool interlaced;
  std::vector<uint8_t> rows;          // packed as the file stores them
  std::vector<png_color> palette;     // for palette images
  std::vector<uint8_t> transparency;  // tRNS: palette alphas
  png_color_16 transparentColour{};   // tRNS for grey or RGB images
  bool hasTransparentColour = false;
};

// Writes a PNG of any kind with libpng itself.
bool WritePng(const std::string& path, const PngSpec& spec) {
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file)
    return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // The row length comes from dividing the buffer evenly, so rows must hold exactly height rows.
  const size_t rowBytes = spec.rows.size() / spec.height;
  bool written = false;
  if (!setjmp(png_jmpbuf(png))) {
    png_init_io(png, file);
    png_set_IHDR(png, info, spec.width, spec.height, spec.bitDepth, spec.colourType,
                 spec.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (!spec.palette.empty()) {
      png_set_PLTE(png, info, spec.palette.data(), static_cast<int>(spec.palette.size()));
    }
    if (!spec.transparency.empty() || spec.hasTransparentColour) {
      png_set_tRNS(png, info, spec.transparency.data(), static_cast<int>(spec.transparency.size()),
                   spec.hasTransparentColour ? &spec.transparentColour : nullptr);
    }
    png_write_info(png, info);
    // png_set_interlace_handling returns 7 for Adam7 and 1 otherwise. Every pass is handed all
    // full rows, and libpng takes from each the pixels that belong to that pass.
    const int passes = png_set_interlace_handling(png);
    for (int pass = 0; pass < passes; ++pass) {
      for (int y = 0; y < spec.height; ++y) {
        png_write_row(png, spec.rows.data() + y * rowBytes);
      }
    }
    png_write_end(png, nullptr);
    written = true;
  }
  png_destroy_write_struct(&png, &info);
  std::fclose(file);
  return written;
}

// Returns the pixels in row-major order. Each channel starts at -1 so a pixel the getter failed to
// fill shows up in the comparison.
std::vector<Pixel> ReadPixelImage(const std::string& path, int width, int height) {
  const int image = LoadPixelImage(path.c_str());
  EXPECT_GE(image, 1) << path;
  std::vector<Pixel> pixels;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      int r = -1, g = -1, b = -1, a = -1;
      EXPECT_EQ(GetPixelImagePixel(image, x, y, &r, &g, &b, &a), 0);
      pixels.push_back(PackPixel(r, g, b, a));
    }
  }
  DeletePixelImage(image);
  return pixels;
}

// A file that cannot be opened reads as no bytes, because the stream buffer is at end from the
// start.
std::vector<uint8_t> FileBytes(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
}

// The signature and header chunk of an 8-bit RGBA PNG of width x height, and nothing else.
std::vector<uint8_t> PngHeader(uint32_t width, uint32_t height) {
  std::vector<uint8_t> bytes = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n',
                                0,    0,   0,   13,  'I',  'H',  'D',  'R'};
  // Width and height are stored big-endian, most significant byte first.
  for (const uint32_t value : {width, height}) {
    for (int shift = 24; shift >= 0; shift -= 8) {
      bytes.push_back(static_cast<uint8_t>(value >> shift));
    }
  }
  // Bit depth 8, RGBA colour type, then compression, filter and interlace all 0.
  bytes.insert(bytes.end(), {8, PNG_COLOR_TYPE_RGB_ALPHA, 0, 0, 0});
  // The CRC covers the chunk type and data, not the length: the 4 + 13 = 17 bytes from offset 12.
  const uLong crc = crc32(crc32(0, nullptr, 0), bytes.data() + 12, 17);
  for (int shift = 24; shift >= 0; shift -= 8) {
    bytes.push_back(static_cast<uint8_t>(crc >> shift));
  }
  return bytes;
}

// What this thread has read from files so far, in bytes, as the kernel counts it.
uint64_t BytesReadByThisThread() {
  std::ifstream io("/proc/thread-self/io");
  std::string key;
  uint64_t value = 0;
  // The file holds "key: value" pairs; the loop stops at the first pair that cannot be parsed.
  while (io >> key >> value) {
    if (key == "rchar:") {
      return value;
    }
  }
  ADD_FAILURE() << "no read count in /proc/thread-self/io";
  return 0;
}

TEST_F(ImageFileTest, LoadsEveryKindOfPngAsRgba8) {
  struct Case {
    const char* name;
    PngSpec spec;
    std::vector<Pixel> expected;
  };
  // With 4 bits per pixel, 0x01 0x20 holds indices 0, 1, 2 and one padding nibble. The tRNS list
  // makes index 0 opaque and index 1 transparent. Index 2 is beyond the list, so it expects alpha
  // 255.
  PngSpec palette{3, 1, PNG_COLOR_TYPE_PALETTE, 4, false, {0x01, 0x20}, {}, {}};
  palette.palette = {{10, 20, 30}, {40, 50, 60}, {70, 80, 90}};
  palette.transparency = {255, 0};
  PngSpec greyKey{2, 1, PNG_COLOR_TYPE_GRAY, 8, false, {7, 9}, {}, {}};
  // A grey value of 9 is the transparent key, so the second pixel should load with alpha 0.
  greyKey.transparentColour.gray = 9;
  greyKey.hasTransparentColour = true;
  std::vector<uint8_t> interlacedRows;
  std::vector<Pixel> interlacedPixels;
  // Channel values reach at most 80 * 3 + 2 = 242, so nothing wraps in either the packed rows or
  // the expected pixels.
  for (int i = 0; i < 9 * 9; ++i) {
    const uint8_t v = static_cast<uint8_t>(i * 3);
    interlacedRows.insert(
        interlacedRows.end(),
        {v, static_cast<uint8_t>(v + 1), static_cast<uint8_t>(v + 2), static_cast<uint8_t>(i)});
    interlacedPixels.push_back(PackPixel(v, v + 1, v + 2, i));
  }
  const Case cases[] = {
      {"rgba",
       {2, 1, PNG_COLOR_TYPE_RGB_ALPHA, 8, false, {1, 2, 3, 4, 5, 6, 7, 8}, {}, {}},
       {PackPixel(1, 2, 3, 4), PackPixel(5, 6, 7, 8)}},
      {"rgb",
       {2, 1, PNG_COLOR_TYPE_RGB, 8, false, {1, 2, 3, 4, 5, 6}, {}, {}},
       {PackPixel(1, 2, 3, 255), PackPixel(4, 5, 6, 255)}},
      {"grey",
       {2, 1, PNG_COLOR_TYPE_GRAY, 8, false, {0, 200}, {}, {}},
       {PackPixel(0, 0, 0, 255), PackPixel(200, 200, 200, 255)}},
      {"grey alpha",
       {1, 1, PNG_COLOR_TYPE_GRAY_ALPHA, 8, false, {90, 30}, {}, {}},
       {PackPixel(90, 90, 90, 30)}},
      {"grey 1-bit",
       {3, 1, PNG_COLOR_TYPE_GRAY, 1, false, {0xA0}, {}, {}},
       {PackPixel(255, 255, 255, 255), PackPixel(0, 0, 0, 255), PackPixel(255, 255, 255, 255)}},
      {"rgba 16-bit",
       {1,
        1,
        PNG_COLOR_TYPE_RGB_ALPHA,
        16,
        false,
        {0x10, 0x10, 0x80, 0x80, 0xFF, 0xFF, 0x40, 0x40},
        {},
        {}},
       {PackPixel(0x10, 0x80, 0xFF, 0x40)}},
      {"palette with transparency",
       palette,
       {PackPixel(10, 20, 30, 255), PackPixel(40, 50, 60, 0), PackPixel(70, 80, 90, 255)}},
      {"grey with a transparent value", greyKey, {PackPixel(7, 7, 7, 255), PackPixel(9, 9, 9, 0)}},
      {"interlaced",
       {9, 9, PNG_COLOR_TYPE_RGB_ALPHA, 8, true, interlacedRows, {}, {}},
       interlacedPixels},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case overwrites the same file, so every load sees only the current case.
    const std::string path = Path("kind.png");
    ASSERT_TRUE(WritePng(path, c.spec));
    EXPECT_EQ(ReadPixelImage(path, c.spec.width, c.spec.height), c.expected);
    const int image = LoadImageFile(path.c_str(), 0);
    ASSERT_GE(image, 1);
    int width = 0;
    int height = 0;
    ASSERT_EQ(GetImageSize(image, &width, &height), 0);
    EXPECT_EQ(width, c.spec.width);
    EXPECT_EQ(height, c.spec.height);
    EXPECT_EQ(PixelsOf(image), c.expected);
    DeleteImage(image);
    width = height = 0;
    ASSERT_EQ(GetImageFileSize(path.c_str(), &width, &height), 0);
    EXPECT_EQ(width, c.spec.width);
    EXPECT_EQ(height, c.spec.height);
  }
}

TEST_F(ImageFileTest, PremultipliesOnlyWhileTheSettingIsOn) {
  const std::string path = Path("half.png");
  ASSERT_TRUE(WritePng(
      path,
      {2, 1, PNG_COLOR_TYPE_RGB_ALPHA, 8, false, {200, 100, 50, 128, 255, 255, 255, 0}, {}, {}}));
  const std::vector<Pixel> raw = {PackPixel(200, 100, 50, 128), PackPixel(255, 255, 255, 0)};
  // Each colour is scaled by 128/255 and truncated: 200 gives 100, 100 gives 50, 50 gives 25. A
  // fully transparent pixel becomes all zero.
  const std::vector<Pixel> premultiplied = {PackPixel(100, 50, 25, 128), 0};

  const int plain = LoadImageFile(path.c_str(), 0);
  SetPremultiplyOnLoad(1);
  const int converted = LoadImageFile(path.c_str(), 0);
  // The setting is still on here, which shows that pixel images ignore it.
  const int pixelImage = LoadPixelImage(path.c_str());  // pixel images stay as decoded
  SetPremultiplyOnLoad(0);
  const int plainAgain = LoadImageFile(path.c_str(), 0);

  EXPECT_EQ(PixelsOf(plain), raw);
  EXPECT_EQ(PixelsOf(converted), premultiplied);
  EXPECT_EQ(PixelsOf(plainAgain), raw);
  int r = 0, a = 0;
  ASSERT_EQ(GetPixelImagePixel(pixelImage, 0, 0, &r, nullptr, nullptr, &a), 0);
  EXPECT_EQ(r, 200);
  EXPECT_EQ(a, 128);
  // x = 2 is one past the width of 2, and y = -1 is below the range. Both reads must fail rather
  // than return a pixel.
  EXPECT_EQ(GetPixelImagePixel(pixelImage, 2, 0, &r, nullptr, nullptr, &a), -1);
  EXPECT_EQ(GetPixelImagePixel(pixelImage, 0, -1, &r, nullptr, nullptr, &a), -1);
}

TEST_F(ImageFileTest, DecodingAheadOnAnotherThreadGivesWhatLoadingGives) {
  const std::string path = Path("half.png");
  ASSERT_TRUE(WritePng(
      path,
      {2, 1, PNG_COLOR_TYPE_RGB_ALPHA, 8, false, {200, 100, 50, 128, 255, 255, 255, 0}, {}, {}}));
  // The setting is on while decoding, so the decoded image must come out premultiplied just like a
  // load does.
  SetPremultiplyOnLoad(1);
  std::shared_ptr<Image> decoded;
  std::shared_ptr<Image> missing = std::make_shared<Image>();
  std::thread([&] {
    decoded = DecodeImageFile(path.c_str());
    missing = DecodeImageFile(Path("missing.png").c_str());
  }).join();

  // Decoding takes no handle, so the handles come in the order the images are added.
  const int added = AddDecodedImage(decoded);
  // The failed add must not use up a handle: the load right after it gets added + 1.
  EXPECT_EQ(AddDecodedImage(missing), -1);
  const int loaded = LoadImageFile(path.c_str(), 0);
  ASSERT_GE(added, 1);
  EXPECT_EQ(loaded, added + 1);
  EXPECT_EQ(PixelsOf(added), PixelsOf(loaded));
  EXPECT_EQ(PixelsOf(added), (std::vector<Pixel>{PackPixel(100, 50, 25, 128), 0}));
}

TEST_F(ImageFileTest, PixelImagesReadOnSeveralThreadsAtOnceAndDeletedOnesReadAsInvalid) {
  constexpr int kThreads = 4;
  for (int t = 0; t < kThreads; ++t) {
    std::vector<uint8_t> rows;
    for (int i = 0; i < 64 * 64; ++i) {
      // Each thread's file has red equal to its index and green equal to i % 256, so a thread that
      // got another thread's pixels shows as wrong.
      rows.insert(rows.end(), {static_cast<uint8_t>(t), static_cast<uint8_t>(i % 256), 7, 255});
    }
    ASSERT_TRUE(WritePng(Path(std::to_string(t) + ".png"),
                         {64, 64, PNG_COLOR_TYPE_RGB_ALPHA, 8, false, rows, {}, {}}));
  }
  std::vector<int> wrong(kThreads, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int round = 0; round < 5; ++round) {
        const int image = LoadPixelImage(Path(std::to_string(t) + ".png").c_str());
        for (int i = 0; i < 64 * 64; ++i) {
          int r = -1, g = -1;
          GetPixelImagePixel(image, i % 64, i / 64, &r, &g, nullptr, nullptr);
          // Each thread adds only to its own counter, so no counter is written by two threads.
          wrong[t] += r != t || g != i % 256;
        }
        DeletePixelImage(image);
        // Once deleted, the handle must read as invalid, even though nothing has reused it yet.
        wrong[t] += GetPixelImagePixel(image, 0, 0, nullptr, nullptr, nullptr, nullptr) != -1;
      }
    });
  }
  for (std::thread& thread : threads) {
    thread.join();
  }
  EXPECT_EQ(wrong, std::vector<int>(kThreads, 0));
}

TEST_F(ImageFileTest, DamagedOrForeignFilesFailWithoutCrashing) {
  const std::string good = Path("good.png");
  // A fixed seed makes the random rows and the random damage the same on every run.
  std::mt19937 random(1);
  std::vector<uint8_t> rows(32 * 32 * 4);
  for (uint8_t& b : rows)
    b = static_cast<uint8_t>(random());
  ASSERT_TRUE(WritePng(good, {32, 32, PNG_COLOR_TYPE_RGB_ALPHA, 8, false, rows, {}, {}}));
  const std::vector<uint8_t> bytes = FileBytes(good);

  std::vector<std::pair<std::string, std::vector<uint8_t>>> files;
  files.push_back({"empty", {}});
  files.push_back({"text", {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd', '\n'}});
  files.push_back({"signature only", std::vector<uint8_t>(bytes.begin(), bytes.begin() + 8)});
  files.push_back(
      {"truncated", std::vector<uint8_t>(bytes.begin(), bytes.begin() + bytes.size() / 2)});
  std::vector<uint8_t> flipped = bytes;
  flipped[bytes.size() / 2] ^= 0x55;  // inside the image data: its CRC no longer matches
  files.push_back({"corrupted", flipped});
  files.push_back({"huge header", PngHeader(16000, 16000)});  // followed by nothing
  for (int i = 0; i < 200; ++i) {                             // random damage anywhere
    std::vector<uint8_t> damaged = bytes;
    // The index skips the 8 signature bytes, so each damaged file still looks like a PNG at first.
    damaged[8 + random() % (damaged.size() - 8)] = static_cast<uint8_t>(random());
    files.push_back({"random damage", damaged});
  }

  for (const auto& [name, content] : files) {
    SCOPED_TRACE(name);
    const std::string path = Path("bad.png");
    WriteBytes(path, content);
    const int image = LoadImageFile(path.c_str(), 0);
    const int pixelImage = LoadPixelImage(path.c_str());
    // Only the named cases must fail. The random ones only have to load or fail without crashing.
    if (name != "random damage") {  // damage in an ancillary spot may still decode
      EXPECT_EQ(image, -1);
      EXPECT_EQ(pixelImage, -1);
    }
    DeleteImage(image);
    DeletePixelImage(pixelImage);
  }
  EXPECT_EQ(LoadImageFile(Path("missing.png").c_str(), 0), -1);
  // A folder, a missing file and a null path are each refused with -1.
  EXPECT_EQ(LoadImageFile(m_folder.c_str(), 0), -1);
  EXPECT_EQ(LoadImageFile(nullptr, 0), -1);
  EXPECT_EQ(LoadPixelImage(Path("missing.png").c_str()), -1);
}

// However large a file is, one that its first bytes show to be no image the kit loads is read
// no further: no PNG signature, a header claiming more pixels than are loaded, a header
// followed by no chunk at all. The files are sparse, so they take no space on disk.
TEST_F(ImageFileTest, FilesRefusedByTheirFirstBytesAreReadNoFurther) {
  // Each file is 256 MiB, but resize_file extends it with zeros, so only the first bytes are real
  // data.
  constexpr uintmax_t kFileBytes = uintmax_t{256} << 20;
  struct Case {
    const char* name;
    std::vector<uint8_t> start;  // zeros after it
    bool sizeKnown;              // whether GetImageFileSize takes the header
  };
  const Case cases[] = {
      {"zeros", {}, false},
      {"too many pixels", PngHeader(32768, 32768), false},
      {"no chunk after the header", PngHeader(4096, 4096), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = Path("big.png");
    WriteBytes(path, c.start);
    fs::resize_file(path, kFileBytes);
    // Reads are counted for this thread only, before and after the three calls, so the difference
    // is what they read here.
    const uint64_t before = BytesReadByThisThread();
    const int image = LoadImageFile(path.c_str(), 0);
    const int pixelImage = LoadPixelImage(path.c_str());
    int width = 0;
    int height = 0;
    const int sized = GetImageFileSize(path.c_str(), &width, &height);
    const uint64_t read = BytesReadByThisThread() - before;
    EXPECT_EQ(image, -1);
    EXPECT_EQ(pixelImage, -1);
    // GetImageFileSize takes a 4096 x 4096 header even though loading it fails. The 32768 x 32768
    // header is refused there as well.
    EXPECT_EQ(sized, c.sizeKnown ? 0 : -1);
    EXPECT_EQ(width, c.sizeKnown ? 4096 : 0);
    // Reading less than 1 MiB out of the 256 MiB shows the loaders stopped early.
    EXPECT_LT(read, uint64_t{1} << 20);
  }
}

// A FIFO named like an image (dropped, or stored in work data) is no image, and the loaders
// must not wait for something to write into it: whatever a writer would send, even a whole
// good PNG, is not taken.
TEST_F(ImageFileTest, AFifoIsNoImageAndIsNotWaitedFor) {
  const std::string good = Path("good.png");
  ASSERT_TRUE(WritePng(
      good,
      {2, 2, PNG_COLOR_TYPE_RGB_ALPHA, 8, false, std::vector<uint8_t>(2 * 2 * 4, 200), {}, {}}));
  const std::vector<uint8_t> sent = FileBytes(good);
  const std::string fifo = Path("pipe.png");
  ASSERT_TRUE(MakeFifo(fifo));
  // The helper plays the writer and sends a whole good PNG. A result of -1 shows the loader did
  // not take what the FIFO held.
  EXPECT_EQ(ReadBesideFedFifo(fifo, sent, [&] { return LoadImageFile(fifo.c_str(), 0); }), -1);
  EXPECT_EQ(ReadBesideFedFifo(fifo, sent, [&] { return LoadPixelImage(fifo.c_str()); }), -1);
}

// The PNG header's bit depth, colour type and interlace method.
std::array<int, 3> HeaderFields(const std::string& path) {
  const std::vector<uint8_t> bytes = FileBytes(path);
  return {bytes.at(24), bytes.at(25), bytes.at(28)};
}

TEST_F(ImageFileTest, SavesTheStoredValuesAsTheyAre) {
  std::vector<Pixel> pixels(6 * 5);
  for (size_t i = 0; i < pixels.size(); ++i) {
    // Colour above alpha on purpose: nothing may be un-premultiplied or clamped.
    pixels[i] = PackPixel(200, static_cast<uint32_t>(i * 8), 250, static_cast<uint32_t>(i));
  }
  const int target = MakeImageWith(6, 5, pixels);
  SetDrawTarget(target);
  const std::string whole = Path("whole.png");
  // The arguments are start and end corners, end exclusive, so (0, 0, 6, 5) is the whole 6 x 5
  // image.
  ASSERT_EQ(SaveDrawTargetAsPng(0, 0, 6, 5, whole.c_str()), 0);
  EXPECT_EQ(ReadPixelImage(whole, 6, 5), pixels);
  EXPECT_EQ(HeaderFields(whole), (std::array<int, 3>{8, PNG_COLOR_TYPE_RGB_ALPHA, 0}));

  const std::string part = Path("part.png");
  // (2, 1) to (5, 3) is 3 pixels wide and 2 high, taken from x 2 to 4 and y 1 to 2.
  ASSERT_EQ(SaveDrawTargetAsPng(2, 1, 5, 3, part.c_str()), 0);
  std::vector<Pixel> expected;
  for (int y = 1; y < 3; ++y) {
    for (int x = 2; x < 5; ++x)
      expected.push_back(pixels[y * 6 + x]);
  }
  EXPECT_EQ(ReadPixelImage(part, 3, 2), expected);

  // Start and end x are both 4, so the area is empty. The save fails and must not create a file.
  EXPECT_EQ(SaveDrawTargetAsPng(4, 4, 4, 5, Path("empty.png").c_str()), -1);
  EXPECT_FALSE(fs::exists(Path("empty.png")));
}

TEST_F(ImageFileTest, BackBufferIsSavedAsRgbAtItsVisibleSize) {
  // Anti-aliasing is on only while the back buffer is made, so its samples may exceed 20 x 10, but
  // the saved file must be 20 x 10.
  SetSceneAntiAliasing(4, 2);
  ASSERT_TRUE(CreateBackBuffer(20, 10));
  SetSceneAntiAliasing(0, 0);
  SetDrawTarget(kBackBuffer);
  SetClearColor(10, 20, 30);
  ClearDrawTarget();
  const std::string path = Path("screen.png");
  ASSERT_EQ(SaveDrawTargetAsPng(0, 0, 20, 10, path.c_str()), 0);
  EXPECT_EQ(HeaderFields(path), (std::array<int, 3>{8, PNG_COLOR_TYPE_RGB, 0}));
  // The file is RGB, so every pixel reads back opaque: 20 * 10 = 200 pixels of the clear colour.
  EXPECT_EQ(ReadPixelImage(path, 20, 10), std::vector<Pixel>(200, PackPixel(10, 20, 30, 255)));
}

// Limits the size of files this process may write, so that writes fail part-way.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    // With SIGXFSZ ignored, a write past the limit fails with EFBIG instead of ending the process.
    std::signal(SIGXFSZ, SIG_IGN);
    getrlimit(RLIMIT_FSIZE, &m_saved);
    rlimit limit = m_saved;
    // Only the soft limit is lowered, and the destructor restores the saved pair.
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() { setrlimit(RLIMIT_FSIZE, &m_saved); }

 private:
  rlimit m_saved{};
};

TEST_F(ImageFileTest, FailedSaveKeepsTheOldFile) {
  std::mt19937 random(9);
  std::vector<Pixel> noise(128 * 128);
  // Random noise barely compresses, so the PNG is far larger than the 4096-byte limit.
  for (Pixel& p : noise)
    p = static_cast<Pixel>(random());
  const int target = MakeImageWith(128, 128, noise);
  SetDrawTarget(target);
  const std::string path = Path("frame.png");
  // At 3000 bytes, the old file is below the limit, so the limit alone does not explain it
  // surviving.
  const std::vector<uint8_t> old(3000, 'x');
  WriteBytes(path, old);
  {
    const FileSizeLimit limit(4096);  // the noisy PNG needs about 64 KiB
    EXPECT_EQ(SaveDrawTargetAsPng(0, 0, 128, 128, path.c_str()), -1);
  }
  EXPECT_EQ(FileBytes(path), old);
  // The folder must hold only the old file after the failed save.
  EXPECT_EQ(std::distance(fs::directory_iterator(m_folder), fs::directory_iterator()), 1)
      << "the temporary file was left behind";

  EXPECT_EQ(SaveDrawTargetAsPng(0, 0, 128, 128, Path("no/such/folder.png").c_str()), -1);
  // The limit has been lifted, so the same save now succeeds and replaces the old bytes.
  ASSERT_EQ(SaveDrawTargetAsPng(0, 0, 128, 128, path.c_str()), 0);  // replaces it now
  EXPECT_EQ(ReadPixelImage(path, 128, 128), noise);
}

}  // namespace
