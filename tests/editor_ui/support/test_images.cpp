#include "tests/editor_ui/support/test_images.h"

#include <gtest/gtest.h>

#include "editor/preview_pause.h"
#include "kit/kit.h"
#include "tests/core/support/test_png.h"

void WritePng(const std::string& path, int width, int height) {
  // The kit's drawing state is shared with a running preview thread, so draw while it is
  // parked, as the editor does.
  PausePreview();
  const int target = CreateRenderTarget(width, height, 1);
  SetDrawTarget(target);
  DrawRect(0, 0, width / 2, height, MakeColorCode(200, 30, 30), 1);
  DrawRect(width / 2, 0, width, height, MakeColorCode(30, 30, 200), 1);
  SaveDrawTargetAsPng(0, 0, width, height, path.c_str());
  SetDrawTarget(kBackBuffer);
  DeleteImage(target);
  ResumePreview();
}

void WriteFlatPng(const std::string& path, int width, int height, std::array<int, 3> rgb,
                  double gamma) {
  TestPng png;
  png.width = width;
  png.height = height;
  png.gamma = gamma;
  for (int i = 0; i < width * height; ++i) {
    png.data.insert(png.data.end(), {static_cast<uint8_t>(rgb[0]), static_cast<uint8_t>(rgb[1]),
                                     static_cast<uint8_t>(rgb[2]), 255});
  }
  ASSERT_TRUE(WriteTestPng(path, png));
}
