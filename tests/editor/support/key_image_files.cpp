#include "tests/editor/support/key_image_files.h"

#include <png.h>

#include <memory>

#include "tests/core/support/test_png.h"
#include "tests/editor/support/document_builder.h"

KeyImageRecord& AppendKeyImage(int layer, int width, int height, const std::vector<uint8_t>& rgba,
                               const std::string& path) {
  TestPng png;
  png.width = width;
  png.height = height;
  png.data = rgba;
  WriteTestPng(path, png);
  if (!layerTable[layer]) {
    layerTable[layer] = std::make_unique<LayerRecord>();
    layerTable[layer]->enabled = 1;
  }
  return AppendKeyImageFromFile(*layerTable[layer], path);
}

PngPixels ReadPngPixels(const std::string& path) {
  PngPixels pixels;
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) {
    return pixels;
  }
  image.format = PNG_FORMAT_RGBA;
  pixels.rgba.resize(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, pixels.rgba.data(), 0, nullptr)) {
    return {};
  }
  pixels.width = static_cast<int>(image.width);
  pixels.height = static_cast<int>(image.height);
  return pixels;
}
