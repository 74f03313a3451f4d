#include "core/record_bytes.h"

#include <algorithm>
#include <bit>

#include "kit/kit.h"

namespace {

// Little-endian field access at fixed offsets of a record's bytes.
void PutU32(uint8_t* out, std::size_t offset, uint32_t value) {
  for (int i = 0; i < 4; ++i) {
    out[offset + i] = static_cast<uint8_t>(value >> (8 * i));
  }
}

void PutI32(uint8_t* out, std::size_t offset, int32_t value) {
  PutU32(out, offset, static_cast<uint32_t>(value));
}

void PutF64(uint8_t* out, std::size_t offset, double value) {
  const auto bits = std::bit_cast<uint64_t>(value);
  PutU32(out, offset, static_cast<uint32_t>(bits));
  PutU32(out, offset + 4, static_cast<uint32_t>(bits >> 32));
}

void PutPresence(uint8_t* out, std::size_t offset, bool present) {
  PutU32(out, offset, present ? 1 : 0);
}

uint32_t GetU32(const uint8_t* in, std::size_t offset) {
  uint32_t value = 0;
  for (int i = 0; i < 4; ++i) {
    value |= static_cast<uint32_t>(in[offset + i]) << (8 * i);
  }
  return value;
}

int32_t GetI32(const uint8_t* in, std::size_t offset) {
  return static_cast<int32_t>(GetU32(in, offset));
}

double GetF64(const uint8_t* in, std::size_t offset) {
  const uint64_t bits = GetU32(in, offset) | (static_cast<uint64_t>(GetU32(in, offset + 4)) << 32);
  return std::bit_cast<double>(bits);
}

bool GetPresence(const uint8_t* in, std::size_t offset) {
  return GetU32(in, offset) != 0;
}

// LayerRecord offsets.
constexpr std::size_t kLayerEnabled = 0;
constexpr std::size_t kLayerKeyImageCount = 4;
constexpr std::size_t kLayerKeyImages = 8;
constexpr std::size_t kLayerWidth = 4008;
constexpr std::size_t kLayerHeight = 4012;
constexpr std::size_t kLayerMaxPointCount = 4016;
constexpr std::size_t kLayerMaxTriangleCount = 4020;

// KeyImageRecord offsets; each per-half block is 300 words of 4 bytes.
constexpr std::size_t kHalfBlock = 1200;
constexpr std::size_t kKeyPoints = 0;
constexpr std::size_t kKeyTriangles = 2400;
constexpr std::size_t kKeyDrawOrder = 4800;
constexpr std::size_t kKeyPath = 7200;
constexpr std::size_t kKeyTexture = 7456;
constexpr std::size_t kKeyWidth = 7460;
constexpr std::size_t kKeyHeight = 7464;
constexpr std::size_t kKeyTextureWidth = 7468;
constexpr std::size_t kKeyTextureHeight = 7472;
constexpr std::size_t kKeyUsedLeft = 7476;
constexpr std::size_t kKeyUsedRight = 7480;
constexpr std::size_t kKeyUsedTop = 7484;
constexpr std::size_t kKeyUsedBottom = 7488;
constexpr std::size_t kKeyAtlasX = 7492;
constexpr std::size_t kKeyAtlasY = 7496;
constexpr std::size_t kKeyHasPoints = 7500;

// ControlPoint offsets.
constexpr std::size_t kPointPresent = 0;
constexpr std::size_t kPointX = 4;
constexpr std::size_t kPointY = 8;
constexpr std::size_t kPointZ = 12;
constexpr std::size_t kPointDirection = 16;
constexpr std::size_t kPointDistance = 32;
constexpr std::size_t kPointDetected = 48;
constexpr std::size_t kPointNoInformation = 56;
constexpr std::size_t kPointAttribute2 = 57;
constexpr std::size_t kPointLink = 64;

// MeshTriangle offsets: present, then three vertex ids, three x, three y.
constexpr std::size_t kTrianglePresent = 0;
constexpr std::size_t kTriangleVertices = 4;
constexpr std::size_t kTriangleXs = 16;
constexpr std::size_t kTriangleYs = 28;

}  // namespace

