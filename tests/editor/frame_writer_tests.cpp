/*
 * Drives WriteFrames end to end on key images written as PNG files into a temporary folder. The
 * tests check the numbered frame files it leaves, their exact pixels, the order layers are stacked
 * in and the progress it reports. They also check that running with encoder threads gives the same
 * bytes and progress as running one by one, and how it stops when a frame cannot be saved. The
 * fixture records every progress refresh with its thread, and TearDown empties the global document
 * so that a test can call it between cases to start afresh. FramesInFlight is checked on its own
 * against memory sizes.
 */
#include "editor/frame_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "core/mesh.h"
#include "core/records.h"
#include "core/store.h"
#include "editor/progress.h"
#include "kit/kit.h"
#include "tests/editor/support/document_builder.h"
#include "tests/editor/support/key_image_files.h"
#include "tests/editor/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

// Channels are ints so that comparisons and gtest failure output show numbers rather than raw
// bytes.
struct Rgba {
  int r, g, b, a;
  bool operator==(const Rgba&) const = default;
};

void PrintTo(const Rgba& p, std::ostream* os) {
  *os << "(" << p.r << ", " << p.g << ", " << p.b << ", " << p.a << ")";
}

// One progress refresh: the global percent and the label at the moment the hook ran.
struct ProgressStep {
  int32_t percent;
  std::string label;
  bool operator==(const ProgressStep&) const = default;
};

void PrintTo(const ProgressStep& s, std::ostream* os) {
  *os << s.percent << " " << s.label;
}

class FrameWriterTest : public ::testing::Test {
 protected:
  // Key images are premultiplied as they load. The refresh hook appends each refresh and the id of
  // the thread it ran on, so tests can check both the sequence and where it happened.
  void SetUp() override {
    SetPremultiplyOnLoad(1);
    InstallProgressDialogHooks({nullptr, [this] {
                                  progress_.push_back({progressPercent, ProgressLabel()});
                                  progressThreads_.push_back(std::this_thread::get_id());
                                }});
  }

  // Besides the end of each test, this runs before each case of the frame-count test. After it, no
  // refresh hook is installed, so progress_ stops growing.
  void TearDown() override {
    InstallProgressDialogHooks({});
    ClearDocument();
    for (auto& layer : layerTable) {
      layer.reset();
    }
  }

  // fileCount_ gives each key image its own file name (key0.png, key1.png, ...) so that no two
  // images overwrite one file. The record is returned so that callers can set its points and
  // meshes.
  KeyImageRecord& AddKeyImage(int layer, int width, int height, const std::vector<uint8_t>& rgba) {
    const std::string path =
        (folder_.path() / ("key" + std::to_string(fileCount_++) + ".png")).string();
    return AppendKeyImage(layer, width, height, rgba, path);
  }

  // The size is computed in size_t, so width × height × 4 cannot overflow int.
  std::vector<uint8_t> RandomPixels(int width, int height, std::mt19937& random) {
    std::vector<uint8_t> rgba(static_cast<size_t>(width) * height * 4);
    std::uniform_int_distribution<int> value(0, 255);
    for (uint8_t& v : rgba) {
      v = static_cast<uint8_t>(value(random));
    }
    // i steps over the alpha byte of every fourth pixel, alternating the forced value: i = 3 gives
    // 3/16 = 0, so alpha 0; i = 19 gives 1, so alpha 255; i = 35 gives 0 again.
    for (size_t i = 3; i < rgba.size(); i += 16) {
      rgba[i] = (i / 16) % 2 ? 255 : 0;  // fully opaque and fully transparent pixels too
    }
    return rgba;
  }

  std::string MakeFolder(const std::string& name) {
    const fs::path path = folder_.path() / name;
    fs::create_directories(path);
    return path.string();
  }

  // Sorted, because directory_iterator gives no fixed order.
  static std::vector<std::string> FileNames(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  static std::string Bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }

  // Regroups the decoded bytes four at a time. The i + 3 bound skips any incomplete trailing
  // group.
  static std::vector<Rgba> ReadPixels(const std::string& path) {
    const PngPixels png = ReadPngPixels(path);
    std::vector<Rgba> pixels;
    for (size_t i = 0; i + 3 < png.rgba.size(); i += 4) {
      pixels.push_back({png.rgba[i], png.rgba[i + 1], png.rgba[i + 2], png.rgba[i + 3]});
    }
    return pixels;
  }

  TempFolder folder_;
  int fileCount_ = 0;
  std::vector<ProgressStep> progress_;
  std::vector<std::thread::id> progressThreads_;
};

