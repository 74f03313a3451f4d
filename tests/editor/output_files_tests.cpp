// The files the editor writes for users, compared byte for byte with files written by an
// earlier build and kept in tests/editor/output_files: a change to how images are made,
// decoded, drawn or encoded must not change a single frame, atlas or playback byte.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/current_selection.h"
#include "core/mesh.h"
#include "core/records.h"
#include "core/store.h"
#include "editor/document_writer.h"
#include "editor/frame_writer.h"
#include "editor/layer_commands.h"
#include "kit/kit.h"
#include "tests/core/support/test_png.h"
#include "tests/editor/support/document_builder.h"
#include "tests/editor/support/scripted_dialogs.h"
#include "tests/editor/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

const fs::path kStoredFiles = fs::path(__FILE__).parent_path() / "output_files";

std::string Bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

std::vector<std::string> FileNames(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// A 40 x 30 key image, not a power of two in either side: a coloured disc with a soft rim on
// a transparent background whose colour channels are not zero, so premultiplying shows.
TestPng KeyImage(int variant) {
  constexpr int kWidth = 40;
  constexpr int kHeight = 30;
  TestPng png;
  png.width = kWidth;
  png.height = kHeight;
  const int cx = 18 + 3 * variant;
  const int cy = 14 + variant;
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      const int distance2 = (x - cx) * (x - cx) + (y - cy) * (y - cy);
      const int alpha = distance2 < 81 ? 255 : distance2 < 144 ? (144 - distance2) * 4 : 0;
      png.data.push_back(static_cast<uint8_t>(x * 6 + 40 * variant));
      png.data.push_back(static_cast<uint8_t>(y * 8 + 13 * variant));
      png.data.push_back(static_cast<uint8_t>((x ^ y) * 5));
      png.data.push_back(static_cast<uint8_t>(alpha));
    }
  }
  return png;
}

// Pairs whose second ends move, one of them across a neighbour so that triangles fold over.
void SetMovingPairs(int layer) {
  for (int32_t i = 0; i < layerTable[layer]->keyImageCount; ++i) {
    KeyImageRecord& keyImage = *layerTable[layer]->keyImages[i];
    SetPair(keyImage, 0, 12, 10, 15 + i, 12);
    SetPair(keyImage, 1, 27, 20, 24, 14 - layer);
    SetPair(keyImage, 2, 20, 15, 6 + 9 * i, 22);
    for (int half = 0; half < 2; ++half) {
      BuildMesh(keyImage, keyImage.width, keyImage.height, half, keyImage.drawOrder[half]);
    }
  }
}

TEST(OutputFilesTest, FramesAtlasAndPlaybackDataAreByteForByteTheStoredOnes) {
  TempFolder folder(TempFolder::Enter);
  for (int variant = 0; variant < 3; ++variant) {
    ASSERT_TRUE(WriteTestPng("key" + std::to_string(variant) + ".png", KeyImage(variant)));
  }
  SetPremultiplyOnLoad(1);
  StartWithOneEmptyLayer();
  // Dropped as the user drops them, relative to the working folder, so that the paths the
  // playback data keeps are the same wherever the test runs. Two layers share one file.
  currentLayer = 0;
  ASSERT_EQ(TakeDroppedKeyImages({"key0.png", "key1.png", "key0.png"}).size(), 3u);
  currentLayer = AddLayer();
  ASSERT_EQ(TakeDroppedKeyImages({"key2.png", "key1.png", "key2.png"}).size(), 3u);
  SetMovingPairs(0);
  SetMovingPairs(1);

  fs::create_directory("frames");
  ASSERT_TRUE(WriteFrames("frames", "w", 2, 4));
  ScriptedDialogs dialogs;
  dialogs.answers.push_back((folder.path() / "walk.tnd").string());
  ASSERT_EQ(SaveDocument(1), SaveOutcome::Saved);

  const std::vector<std::string> frames = FileNames("frames");
  ASSERT_EQ(frames, FileNames(kStoredFiles / "frames"));
  for (const std::string& name : frames) {
    EXPECT_TRUE(Bytes(fs::path("frames") / name) == Bytes(kStoredFiles / "frames" / name)) << name;
  }
  for (const char* name : {"walk.tnd", "walk.png"}) {
    EXPECT_TRUE(Bytes(name) == Bytes(kStoredFiles / name)) << name;
  }
  ClearDocument();
}

}  // namespace