void EncodeLayerRecord(const LayerRecord& layer, std::span<uint8_t, kLayerRecordBytes> out) {
  std::ranges::fill(out, uint8_t{0});
  uint8_t* bytes = out.data();
  bytes[kLayerEnabled] = layer.enabled;
  PutI32(bytes, kLayerKeyImageCount, layer.keyImageCount);
  for (int j = 0; j < kMaxKeyImages; ++j) {
    PutPresence(bytes, kLayerKeyImages + 4 * j, layer.keyImages[j] != nullptr);
  }
  PutI32(bytes, kLayerWidth, layer.width);
  PutI32(bytes, kLayerHeight, layer.height);
  PutI32(bytes, kLayerMaxPointCount, layer.maxPointCount);
  PutI32(bytes, kLayerMaxTriangleCount, layer.maxTriangleCount);
}

LayerPresence DecodeLayerRecord(std::span<const uint8_t, kLayerRecordBytes> in,
                                LayerRecord& layer) {
  const uint8_t* bytes = in.data();
  LayerPresence presence;
  layer.enabled = bytes[kLayerEnabled];
  layer.keyImageCount = GetI32(bytes, kLayerKeyImageCount);
  for (int j = 0; j < kMaxKeyImages; ++j) {
    presence.keyImages[j] = GetPresence(bytes, kLayerKeyImages + 4 * j);
  }
  layer.width = GetI32(bytes, kLayerWidth);
  layer.height = GetI32(bytes, kLayerHeight);
  layer.maxPointCount = GetI32(bytes, kLayerMaxPointCount);
  layer.maxTriangleCount = GetI32(bytes, kLayerMaxTriangleCount);
  return presence;
}

void EncodeKeyImageRecord(const KeyImageRecord& keyImage,
                          std::span<uint8_t, kKeyImageRecordBytes> out) {
  std::ranges::fill(out, uint8_t{0});
  uint8_t* bytes = out.data();
  for (int half = 0; half < 2; ++half) {
    for (int j = 0; j < kMaxPoints; ++j) {
      PutPresence(bytes, kKeyPoints + half * kHalfBlock + 4 * j,
                  keyImage.points[half][j] != nullptr);
    }
    for (int j = 0; j < kMaxTriangles; ++j) {
      PutPresence(bytes, kKeyTriangles + half * kHalfBlock + 4 * j,
                  keyImage.triangles[half][j] != nullptr);
      PutI32(bytes, kKeyDrawOrder + half * kHalfBlock + 4 * j, keyImage.drawOrder[half][j]);
    }
  }
  std::ranges::copy(keyImage.path, bytes + kKeyPath);
  PutI32(bytes, kKeyTexture, keyImage.texture);
  PutI32(bytes, kKeyWidth, keyImage.width);
  PutI32(bytes, kKeyHeight, keyImage.height);
  PutI32(bytes, kKeyTextureWidth, keyImage.textureWidth);
  PutI32(bytes, kKeyTextureHeight, keyImage.textureHeight);
  PutI32(bytes, kKeyUsedLeft, keyImage.usedLeft);
  PutI32(bytes, kKeyUsedRight, keyImage.usedRight);
  PutI32(bytes, kKeyUsedTop, keyImage.usedTop);
  PutI32(bytes, kKeyUsedBottom, keyImage.usedBottom);
  PutI32(bytes, kKeyAtlasX, keyImage.atlasX);
  PutI32(bytes, kKeyAtlasY, keyImage.atlasY);
  bytes[kKeyHasPoints] = keyImage.hasPoints;
}