// A frame is written for each position k / (inBetweens + 1) that stays below the key-image count,
// and frames are numbered from 0000 with no gap. Example: 3 key images and 1 in-between step by
// 0.5 and stop before 3, giving 6 frames.
TEST_F(FrameWriterTest, WritesOneFrameForEveryPositionShortOfTheKeyImageCount) {
  const struct {
    int keyImages;
    int32_t inBetweens;
    int frames;
  } cases[] = {
      {3, 1, 6},   // positions 0, 0.5, ..., 2.5
      {1, 2, 3},   // 0, 1/3, 2/3, each blending the key image with itself
      {3, 2, 10},  // in single precision the tenth position is 2.9999998
      {2, 5, 13},  // and here twelve steps stay short of 2
      {0, 1, 0},   // nothing to draw
  };
  std::mt19937 random(1);
  int run = 0;
  for (const auto& c : cases) {
    // 0 writes frames one by one, and 3 runs them through encoder threads. Both must give the same
    // file list.
    for (int encoderThreads : {0, 3}) {
      SCOPED_TRACE(testing::Message() << c.keyImages << " key images, " << c.inBetweens
                                      << " in-betweens, " << encoderThreads << " encoders");
      TearDown();
      for (int i = 0; i < c.keyImages; ++i) {
        AddKeyImage(0, 3, 2, RandomPixels(3, 2, random));
      }
      const std::string folder = MakeFolder("count" + std::to_string(run++));
      // WriteFrames may switch the draw target while drawing, but it must leave the one it found.
      const int drawTarget = GetDrawTarget();
      EXPECT_TRUE(WriteFrames(folder.c_str(), "walk", c.inBetweens, encoderThreads));

      // Exactly walk0000.png up to one below the frame count, with no temporary or extra files.
      std::vector<std::string> expected;
      for (int f = 0; f < c.frames; ++f) {
        char name[32];
        std::snprintf(name, sizeof name, "walk%04d.png", f);
        expected.push_back(name);
      }
      EXPECT_EQ(FileNames(folder), expected);
      EXPECT_EQ(GetDrawTarget(), drawTarget);
      EXPECT_EQ(progressPercent, 100);
    }
  }
}

// Frame 0 is drawn onto fully transparent black, so it shows the premultiplied key image as it is.
// Frame 1 starts from white with alpha 0, so invisible pixels show white and the rest are tinted
// by two full-weight draws.
TEST_F(FrameWriterTest, FrameZeroIsThePremultipliedKeyImageAndLaterFramesStartFromWhite) {
  // One key image without points: every frame blends it with itself over the whole image.
  const std::vector<uint8_t> straight = {
      200, 100, 50,  255,  // opaque
      200, 100, 50,  0,    // invisible
      200, 100, 50,  128,  // half transparent
      10,  250, 90,  1,    // almost invisible
      255, 255, 255, 77,   //
      0,   0,   0,   200,  //
  };
  AddKeyImage(0, 3, 2, straight);
  const std::string folder = MakeFolder("frames");
  WriteFrames(folder.c_str(), "f", 1, 0);

  // Frame 0 (t = 0) is drawn onto (0, 0, 0, 0): the key image's premultiplied pixels. Frame 1
  // (t = 0.5) draws the key image twice at full weight over white with alpha 0.
  auto over = [](int src, int srcAlpha, int dst) {
    // Premultiplied source over destination, rounded to nearest. For the red channel of the
    // half-transparent pixel, c = (200·128 + 127)/255 = 100. Over white, 100 + (255·127 + 127)/255
    // = 227, and a second draw gives 100 + (227·127 + 127)/255 = 213.
    return src + (dst * (255 - srcAlpha) + 127) / 255;
  };
  std::vector<Rgba> frame0;
  std::vector<Rgba> frame1;
  for (size_t i = 0; i < straight.size(); i += 4) {
    const int a = straight[i + 3];
    int c[3];
    int white[3];
    for (int k = 0; k < 3; ++k) {
      c[k] = (straight[i + k] * a + 127) / 255;
      white[k] = over(c[k], a, over(c[k], a, 255));
    }
    frame0.push_back({c[0], c[1], c[2], a});
    frame1.push_back({white[0], white[1], white[2], over(a, a, over(a, a, 0))});
  }
  EXPECT_EQ(ReadPixels(folder + "/f0000.png"), frame0);
  EXPECT_EQ(ReadPixels(folder + "/f0001.png"), frame1);
  // The invisible pixel has c = 0 and a = 0, so both draws leave white at 255 and alpha stays 0.
  EXPECT_EQ(frame1[1], (Rgba{255, 255, 255, 0}));
}

