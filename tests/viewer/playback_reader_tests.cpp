#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "tests/viewer/support/playback_fixture.h"
#include "viewer/playback_document.h"

namespace {

using Layers = std::vector<std::unique_ptr<LayerRecord>>;

// Layer 0 of 100 x 80 with two key images: the first with three pairs and a mesh over them,
// the second with one pair and only its two corner triangles. Layer 1 has one key image.
Layers MakeDocument() {
  Layers layers;
  layers.push_back(MakeTestLayer(100, 80));
  KeyImageRecord& first = AddTestKeyImage(*layers[0], {5, 6, 95, 76}, 0, 0);
  SetTestPair(first, 0, 20, 20, 22, 21);
  SetTestPair(first, 1, 60, 30, 61, 33);
  SetTestPair(first, 2, 40, 60, 38, 62);
  for (int half = 0; half < 2; ++half) {
    SetTestTriangle(first, half, 2, 0, 2, 1, {20, 40, 60}, {20, 60, 30});
  }
  KeyImageRecord& second = AddTestKeyImage(*layers[0], {0, 0, 100, 80}, 91, 0);
  SetTestPair(second, 0, 50, 40, 50, 40);
  UpdateTestMaxima(*layers[0]);

  layers.push_back(MakeTestLayer(100, 80));
  AddTestKeyImage(*layers[1], {10, 10, 20, 20}, 0, 71);
  UpdateTestMaxima(*layers[1]);
  return layers;
}

std::vector<uint8_t> BytesOf(const Layers& layers, int version = 1) {
  std::vector<const LayerRecord*> pointers;
  for (const auto& layer : layers) {
    pointers.push_back(layer.get());
  }
  return PlaybackBytes(pointers, version);
}

std::unique_ptr<PlaybackDocument> ReadFromBytes(const std::vector<uint8_t>& bytes) {
  // An empty buffer cannot be opened as a stream; an empty file stands in for it.
  std::FILE* stream = bytes.empty()
                          ? std::tmpfile()
                          : fmemopen(const_cast<uint8_t*>(bytes.data()), bytes.size(), "rb");
  std::unique_ptr<PlaybackDocument> document = ReadPlaybackRecords(stream);
  std::fclose(stream);
  return document;
}

TEST(PlaybackReader, KeepsWhatTheRendererNeedsWithArraysSizedFromTheMaxima) {
  const Layers layers = MakeDocument();
  // The first header number is a version that the reader ignores.
  for (const int version : {1, 7}) {
    SCOPED_TRACE(version);
    const auto document = ReadFromBytes(BytesOf(layers, version));
    ASSERT_NE(document, nullptr);
    ASSERT_EQ(document->layerCount, 2);
    ASSERT_EQ(document->layers.size(), 2u);
    EXPECT_EQ(document->atlasImage, -1);

    const PlaybackLayer& layer0 = document->layers[0];
    EXPECT_EQ(layer0.record.enabled, 1);
    EXPECT_EQ(layer0.record.width, 100);
    EXPECT_EQ(layer0.record.height, 80);
    EXPECT_EQ(layer0.record.maxPointCount, 3);
    EXPECT_EQ(layer0.record.maxTriangleCount, 3);
    ASSERT_EQ(layer0.keyImages.size(), 2u);

    for (int j = 0; j < 2; ++j) {
      const KeyImageRecord& written = *layers[0]->keyImages[j];
      ASSERT_TRUE(layer0.keyImages[j]);
      const ViewerKeyImage& read = *layer0.keyImages[j];
      EXPECT_EQ(read.usedLeft, written.usedLeft);
      EXPECT_EQ(read.usedTop, written.usedTop);
      EXPECT_EQ(read.usedRight, written.usedRight);
      EXPECT_EQ(read.usedBottom, written.usedBottom);
      EXPECT_EQ(read.atlasX, written.atlasX);
      EXPECT_EQ(read.atlasY, written.atlasY);
      EXPECT_EQ(read.width, written.width);
      EXPECT_EQ(read.drawOrder, written.drawOrder);
      for (int half = 0; half < 2; ++half) {
        // maxima + 2 elements; the ones the file does not hold read as absent.
        ASSERT_EQ(read.points[half].size(), 5u);
        ASSERT_EQ(read.triangles[half].size(), 5u);
        for (int k = 0; k < 5; ++k) {
          const auto& point = written.points[half][k];
          EXPECT_EQ(read.points[half][k], point ? *point : ControlPoint{}) << half << " " << k;
          const auto& triangle = written.triangles[half][k];
          EXPECT_EQ(read.triangles[half][k], triangle ? *triangle : MeshTriangle{})
              << half << " " << k;
        }
      }
    }
    // The second key image holds one pair against a maximum of three, the first exactly the
    // maximum of triangles.
    EXPECT_EQ(layer0.keyImages[1]->points[0][1].present, 0);
    EXPECT_EQ(layer0.keyImages[0]->triangles[1][3].present, 0);
    EXPECT_EQ(layer0.keyImages[0]->triangles[1][4].present, 0);
    ASSERT_EQ(document->layers[1].keyImages.size(), 1u);
    ASSERT_TRUE(document->layers[1].keyImages[0]);
    EXPECT_EQ(document->layers[1].keyImages[0]->atlasY, 71);
  }
}

// A slot below the count whose presence word is 0 has no block in the file: it stays empty and
// the blocks after it are read for the slots after it.
TEST(PlaybackReader, AnEmptySlotBelowTheCountStaysEmpty) {
  Layers layers = MakeDocument();
  AddTestKeyImage(*layers[1], {0, 0, 4, 4}, 33, 0);
  AddTestKeyImage(*layers[1], {0, 0, 4, 4}, 44, 0);
  layers[1]->keyImages[1].reset();
  const auto document = ReadFromBytes(BytesOf(layers));
  ASSERT_NE(document, nullptr);
  const auto& keys = document->layers[1].keyImages;
  ASSERT_EQ(keys.size(), 3u);
  ASSERT_TRUE(keys[0] && keys[2]);
  EXPECT_FALSE(keys[1]);
  EXPECT_EQ(keys[0]->atlasY, 71);
  EXPECT_EQ(keys[2]->atlasX, 44);
}

// Every file the editor cannot have written is refused whole, before any array is overrun.
TEST(PlaybackReader, RefusesFilesOutsideTheRecordsLimits) {
  struct Case {
    const char* name;
    std::function<void(Layers&)> change;
    bool readable;
  };
  const auto firstKey = [](Layers& layers) -> KeyImageRecord& { return *layers[0]->keyImages[0]; };
  const Case cases[] = {
      {"unchanged", [](Layers&) {}, true},
      {"negative key-image count", [](Layers& l) { l[1]->keyImageCount = -1; }, false},
      {"key-image count above 1000", [](Layers& l) { l[1]->keyImageCount = 1001; }, false},
      {"point maximum above 300", [](Layers& l) { l[1]->maxPointCount = 301; }, false},
      {"negative point maximum", [](Layers& l) { l[1]->maxPointCount = -1; }, false},
      {"triangle maximum above 300", [](Layers& l) { l[0]->maxTriangleCount = 301; }, false},
      {"point slot at maximum + 1", [](Layers& l) { l[0]->maxPointCount = 1; }, true},
      {"point slot at maximum + 2", [](Layers& l) { l[0]->maxPointCount = 0; }, false},
      {"triangle slot at maximum + 2", [](Layers& l) { l[0]->maxTriangleCount = 0; }, false},
      {"key image beyond the count",
       [](Layers& l) {
         AddTestKeyImage(*l[1], {0, 0, 1, 1}, 0, 0);
         l[1]->keyImageCount = 1;
       },
       false},
      {"key image missing below the count",
       [](Layers& l) {
         l[1]->keyImages[0].reset();
         l[1]->keyImageCount = 1;
       },
       true},
      {"vertex id 300", [&](Layers& l) { firstKey(l).triangles[0][2]->vertex1 = 300; }, false},
      {"vertex id -5", [&](Layers& l) { firstKey(l).triangles[1][0]->vertex2 = -5; }, false},
      {"vertex ids -4 and 299",
       [&](Layers& l) {
         firstKey(l).triangles[0][2]->vertex0 = -4;
         firstKey(l).triangles[0][2]->vertex2 = 299;
       },
       true},
      {"layer 0 one pixel wide", [](Layers& l) { l[0]->width = 1; }, false},
      {"layer 0 one pixel high", [](Layers& l) { l[0]->height = 1; }, false},
      {"layer 1 one pixel wide", [](Layers& l) { l[1]->width = 1; }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Layers layers = MakeDocument();
    c.change(layers);
    EXPECT_EQ(ReadFromBytes(BytesOf(layers)) != nullptr, c.readable);
  }
}

TEST(PlaybackReader, RefusesBadHeadersAndEveryCutFile) {
  const std::vector<uint8_t> whole = BytesOf(MakeDocument());
  const std::vector<uint8_t> body(whole.begin() + 4, whole.end());  // after "1 2 "
  for (const std::string header :
       {"1 0 ", "1 -1 ", "1 1001 ", "1 99999999999999999999999 ", "1 x ", "x 2 ", "", "1"}) {
    SCOPED_TRACE(header);
    std::vector<uint8_t> bytes(header.begin(), header.end());
    bytes.insert(bytes.end(), body.begin(), body.end());
    EXPECT_EQ(ReadFromBytes(bytes), nullptr);
  }
  for (std::size_t length = 0; length < whole.size(); ++length) {
    const std::vector<uint8_t> cut(whole.begin(), whole.begin() + length);
    ASSERT_EQ(ReadFromBytes(cut), nullptr) << "cut after " << length << " bytes";
  }
}

}  // namespace