KeyImagePresence DecodeKeyImageRecord(std::span<const uint8_t, kKeyImageRecordBytes> in,
                                      KeyImageRecord& keyImage) {
  const uint8_t* bytes = in.data();
  KeyImagePresence presence;
  for (int half = 0; half < 2; ++half) {
    for (int j = 0; j < kMaxPoints; ++j) {
      presence.points[half][j] = GetPresence(bytes, kKeyPoints + half * kHalfBlock + 4 * j);
    }
    for (int j = 0; j < kMaxTriangles; ++j) {
      presence.triangles[half][j] = GetPresence(bytes, kKeyTriangles + half * kHalfBlock + 4 * j);
      keyImage.drawOrder[half][j] = GetI32(bytes, kKeyDrawOrder + half * kHalfBlock + 4 * j);
    }
  }
  std::copy_n(bytes + kKeyPath, kPathBytes, keyImage.path.begin());
  // A path that fills all 256 bytes would run past the record when read as a C string.
  keyImage.path.back() = '\0';
  // A handle from another run could name a live image of this one; the record has no
  // texture until it is loaded again.
  keyImage.texture = kInvalidImage;
  keyImage.width = GetI32(bytes, kKeyWidth);
  keyImage.height = GetI32(bytes, kKeyHeight);
  keyImage.textureWidth = GetI32(bytes, kKeyTextureWidth);
  keyImage.textureHeight = GetI32(bytes, kKeyTextureHeight);
  keyImage.usedLeft = GetI32(bytes, kKeyUsedLeft);
  keyImage.usedRight = GetI32(bytes, kKeyUsedRight);
  keyImage.usedTop = GetI32(bytes, kKeyUsedTop);
  keyImage.usedBottom = GetI32(bytes, kKeyUsedBottom);
  keyImage.atlasX = GetI32(bytes, kKeyAtlasX);
  keyImage.atlasY = GetI32(bytes, kKeyAtlasY);
  keyImage.hasPoints = bytes[kKeyHasPoints];
  return presence;
}

void EncodeControlPoint(const ControlPoint& point, std::span<uint8_t, kControlPointBytes> out) {
  std::ranges::fill(out, uint8_t{0});
  uint8_t* bytes = out.data();
  PutI32(bytes, kPointPresent, point.present);
  PutI32(bytes, kPointX, point.x);
  PutI32(bytes, kPointY, point.y);
  PutI32(bytes, kPointZ, point.z);
  PutF64(bytes, kPointDirection, point.direction);
  PutF64(bytes, kPointDistance, point.distance);
  bytes[kPointDetected] = point.detected;
  bytes[kPointNoInformation] = point.noInformation;
  bytes[kPointAttribute2] = point.attribute2;
  PutI32(bytes, kPointLink, point.link);
}

ControlPoint DecodeControlPoint(std::span<const uint8_t, kControlPointBytes> in) {
  const uint8_t* bytes = in.data();
  ControlPoint point;
  point.present = GetI32(bytes, kPointPresent);
  point.x = GetI32(bytes, kPointX);
  point.y = GetI32(bytes, kPointY);
  point.z = GetI32(bytes, kPointZ);
  point.direction = GetF64(bytes, kPointDirection);
  point.distance = GetF64(bytes, kPointDistance);
  point.detected = bytes[kPointDetected];
  point.noInformation = bytes[kPointNoInformation];
  point.attribute2 = bytes[kPointAttribute2];
  point.link = GetI32(bytes, kPointLink);
  return point;
}

void EncodeMeshTriangle(const MeshTriangle& triangle, std::span<uint8_t, kMeshTriangleBytes> out) {
  std::ranges::fill(out, uint8_t{0});
  uint8_t* bytes = out.data();
  const int32_t vertices[3] = {triangle.vertex0, triangle.vertex1, triangle.vertex2};
  const int32_t xs[3] = {triangle.x0, triangle.x1, triangle.x2};
  const int32_t ys[3] = {triangle.y0, triangle.y1, triangle.y2};
  PutI32(bytes, kTrianglePresent, triangle.present);
  for (int i = 0; i < 3; ++i) {
    PutI32(bytes, kTriangleVertices + 4 * i, vertices[i]);
    PutI32(bytes, kTriangleXs + 4 * i, xs[i]);
    PutI32(bytes, kTriangleYs + 4 * i, ys[i]);
  }
}

MeshTriangle DecodeMeshTriangle(std::span<const uint8_t, kMeshTriangleBytes> in) {
  const uint8_t* bytes = in.data();
  MeshTriangle triangle;
  triangle.present = GetI32(bytes, kTrianglePresent);
  triangle.vertex0 = GetI32(bytes, kTriangleVertices);
  triangle.vertex1 = GetI32(bytes, kTriangleVertices + 4);
  triangle.vertex2 = GetI32(bytes, kTriangleVertices + 8);
  triangle.x0 = GetI32(bytes, kTriangleXs);
  triangle.x1 = GetI32(bytes, kTriangleXs + 4);
  triangle.x2 = GetI32(bytes, kTriangleXs + 8);
  triangle.y0 = GetI32(bytes, kTriangleYs);
  triangle.y1 = GetI32(bytes, kTriangleYs + 4);
  triangle.y2 = GetI32(bytes, kTriangleYs + 8);
  return triangle;
}
