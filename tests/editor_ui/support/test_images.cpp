#include "tests/editor_ui/support/test_images.h"

#include "editor/preview_pause.h"
#include "kit/kit.h"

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
