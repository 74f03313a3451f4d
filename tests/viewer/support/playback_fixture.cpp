#include "tests/viewer/support/playback_fixture.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <span>

#include "core/record_bytes.h"

std::unique_ptr<LayerRecord> MakeTestLayer(int32_t width, int32_t height) {
  auto layer = std::make_unique<LayerRecord>();
  layer->enabled = 1;
  layer->width = width;
  layer->height = height;
  return layer;
}

KeyImageRecord& AddTestKeyImage(LayerRecord& layer, UsedRect rect, int32_t atlasX, int32_t atlasY) {
  auto& slot = layer.keyImages[layer.keyImageCount++];
  slot = std::make_unique<KeyImageRecord>();
  KeyImageRecord& key = *slot;
  key.width = layer.width;
  key.height = layer.height;
  key.usedLeft = rect.left;
  key.usedTop = rect.top;
  key.usedRight = rect.right;
  key.usedBottom = rect.bottom;
  key.atlasX = atlasX;
  key.atlasY = atlasY;
  for (int half = 0; half < 2; ++half) {
    for (int k = 0; k < kMaxTriangles; ++k) {
      key.drawOrder[half][k] = k;
    }
    // Top-left, bottom-left, top-right; then top-right, bottom-left, bottom-right: both keep
    // the orientation every stored triangle has.
    SetTestTriangle(key, half, 0, kCornerTopLeft, kCornerBottomLeft, kCornerTopRight,
                    {0, 0, key.width}, {0, key.height, 0});
    SetTestTriangle(key, half, 1, kCornerTopRight, kCornerBottomLeft, kCornerBottomRight,
                    {key.width, 0, key.width}, {0, key.height, key.height});
  }
  return key;
}

void SetTestPair(KeyImageRecord& key, int slot, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  const int32_t xs[2] = {x0, x1};
  const int32_t ys[2] = {y0, y1};
  for (int half = 0; half < 2; ++half) {
    auto point = std::make_unique<ControlPoint>();
    point->present = 1;
    point->x = xs[half];
    point->y = ys[half];
    key.points[half][slot] = std::move(point);
  }
  key.hasPoints = 1;
}

void SetTestTriangle(KeyImageRecord& key, int half, int slot, int32_t v0, int32_t v1, int32_t v2,
                     const int32_t (&x)[3], const int32_t (&y)[3]) {
  auto triangle = std::make_unique<MeshTriangle>();
  *triangle = {1, v0, v1, v2, x[0], x[1], x[2], y[0], y[1], y[2]};
  key.triangles[half][slot] = std::move(triangle);
}

void UpdateTestMaxima(LayerRecord& layer) {
  layer.maxPointCount = 0;
  layer.maxTriangleCount = 0;
  for (int j = 0; j < layer.keyImageCount; ++j) {
    if (!layer.keyImages[j]) {
      continue;
    }
    const KeyImageRecord& key = *layer.keyImages[j];
    for (int half = 0; half < 2; ++half) {
      int32_t points = 0;
      int32_t triangles = 0;
      for (int k = 0; k < kMaxPoints; ++k) {
        points += key.points[half][k] != nullptr;
        triangles += key.triangles[half][k] != nullptr;
      }
      layer.maxPointCount = std::max(layer.maxPointCount, points);
      layer.maxTriangleCount = std::max(layer.maxTriangleCount, triangles);
    }
  }
}

std::vector<uint8_t> PlaybackBytes(const std::vector<const LayerRecord*>& layers, int version) {
  const std::string header = std::to_string(version) + " " + std::to_string(layers.size()) + " ";
  std::vector<uint8_t> bytes(header.begin(), header.end());
  const auto append = [&bytes](std::span<const uint8_t> block) {
    bytes.insert(bytes.end(), block.begin(), block.end());
  };
  for (const LayerRecord* layer : layers) {
    std::array<uint8_t, kLayerRecordBytes> layerBytes;
    EncodeLayerRecord(*layer, layerBytes);
    append(layerBytes);
    for (const auto& key : layer->keyImages) {
      if (!key) {
        continue;
      }
      std::array<uint8_t, kKeyImageRecordBytes> keyBytes;
      EncodeKeyImageRecord(*key, keyBytes);
      append(keyBytes);
      for (int half = 0; half < 2; ++half) {
        for (int k = 0; k < kMaxPoints; ++k) {
          if (key->points[half][k]) {
            std::array<uint8_t, kControlPointBytes> pointBytes;
            EncodeControlPoint(*key->points[half][k], pointBytes);
            append(pointBytes);
          }
          if (key->triangles[half][k]) {
            std::array<uint8_t, kMeshTriangleBytes> triangleBytes;
            EncodeMeshTriangle(*key->triangles[half][k], triangleBytes);
            append(triangleBytes);
          }
        }
      }
    }
  }
  return bytes;
}

bool WriteFileBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) {
    return false;
  }
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  return std::fclose(file) == 0 && written;
}

TempFolder::TempFolder() {
  std::string pattern = (std::filesystem::temp_directory_path() / "tndviewer_test_XXXXXX").string();
  if (mkdtemp(pattern.data()) != nullptr) {
    path_ = pattern;
  }
}

TempFolder::~TempFolder() {
  std::error_code error;
  std::filesystem::remove_all(path_, error);
}