TEST_F(FrameWriterTest, LayersAreDrawnFromTheLastSlotSoThatLayerZeroEndsOnTop) {
  // Layer 0 is half-transparent red and layer 1 is opaque blue. The expected pixel keeps red in
  // full and only part of the blue, so layer 1 went down first.
  AddKeyImage(0, 1, 1, {255, 0, 0, 128});  // half-transparent red
  AddKeyImage(1, 1, 1, {0, 0, 255, 255});  // opaque blue
  const std::string folder = MakeFolder("layers");
  WriteFrames(folder.c_str(), "f", 1, 0);
  // Red premultiplied (128, 0, 0, 128) over blue: blue keeps 127/255 of its weight.
  EXPECT_EQ(ReadPixels(folder + "/f0000.png"), (std::vector<Rgba>{{128, 0, 127, 255}}));
}

// Two key images with one in-between give positions 0, 0.5, 1 and 1.5. The percent is the position
// over the key-image count, so 0.5 / 2 gives 25. The labels name the file that comes next, and the
// final step at 100 names walk0004.png, which is never written.
TEST_F(FrameWriterTest, ProgressNamesEachNextFrameInOrder) {
  std::mt19937 random(2);
  AddKeyImage(0, 4, 4, RandomPixels(4, 4, random));
  AddKeyImage(0, 4, 4, RandomPixels(4, 4, random));
  const std::string folder = MakeFolder("progress");
  const std::string label = "補間画像を生成しています。\n" + folder + "/walk";
  const std::vector<ProgressStep> expected = {
      {0, "準備しています・・・"},                            // the dialog starts
      {0, "準備しています・・・"},                            // frame 0000 at p = 0
      {0, label + "0001.png"},     {25, label + "0001.png"},  // p = 0.5 of 2 key images
      {25, label + "0002.png"},    {50, label + "0002.png"}, {50, label + "0003.png"},
      {75, label + "0003.png"},    {75, label + "0004.png"},  // names a frame that is never written
      {100, label + "0004.png"},
  };
  // The expected list is the same for both runs, so pipelining changes neither the number, the
  // order nor the wording of refreshes.
  for (int encoderThreads : {0, 3}) {
    SCOPED_TRACE(encoderThreads);
    progress_.clear();
    progressThreads_.clear();
    WriteFrames(folder.c_str(), "walk", 1, encoderThreads);
    EXPECT_EQ(progress_, expected);
    // Every recorded thread id equals the test's own thread, so encoder threads never refresh the
    // dialog.
    EXPECT_EQ(
        std::count(progressThreads_.begin(), progressThreads_.end(), std::this_thread::get_id()),
        static_cast<long>(progressThreads_.size()));
  }
}

TEST_F(FrameWriterTest, PipelinedFilesAreByteForByteTheOneByOneFiles) {
  // Two layers of three key images whose points move, one of them across a neighbour so that
  // triangles fold over and leave pixels uncovered.
  std::mt19937 random(3);
  for (int layer = 0; layer < 2; ++layer) {
    for (int i = 0; i < 3; ++i) {
      KeyImageRecord& keyImage = AddKeyImage(layer, 24, 16, RandomPixels(24, 16, random));
      SetPair(keyImage, 0, 6, 5, 9, 7);
      SetPair(keyImage, 1, 17, 10, 15, 4);
      SetPair(keyImage, 2, 12, 8, 3 + 6 * i, 12 - layer);
      // Each key image gets a mesh for both halves, each built with that half's own draw order.
      for (int half = 0; half < 2; ++half) {
        BuildMesh(keyImage, keyImage.width, keyImage.height, half, keyImage.drawOrder[half]);
      }
    }
  }
  const std::string oneByOne = MakeFolder("one_by_one");
  const std::string pipelined = MakeFolder("pipelined");
  // Three key images and three in-betweens step by 0.25 over positions 0 to 2.75, which gives the
  // 12 files checked below.
  WriteFrames(oneByOne.c_str(), "w", 3, 0);
  // Kept so that the pipelined run's progress can be compared with it. The labels differ only in
  // the folder name, which the loop below swaps.
  const std::vector<ProgressStep> oneByOneProgress = progress_;
  progress_.clear();
  WriteFrames(pipelined.c_str(), "w", 3, 4);

  const std::vector<std::string> names = FileNames(oneByOne);
  ASSERT_EQ(names.size(), 12u);
  ASSERT_EQ(FileNames(pipelined), names);
  for (const std::string& name : names) {
    EXPECT_EQ(Bytes(fs::path(pipelined) / name), Bytes(fs::path(oneByOne) / name)) << name;
  }
  for (ProgressStep& step : progress_) {
    if (const size_t at = step.label.find(pipelined); at != std::string::npos) {
      step.label.replace(at, pipelined.size(), oneByOne);
    }
  }
  EXPECT_EQ(progress_, oneByOneProgress);
}

