// Playback data as the editor saves it, opened by the viewer's reader.

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>

#include "core/store.h"
#include "editor/dialog_seam.h"
#include "editor/document_writer.h"
#include "editor/start_folder.h"
#include "kit/kit.h"
#include "tests/core/support/test_png.h"
#include "tests/viewer/support/playback_fixture.h"
#include "viewer/playback_document.h"

namespace {

// A 24 x 16 key image: an opaque block inside a transparent margin, shifted by `shift`.
void WriteKeyImage(const std::string& path, int shift) {
  TestPng png;
  png.width = 24;
  png.height = 16;
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 24; ++x) {
      const bool inside = x >= 4 + shift && x < 16 + shift && y >= 3 && y < 12;
      png.data.insert(png.data.end(), {static_cast<uint8_t>(x * 10), static_cast<uint8_t>(y * 15),
                                       90, static_cast<uint8_t>(inside ? 255 : 0)});
    }
  }
  ASSERT_TRUE(WriteTestPng(path, png));
}

TEST(EditorExport, ThePlaybackDataTheEditorSavesOpensWithEveryRecordAndItsAtlas) {
  TempFolder folder;
  std::strncpy(startFolder, folder.path().c_str(), kStartFolderSize - 1);
  SetPremultiplyOnLoad(1);  // as the editor loads its key images
  for (int layerIndex = 0; layerIndex < 2; ++layerIndex) {
    LayerRecord& layer = *layerTable[AddLayer()];
    for (int j = 0; j < 2; ++j) {
      const std::string png =
          folder.file("key" + std::to_string(layerIndex) + std::to_string(j) + ".png");
      WriteKeyImage(png, 2 * j + layerIndex);
      auto key = std::make_unique<KeyImageRecord>();
      std::strncpy(key->path.data(), png.c_str(), key->path.size() - 1);
      LoadKeyImage(*key);
      layer.width = key->width;
      layer.height = key->height;
      layer.keyImages[layer.keyImageCount++] = std::move(key);
    }
  }
  // Pairs in slots 3 and 7 of the first layer's first key image: the writer compacts them.
  SetTestPair(*layerTable[0]->keyImages[0], 3, 8, 6, 10, 6);
  SetTestPair(*layerTable[0]->keyImages[0], 7, 12, 9, 14, 10);
  SetTestPair(*layerTable[0]->keyImages[1], 0, 10, 8, 8, 7);

  const std::string path = folder.file("walk.tnd");
  DialogHooks hooks;
  hooks.fileDialog = [&path](const FileDialogRequest&) { return std::optional<std::string>(path); };
  InstallDialogHooks(hooks);
  SaveDocument(1);
  InstallDialogHooks({});

  const std::unique_ptr<PlaybackDocument> document = ReadPlaybackFile(path.c_str());
  ASSERT_NE(document, nullptr);
  EXPECT_GE(document->atlasImage, 0);
  EXPECT_GT(document->atlasWidth, 0);
  EXPECT_EQ(document->atlasWidth & (document->atlasWidth - 1), 0);
  ASSERT_EQ(document->layerCount, 2);
  for (int l = 0; l < 2; ++l) {
    const LayerRecord& saved = *layerTable[l];
    const PlaybackLayer& read = document->layers[l];
    EXPECT_EQ(read.record.keyImageCount, 2);
    EXPECT_EQ(read.record.maxPointCount, saved.maxPointCount);
    EXPECT_EQ(read.record.maxTriangleCount, saved.maxTriangleCount);
    ASSERT_EQ(read.keyImages.size(), 2u);
    for (int j = 0; j < 2; ++j) {
      SCOPED_TRACE(testing::Message() << "layer " << l << " key image " << j);
      const KeyImageRecord& key = *saved.keyImages[j];
      ASSERT_TRUE(read.keyImages[j]);
      const ViewerKeyImage& view = *read.keyImages[j];
      EXPECT_EQ(view.usedLeft, key.usedLeft);
      EXPECT_EQ(view.usedRight, key.usedRight);
      EXPECT_EQ(view.usedTop, key.usedTop);
      EXPECT_EQ(view.usedBottom, key.usedBottom);
      EXPECT_EQ(view.atlasX, key.atlasX);
      EXPECT_EQ(view.atlasY, key.atlasY);
      EXPECT_EQ(view.drawOrder, key.drawOrder);
      for (int half = 0; half < 2; ++half) {
        ASSERT_EQ(view.points[half].size(), static_cast<size_t>(saved.maxPointCount + 2));
        for (size_t k = 0; k < view.points[half].size(); ++k) {
          const auto& point = key.points[half][k];
          EXPECT_EQ(view.points[half][k], point ? *point : ControlPoint{});
        }
        for (size_t k = 0; k < view.triangles[half].size(); ++k) {
          const auto& triangle = key.triangles[half][k];
          EXPECT_EQ(view.triangles[half][k], triangle ? *triangle : MeshTriangle{});
        }
      }
    }
  }
  // The used rectangle is smaller than the picture: the transparent margin is left out.
  ASSERT_TRUE(document->layers[0].keyImages[0]);
  EXPECT_GT(document->layers[0].keyImages[0]->usedLeft, 0);
  EXPECT_EQ(document->layers[0].keyImages[0]->points[0][1].x, 12);
}

}  // namespace
