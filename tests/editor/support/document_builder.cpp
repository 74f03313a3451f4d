#include "tests/editor/support/document_builder.h"

#include <array>
#include <cstring>
#include <memory>
#include <stdexcept>

#include "core/record_bytes.h"
#include "core/store.h"
#include "kit/image_table.h"
#include "kit/kit.h"
#include "tests/core/support/test_png.h"

void StartWithOneEmptyLayer() {
  for (int layer = 0; layer < kMaxLayers; ++layer) {
    ReleaseLayer(layer, 0);
    layerTable[layer].reset();
  }
  AddLayer();
}

void WriteKeyImagePng(const std::string& path, int width, int height) {
  TestPng png;
  png.width = width;
  png.height = height;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      png.data.insert(png.data.end(), {static_cast<uint8_t>(x * 16), static_cast<uint8_t>(y * 16),
                                       static_cast<uint8_t>(x + y), 255});
    }
  }
  if (!WriteTestPng(path, png)) {
    throw std::runtime_error("cannot write " + path);
  }
}

KeyImageRecord& AppendKeyImageFromFile(LayerRecord& layer, const std::string& path) {
  auto& slot = layer.keyImages[layer.keyImageCount++];
  slot = std::make_unique<KeyImageRecord>();
  std::strncpy(slot->path.data(), path.c_str(), slot->path.size() - 1);
  LoadKeyImage(*slot);
  layer.width = slot->width;
  layer.height = slot->height;
  return *slot;
}

void SetPair(KeyImageRecord& keyImage, int slot, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  for (int half = 0; half < 2; ++half) {
    keyImage.points[half][slot] = std::make_unique<ControlPoint>(ControlPoint{
        .present = 1,
        .x = half == 0 ? x0 : x1,
        .y = half == 0 ? y0 : y1,
        .direction = 0.25 * (slot + 1) + half,
        .distance = 3.5 * (slot + 1),
        .detected = static_cast<uint8_t>(half),
        .noInformation = 0,
        .attribute2 = static_cast<uint8_t>(1 - half),
        .link = -1,
    });
  }
  keyImage.hasPoints = 1;
}

namespace {

template <std::size_t N>
void Append(std::vector<uint8_t>& out, const std::array<uint8_t, N>& bytes) {
  out.insert(out.end(), bytes.begin(), bytes.end());
}

}  // namespace

std::vector<uint8_t> DocumentBytes(bool zeroTextures) {
  std::vector<uint8_t> out;
  for (const auto& layer : layerTable) {
    if (!layer) {
      continue;
    }
    std::array<uint8_t, kLayerRecordBytes> layerBytes;
    EncodeLayerRecord(*layer, layerBytes);
    Append(out, layerBytes);
    for (const auto& keyImage : layer->keyImages) {
      if (!keyImage) {
        continue;
      }
      const int32_t texture = keyImage->texture;
      if (zeroTextures) {
        keyImage->texture = 0;
      }
      std::array<uint8_t, kKeyImageRecordBytes> keyBytes;
      EncodeKeyImageRecord(*keyImage, keyBytes);
      keyImage->texture = texture;
      Append(out, keyBytes);
      for (int half = 0; half < 2; ++half) {
        for (int slot = 0; slot < kMaxPoints; ++slot) {
          if (const auto& point = keyImage->points[half][slot]) {
            std::array<uint8_t, kControlPointBytes> bytes;
            EncodeControlPoint(*point, bytes);
            Append(out, bytes);
          }
          if (const auto& triangle = keyImage->triangles[half][slot]) {
            std::array<uint8_t, kMeshTriangleBytes> bytes;
            EncodeMeshTriangle(*triangle, bytes);
            Append(out, bytes);
          }
        }
      }
    }
  }
  return out;
}

int PresentLayers() {
  int count = 0;
  for (const auto& layer : layerTable) {
    count += layer ? 1 : 0;
  }
  return count;
}

DocumentTextures TexturesNow() {
  DocumentTextures textures;
  int32_t first = kInvalidImage;
  for (const auto& layer : layerTable) {
    for (int32_t j = 0; layer && j < layer->keyImageCount; ++j) {
      const int32_t texture = layer->keyImages[j]->texture;
      const ImagePtr image = FindImage(texture);
      if (first == kInvalidImage) {
        first = texture;
      }
      textures.pixels.push_back(
          image ? std::vector<uint32_t>(image->pixels.begin(), image->pixels.end())
                : std::vector<uint32_t>{});
      textures.handles.push_back(texture == kInvalidImage ? texture : texture - first);
    }
  }
  return textures;
}