// The folder grows by 100-byte components until it is at least 500 bytes long. Adding
// "/walk0000.png" makes every frame path at least 513 bytes, more than a 512-byte name buffer can
// hold.
TEST_F(FrameWriterTest, AFrameNameLongerThanItsBufferIsNotWritten) {
  std::mt19937 random(4);
  AddKeyImage(0, 2, 2, RandomPixels(2, 2, random));
  fs::path deep = folder_.path();
  while (deep.string().size() < 500) {
    deep /= std::string(100, 'd');
  }
  fs::create_directories(deep);
  // Both the one-by-one and the pipelined run must fail without writing any file.
  EXPECT_FALSE(WriteFrames(deep.c_str(), "walk", 1, 0));
  EXPECT_FALSE(WriteFrames(deep.c_str(), "walk", 1, 2));
  EXPECT_TRUE(FileNames(deep.string()).empty());
  EXPECT_EQ(progressPercent, 100);
}

// Four key images and three in-betweens give 16 frames, and a folder named like frame 0005 makes
// that frame's save fail. Earlier frames must be complete, and later frames may exist only up to
// the in-flight bound.
TEST_F(FrameWriterTest, TheOutputStopsAtTheFirstFrameThatCannotBeSaved) {
  std::mt19937 random(5);
  for (int i = 0; i < 4; ++i) {
    AddKeyImage(0, 6, 4, RandomPixels(6, 4, random));
  }
  for (int encoderThreads : {0, 3}) {
    SCOPED_TRACE(encoderThreads);
    // A folder where frame 0005 belongs: its file cannot take that place.
    const std::string folder = MakeFolder("stop" + std::to_string(encoderThreads));
    fs::create_directory(folder + "/walk0005.png");
    progress_.clear();
    const int drawTarget = GetDrawTarget();
    EXPECT_FALSE(WriteFrames(folder.c_str(), "walk", 3, encoderThreads));

    const std::vector<std::string> names = FileNames(folder);
    for (int f = 0; f < 5; ++f) {
      char name[32];
      std::snprintf(name, sizeof name, "walk%04d.png", f);
      EXPECT_TRUE(fs::is_regular_file(folder + "/" + name)) << name;
    }
    // Frames 0000 to 0004 and the folder in the way. One by one nothing follows the failed
    // frame; with encoders, fewer frames than are in flight (one per encoder and two more).
    const size_t limit = encoderThreads == 0 ? 6 : 6 + encoderThreads + 1;
    EXPECT_LE(names.size(), limit);
    EXPECT_TRUE(fs::is_directory(folder + "/walk0005.png"));
    for (const std::string& name : names) {
      // No leftover name containing ".tmp" may remain, whether the run stopped or not.
      EXPECT_EQ(name.find(".tmp"), std::string::npos) << name;
    }
    // The progress never names a frame after the failed one as written.
    for (const ProgressStep& step : progress_) {
      // walk0006.png would be the label for the frame after the failed one. It never appears, so
      // progress stops at the failure.
      EXPECT_EQ(step.label.find("walk0006.png"), std::string::npos) << step.label;
    }
    EXPECT_EQ(GetDrawTarget(), drawTarget);
    EXPECT_EQ(progressPercent, 100);
  }
}

// The expected counts match the smaller of encoders + 2 and an eighth of physical memory divided
// by width × height × 4 bytes, and never fewer than one. For 4000 × 4000 (64,000,000 bytes) and 16
// GiB: 2 GiB / 64,000,000 = 33. For 65535 × 65535, the frame size of about 17 × 10^9 bytes exceeds
// 32 bits.
TEST(FramesInFlightTest, FramesInFlightFitAShareOfPhysicalMemory) {
  constexpr uint64_t kGiB = uint64_t{1} << 30;
  const struct {
    int encoderThreads;
    int32_t width;
    int32_t height;
    uint64_t physicalMemory;
    int frames;
  } cases[] = {
      {8, 1920, 1080, 16 * kGiB, 10},   // small frames: one per encoder and two more
      {64, 4000, 4000, 16 * kGiB, 33},  // 64 MB frames within 2 GiB
      {64, 4000, 4000, 4 * kGiB, 8},    //
      {64, 16384, 16384, 4 * kGiB, 1},  // a frame larger than the share: still one
      {4, 1920, 1080, 0, 1},            // physical memory unknown
      {2, 65535, 65535, 64 * kGiB, 1},  // no overflow of the frame size
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.encoderThreads << " encoders, " << c.width << " x "
                                    << c.height << ", " << c.physicalMemory << " bytes");
    EXPECT_EQ(FramesInFlight(c.encoderThreads, c.width, c.height, c.physicalMemory), c.frames);
  }
}

}  // namespace
