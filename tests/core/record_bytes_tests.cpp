/*
 * Checks the byte layout of the stored records: control points, mesh triangles, layers and key
 * images are each encoded to a fixed-size, little-endian byte image and decoded back from it. Each
 * test builds a record and, by hand, the bytes it must produce, writing literal bytes at fixed
 * offsets with Put, then compares in both directions. Reserved bytes are written as zero and
 * ignored on read. Presence words are decoded into flags that the caller uses to allocate child
 * records. A path with no terminator is cut so that one fits.
 */
#include "core/record_bytes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <memory>
#include <vector>

#include "kit/kit.h"

namespace {

// Writes literal bytes into a byte image at an offset.
void Put(std::span<uint8_t> image, std::size_t offset, std::initializer_list<uint8_t> bytes) {
  // No bounds check is made, so the offset plus the list's length must stay inside the image.
  std::memcpy(image.data() + offset, bytes.begin(), bytes.size());
}

// The value 258 needs two bytes (0x02 then 0x01). The values -2 and -1 are stored in two's
// complement. Both doubles are exact in binary, so their bytes are fixed.
ControlPoint SamplePoint() {
  ControlPoint point;
  point.present = 1;
  point.x = 258;
  point.y = -2;
  point.direction = 1.0;
  point.distance = -2.5;
  point.detected = 1;
  point.noInformation = 1;
  point.attribute2 = 1;
  point.link = -1;
  return point;
}

// Fields sit at fixed offsets, low byte first: the ints at 0, 4, 8 and 64, the doubles at 16 and
// 32, and the one-byte flags at 48, 56 and 57. Every byte not written here stays zero.
std::array<uint8_t, kControlPointBytes> SamplePointImage() {
  std::array<uint8_t, kControlPointBytes> image{};
  Put(image, 0, {0x01, 0x00, 0x00, 0x00});                           // present
  Put(image, 4, {0x02, 0x01, 0x00, 0x00});                           // x
  Put(image, 8, {0xFE, 0xFF, 0xFF, 0xFF});                           // y
  Put(image, 16, {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xF0, 0x3F});  // direction 1.0
  Put(image, 32, {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x04, 0xC0});  // distance -2.5
  Put(image, 48, {0x01});                                            // detected
  Put(image, 56, {0x01, 0x01});                                      // noInformation, attribute2
  Put(image, 64, {0xFF, 0xFF, 0xFF, 0xFF});                          // link
  return image;
}

// Corner ids are negative constants. The coordinates are those corners of a 100 x 100 image:
// bottom-left at (0, 100) and top-right at (100, 0).
MeshTriangle SampleTriangle() {
  return MeshTriangle{.present = 1,
                      .vertex0 = 5,
                      .vertex1 = kCornerBottomLeft,
                      .vertex2 = kCornerTopRight,
                      .x0 = 10,
                      .x1 = 0,
                      .x2 = 100,
                      .y0 = 20,
                      .y1 = 100,
                      .y2 = 0};
}

// The layout is the present word, then three vertex ids, three x and three y, four bytes each,
// filling offsets 0 to 39. The corner ids appear as negative words.
std::array<uint8_t, kMeshTriangleBytes> SampleTriangleImage() {
  std::array<uint8_t, kMeshTriangleBytes> image{};
  Put(image, 0, {0x01, 0, 0, 0});
  Put(image, 4, {0x05, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFC, 0xFF, 0xFF, 0xFF});  // vertex ids
  Put(image, 16, {0x0A, 0, 0, 0, 0, 0, 0, 0, 0x64, 0, 0, 0});                      // x0 x1 x2
  Put(image, 28, {0x14, 0, 0, 0, 0x64, 0, 0, 0, 0, 0, 0, 0});                      // y0 y1 y2
  return image;
}

// Encoding must reproduce the image byte for byte, and decoding the image must give back a point
// equal to the sample.
TEST(RecordBytes, ControlPointMatchesItsByteImage) {
  std::array<uint8_t, kControlPointBytes> encoded;
  EncodeControlPoint(SamplePoint(), encoded);
  EXPECT_EQ(encoded, SamplePointImage());
  EXPECT_EQ(DecodeControlPoint(SamplePointImage()), SamplePoint());
}

TEST(RecordBytes, MeshTriangleMatchesItsByteImage) {
  std::array<uint8_t, kMeshTriangleBytes> encoded;
  EncodeMeshTriangle(SampleTriangle(), encoded);
  EXPECT_EQ(encoded, SampleTriangleImage());
  EXPECT_EQ(DecodeMeshTriangle(SampleTriangleImage()), SampleTriangle());
}

// 0xAA goes into the point image's gaps (24, 40, 49 to 55, 58 to 63 and 68 to 79) and into the
// triangle's bytes from 40. A decode followed by an encode must still give the original image, so
// nothing held in reserved bytes survives the round trip.
TEST(RecordBytes, ReservedBytesAreIgnoredWhenReadAndZeroWhenWritten) {
  auto dirty = SamplePointImage();
  for (std::size_t offset : {24, 40}) {
    Put(dirty, offset, {0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA});
  }
  Put(dirty, 49, {0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA});
  Put(dirty, 58, {0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA});
  Put(dirty, 68, {0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA});
  std::array<uint8_t, kControlPointBytes> rewritten;
  EncodeControlPoint(DecodeControlPoint(dirty), rewritten);
  EXPECT_EQ(rewritten, SamplePointImage());

  auto dirtyTriangle = SampleTriangleImage();
  Put(dirtyTriangle, 40, {0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA});
  std::array<uint8_t, kMeshTriangleBytes> rewrittenTriangle;
  EncodeMeshTriangle(DecodeMeshTriangle(dirtyTriangle), rewrittenTriangle);
  EXPECT_EQ(rewrittenTriangle, SampleTriangleImage());
}

// Only the fields set here are non-zero. Each key-image slot has a four-byte presence word from
// offset 8, so slot 999's word at 8 + 4 * 999 = 4004 ends at 4008, where width starts.
TEST(RecordBytes, LayerRecordMatchesItsByteImage) {
  auto layer = std::make_unique<LayerRecord>();
  layer->enabled = 1;
  layer->keyImageCount = 2;
  layer->keyImages[0] = std::make_unique<KeyImageRecord>();
  layer->keyImages[999] = std::make_unique<KeyImageRecord>();
  layer->width = 640;
  layer->height = 480;
  layer->maxPointCount = 7;
  layer->maxTriangleCount = 16;

  std::vector<uint8_t> image(kLayerRecordBytes, 0);
  Put(image, 0, {0x01});
  Put(image, 4, {0x02, 0, 0, 0});
  Put(image, 8, {0x01, 0, 0, 0});                    // key-image slot 0
  Put(image, 8 + 4 * 999, {0x01, 0, 0, 0});          // key-image slot 999
  // 640 is 0x280, stored low byte first as 0x80, 0x02. Height 480 is 0x1E0 in the same way.
  Put(image, 4008, {0x80, 0x02, 0, 0});              // width
  Put(image, 4012, {0xE0, 0x01, 0, 0});              // height
  Put(image, 4016, {0x07, 0, 0, 0, 0x10, 0, 0, 0});  // both maxima

  std::array<uint8_t, kLayerRecordBytes> encoded;
  EncodeLayerRecord(*layer, encoded);
  EXPECT_TRUE(std::equal(encoded.begin(), encoded.end(), image.begin()));

  LayerRecord decoded;
  // Decoding fills the scalar fields and returns which slots were present. The checks below expect
  // every key-image pointer to stay null.
  const LayerPresence presence =
      DecodeLayerRecord(std::span<const uint8_t, kLayerRecordBytes>(image), decoded);
  EXPECT_EQ(decoded.enabled, 1);
  EXPECT_EQ(decoded.keyImageCount, 2);
  EXPECT_EQ(decoded.width, 640);
  EXPECT_EQ(decoded.height, 480);
  EXPECT_EQ(decoded.maxPointCount, 7);
  EXPECT_EQ(decoded.maxTriangleCount, 16);
  for (int j = 0; j < kMaxKeyImages; ++j) {
    EXPECT_EQ(presence.keyImages[j], j == 0 || j == 999) << j;
    EXPECT_EQ(decoded.keyImages[j], nullptr);
  }
}

TEST(RecordBytes, KeyImageRecordMatchesItsByteImage) {
  auto keyImage = std::make_unique<KeyImageRecord>();
  keyImage->points[0][0] = std::make_unique<ControlPoint>();
  keyImage->points[1][299] = std::make_unique<ControlPoint>();
  keyImage->triangles[0][1] = std::make_unique<MeshTriangle>();
  keyImage->triangles[1][0] = std::make_unique<MeshTriangle>();
  keyImage->drawOrder[0][2] = 7;
  keyImage->drawOrder[1][299] = -1;
  std::strcpy(keyImage->path.data(), "/a.png");
  keyImage->texture = 3;
  keyImage->width = 640;
  keyImage->height = 480;
  keyImage->textureWidth = 1024;
  keyImage->textureHeight = 512;
  keyImage->usedLeft = 1;
  keyImage->usedRight = 2;
  keyImage->usedTop = 3;
  keyImage->usedBottom = 4;
  keyImage->atlasX = 5;
  keyImage->atlasY = 6;
  keyImage->hasPoints = 1;

  // Each array holds 300 four-byte entries, 1200 bytes per half: points at 0 and 1200, triangles
  // at 2400 and 3600, draw orders at 4800 and 6000. The path follows from 7200 and the scalars
  // from 7456.
  std::vector<uint8_t> image(kKeyImageRecordBytes, 0);
  Put(image, 0, {0x01, 0, 0, 0});                        // points[0][0]
  Put(image, 1200 + 4 * 299, {0x01, 0, 0, 0});           // points[1][299]
  Put(image, 2400 + 4 * 1, {0x01, 0, 0, 0});             // triangles[0][1]
  Put(image, 3600, {0x01, 0, 0, 0});                     // triangles[1][0]
  Put(image, 4800 + 4 * 2, {0x07, 0, 0, 0});             // drawOrder[0][2]
  Put(image, 6000 + 4 * 299, {0xFF, 0xFF, 0xFF, 0xFF});  // drawOrder[1][299]
  Put(image, 7200, {'/', 'a', '.', 'p', 'n', 'g'});
  Put(image, 7456, {0x03, 0, 0, 0, 0x80, 0x02, 0, 0, 0xE0, 0x01, 0, 0});  // texture, size
  Put(image, 7468, {0x00, 0x04, 0, 0, 0x00, 0x02, 0, 0});                 // texture size
  Put(image, 7476, {1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 4, 0, 0, 0});     // used rectangle
  Put(image, 7492, {5, 0, 0, 0, 6, 0, 0, 0});                             // atlas position
  Put(image, 7500, {0x01});                                               // hasPoints

  std::array<uint8_t, kKeyImageRecordBytes> encoded;
  EncodeKeyImageRecord(*keyImage, encoded);
  EXPECT_TRUE(std::equal(encoded.begin(), encoded.end(), image.begin()));

  auto decoded = std::make_unique<KeyImageRecord>();
  const KeyImagePresence presence =
      DecodeKeyImageRecord(std::span<const uint8_t, kKeyImageRecordBytes>(image), *decoded);
  std::array<uint8_t, kKeyImageRecordBytes> reencoded;
  // Presence comes back as flags, so the test allocates each flagged point and triangle before
  // re-encoding. One loop bound serves both arrays here.
  for (int half = 0; half < 2; ++half) {
    for (int j = 0; j < kMaxPoints; ++j) {
      if (presence.points[half][j]) {
        decoded->points[half][j] = std::make_unique<ControlPoint>();
      }
      if (presence.triangles[half][j]) {
        decoded->triangles[half][j] = std::make_unique<MeshTriangle>();
      }
    }
  }
  // The texture handle is not taken from the bytes: it decodes as kInvalidImage and is set back to
  // 3 so that the re-encoding can match.
  EXPECT_EQ(decoded->texture, kInvalidImage);
  decoded->texture = 3;
  EncodeKeyImageRecord(*decoded, reencoded);
  EXPECT_EQ(reencoded, encoded);
  EXPECT_STREQ(decoded->path.data(), "/a.png");
}

// A slot counts as present for any non-zero word, whichever byte holds the bits. That includes the
// sign bit alone and all ones.
TEST(RecordBytes, AnyNonZeroPresenceWordIsPresent) {
  for (auto word :
       {std::array<uint8_t, 4>{1, 0, 0, 0}, std::array<uint8_t, 4>{0, 1, 0, 0},
        std::array<uint8_t, 4>{0, 0, 0, 0x80}, std::array<uint8_t, 4>{0xFF, 0xFF, 0xFF, 0xFF}}) {
    std::vector<uint8_t> layerImage(kLayerRecordBytes, 0);
    Put(layerImage, 8 + 4 * 5, {word[0], word[1], word[2], word[3]});
    LayerRecord layer;
    EXPECT_TRUE(DecodeLayerRecord(std::span<const uint8_t, kLayerRecordBytes>(layerImage), layer)
                    .keyImages[5]);

    std::vector<uint8_t> keyImage(kKeyImageRecordBytes, 0);
    // 1200 + 4 * 7 is points[1][7] and 3600 + 4 * 8 is triangles[1][8]. points[0][7] stays zero,
    // so it must read as absent.
    Put(keyImage, 1200 + 4 * 7, {word[0], word[1], word[2], word[3]});
    Put(keyImage, 3600 + 4 * 8, {word[0], word[1], word[2], word[3]});
    auto record = std::make_unique<KeyImageRecord>();
    const KeyImagePresence presence =
        DecodeKeyImageRecord(std::span<const uint8_t, kKeyImageRecordBytes>(keyImage), *record);
    EXPECT_TRUE(presence.points[1][7]);
    EXPECT_TRUE(presence.triangles[1][8]);
    EXPECT_FALSE(presence.points[0][7]);
  }
}

// A fresh layer record encodes as all zeros except its enabled byte at offset 0.
TEST(RecordBytes, NewLayerIsZeroBytesButEnabled) {
  auto layer = std::make_unique<LayerRecord>();
  layer->enabled = 1;
  std::array<uint8_t, kLayerRecordBytes> expected{};
  expected[0] = 1;
  std::array<uint8_t, kLayerRecordBytes> encoded;
  EncodeLayerRecord(*layer, encoded);
  EXPECT_EQ(encoded, expected);
}

TEST(RecordBytes, UnterminatedPathIsCutToFitTheRecord) {
  std::vector<uint8_t> image(kKeyImageRecordBytes, 0);
  // The whole path field is filled with no terminator. Decoding keeps kPathBytes - 1 of those
  // bytes, so the string ends inside the buffer.
  std::fill_n(image.begin() + 7200, kPathBytes, uint8_t{'x'});
  auto record = std::make_unique<KeyImageRecord>();
  DecodeKeyImageRecord(std::span<const uint8_t, kKeyImageRecordBytes>(image), *record);
  EXPECT_EQ(std::strlen(record->path.data()), std::size_t{kPathBytes - 1});
}

}  // namespace
