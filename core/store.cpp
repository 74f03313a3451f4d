#include "core/store.h"

#include <algorithm>
#include <utility>

#include "core/mesh.h"
#include "kit/kit.h"

namespace {

LayerRecord* FindLayer(int32_t layer) {
  if (layer < 0 || layer >= kMaxLayers) {
    return nullptr;
  }
  return layerTable[layer].get();
}

void BuildBothMeshes(KeyImageRecord& keyImage) {
  for (int half = 0; half < 2; ++half) {
    BuildMesh(keyImage, keyImage.width, keyImage.height, half, keyImage.drawOrder[half]);
  }
}

template <typename Slots>
int32_t CountPresent(const Slots& slots) {
  return static_cast<int32_t>(
      std::count_if(slots.begin(), slots.end(), [](const auto& slot) { return slot != nullptr; }));
}

int32_t PowerOfTwoAtLeast(int32_t size) {
  int32_t power = 1;
  while (power < size) {
    power *= 2;
  }
  return power;
}

}  // namespace

int AddLayer() {
  for (int i = 0; i < kMaxLayers; ++i) {
    if (layerTable[i] == nullptr) {
      layerTable[i] = std::make_unique<LayerRecord>();
      layerTable[i]->enabled = 1;
      return i;
    }
  }
  return -1;
}

void ReleaseLayer(int32_t layer, uint8_t keep) {
  LayerRecord* record = FindLayer(layer);
  if (record == nullptr) {
    return;
  }
  for (auto& keyImage : record->keyImages) {
    if (keyImage != nullptr) {
      DeleteImage(keyImage->texture, 0);
      keyImage.reset();  // frees its points and triangles with it
    }
  }
  if (keep != 0) {
    *record = LayerRecord{};
    record->enabled = 1;
  } else {
    layerTable[layer].reset();
  }
}

void ClearDocument() {
  ReleaseLayer(0, 1);
  for (int i = 1; i < kMaxLayers; ++i) {
    ReleaseLayer(i, 0);
  }
}

void UpdateLayerMaxCounts(LayerRecord& layer) {
  layer.maxPointCount = 0;
  layer.maxTriangleCount = 0;
  for (const auto& keyImage : layer.keyImages) {
    if (keyImage == nullptr) {
      continue;
    }
    for (int half = 0; half < 2; ++half) {
      layer.maxPointCount = std::max(layer.maxPointCount, CountPresent(keyImage->points[half]));
      layer.maxTriangleCount =
          std::max(layer.maxTriangleCount, CountPresent(keyImage->triangles[half]));
    }
  }
}

void PrepareLayerForWriting(LayerRecord& layer) {
  for (auto& keyImage : layer.keyImages) {
    if (keyImage == nullptr) {
      continue;
    }
    // Both halves have the same slots present, so moving each half's records down in order
    // moves both ends of every pair to the same new slot.
    for (auto& half : keyImage->points) {
      std::stable_partition(half.begin(), half.end(),
                            [](const auto& point) { return point != nullptr; });
    }
    BuildBothMeshes(*keyImage);
  }
  UpdateLayerMaxCounts(layer);
}

int LoadKeyImage(KeyImageRecord& keyImage) {
  return LoadDecodedKeyImage(keyImage, DecodeImageFile(keyImage.path.data()));
}

int LoadDecodedKeyImage(KeyImageRecord& keyImage, std::shared_ptr<Image> decoded) {
  MakeKeyImageTexture(std::move(decoded), keyImage);
  BuildBothMeshes(keyImage);
  return 0;
}

void LoadKeyImageTexture(const char* path, KeyImageRecord& keyImage) {
  MakeKeyImageTexture(DecodeImageFile(path), keyImage);
}

void MakeKeyImageTexture(std::shared_ptr<Image> decoded, KeyImageRecord& keyImage) {
  keyImage.texture = kInvalidImage;
  keyImage.width = 0;
  keyImage.height = 0;
  keyImage.textureWidth = 1;
  keyImage.textureHeight = 1;

  const int image = AddDecodedImage(std::move(decoded));
  int width = 0;
  int height = 0;
  if (image == kInvalidImage) {
    return;
  }
  if (GetImageSize(image, &width, &height) != 0) {
    DeleteImage(image, 0);
    return;
  }
  const int32_t textureWidth = PowerOfTwoAtLeast(width);
  const int32_t textureHeight = PowerOfTwoAtLeast(height);
  const int texture = CreateRenderTarget(textureWidth, textureHeight, 1);
  if (texture == kInvalidImage) {
    DeleteImage(image, 0);
    return;
  }
  const int savedTarget = GetDrawTarget();
  SetDrawTarget(texture);
  // The copy must be exact whatever mode was left in force (the preview sets this mode on
  // every frame, but it never runs when the kit could not start).
  SetBlendMode(kBlendPremultipliedAlpha, 255);
  DrawImage(0, 0, image, 1);
  DeleteImage(image, 0);
  SetDrawTarget(savedTarget);

  keyImage.texture = texture;
  keyImage.width = width;
  keyImage.height = height;
  keyImage.textureWidth = textureWidth;
  keyImage.textureHeight = textureHeight;
}

void ClearKeyImagePoints(int32_t layer, int32_t keyImage, uint8_t rebuild) {
  LayerRecord* layerRecord = FindLayer(layer);
  if (layerRecord == nullptr || keyImage < 0 || keyImage >= kMaxKeyImages ||
      layerRecord->keyImages[keyImage] == nullptr) {
    return;
  }
  KeyImageRecord& record = *layerRecord->keyImages[keyImage];
  for (auto& half : record.points) {
    for (auto& point : half) {
      point.reset();
    }
  }
  record.hasPoints = 0;
  if (rebuild != 0) {
    BuildBothMeshes(record);
  }
}

void ClearLayerPoints(int32_t layer, uint8_t rebuild) {
  for (int j = 0; j < kMaxKeyImages; ++j) {
    ClearKeyImagePoints(layer, j, rebuild);
  }
}

void ClearAllPoints() {
  for (int i = 0; i < kMaxLayers; ++i) {
    ClearLayerPoints(i, 1);
  }
}

void UpdateHasPointsFlag(KeyImageRecord& keyImage) {
  keyImage.hasPoints = 0;
  for (const auto& half : keyImage.points) {
    if (CountPresent(half) > 0) {
      keyImage.hasPoints = 1;
      return;
    }
  }
}
