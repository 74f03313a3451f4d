// TNDViewer: plays one playback-data file in a 1280 x 720 window. Only one viewer runs; a
// later start hands its file to the running one and ends.

#include "kit/kit.h"
#include "viewer/sibling_files.h"
#include "viewer/single_instance.h"
#include "viewer/viewer_loop.h"

namespace {

constexpr int kViewerIconId = 104;

void MakeKitSettings() {
  SetScreenMode(kViewerWidth, kViewerHeight, 32, 60);
  ChangeWindowMode(1);
  SetKitLogEnabled(0);
  SetWindowResizable(1, 1);
  SetKitWindowIcon(kViewerIconId);
  SetKitWindowTitle("TNDViewer");
  SetAllowSecondInstance(1);
  SetRunWhileInactive(1);
}

}  // namespace

int main(int argc, char** argv) {
  ViewerLoopState state;
  MakeKitSettings();
  state.dark = MakeColorCode(50, 50, 50);
  state.grey = MakeColorCode(128, 128, 128);

  const ViewerInstance instance = AcquireViewerInstance(ViewerArgumentPath(argc, argv));
  if (instance.isSecond() || instance.block() == nullptr) {
    return 0;
  }
  char* block = instance.block();
  state.currentPath = PathBlockText(block);
  if (state.currentPath.empty()) {
    return 0;
  }
  state.folderPath = FolderOfPath(state.currentPath);

  if (InitializeKit() < 0) {
    return -1;
  }
  if (SetDrawTarget(kBackBuffer) != 0) {
    ShutdownKit();
    return -1;
  }
  AllocVertexBuffers();
  SetTextureFilter(kFilterBilinear);
  state.controls.playSpeed = 0.25;
  OpenPlayback(state.currentPath, state.view, state.keyImageCount);

  while (ProcessKitMessages() != -1) {
    DrawViewerFrame(state);
    SwitchToBlockPath(state, PathBlockText(block));
    PresentScreen();
    ClearDrawTarget();

    const ViewerKeyRequest request =
        HandleViewerKeys(state.controls, IsAnyInputDown(kInputKeyboard | kInputPad | kInputMouse),
                         [](int code) { return IsKeyDown(code) != 0; });
    if (request.quit) {
      break;
    }
    if (request.stepNext) {
      StepToSiblingFile(block, state.currentPath, state.folderPath, true);
    }
    if (request.stepPrevious) {
      StepToSiblingFile(block, state.currentPath, state.folderPath, false);
    }
  }

  state.view.document.reset();
  ReleaseVertexBuffers();
  ShutdownKit();
  return 0;
}
