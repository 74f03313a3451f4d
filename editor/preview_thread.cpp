#include "editor/preview_thread.h"

#include <chrono>
#include <cmath>
#include <functional>
#include <latch>
#include <memory>
#include <mutex>
#include <thread>

#include "core/current_selection.h"
#include "core/mesh.h"
#include "core/records.h"
#include "editor/manual_options.h"
#include "editor/preview_pause.h"

std::atomic<PreviewVertexBuffers*> previewVertexBuffers{nullptr};
std::atomic<KitWindowHandle> kitWindow{nullptr};

namespace {

constexpr int kPreviewSize = 800;
constexpr std::chrono::milliseconds kParkInterval{30};
constexpr float kStep = 0.01f;  // of a key-image pair per presented frame

// The overlay's grey level, kept across calls.
int overlayGrey = 0;

const KeyImageRecord* KeyImageAt(int32_t layer, int32_t keyImage) {
  if (layer < 0 || layer >= kMaxLayers || layerTable[layer] == nullptr) {
    return nullptr;
  }
  if (keyImage < 0 || keyImage >= kMaxKeyImages) {
    return nullptr;
  }
  return layerTable[layer]->keyImages[keyImage].get();
}

// The key image after `keyImage` in its layer, the last wrapping to the first.
const KeyImageRecord* NextKeyImage(int32_t layer, int32_t keyImage) {
  const int32_t count = layerTable[layer]->keyImageCount;
  return count > 0 ? KeyImageAt(layer, (keyImage + 1) % count) : nullptr;
}

std::array<FrameVertexList, 2> Lists(PreviewVertexBuffers& buffers) {
  return {FrameVertexList(buffers[0]), FrameVertexList(buffers[1])};
}

void DrawList(PreviewVertexBuffers& buffers, const PreviewState& state, int list,
              const KeyImageRecord* texture) {
  if (texture != nullptr) {
    DrawTexturedTriangles(buffers[list].data(), state.counts[list], texture->texture, 1);
  }
}

// Builds key image `keyImage` of `layer` at fraction t into the buffers, reporting where the
// selected point landed when asked.
void Build(PreviewState& state, PreviewVertexBuffers& buffers, const KeyImageRecord& keyImage,
           float t, bool report) {
  state.reportList = -1;
  state.reportVertex = -1;
  BuildFrameTriangles(Lists(buffers), state.counts, keyImage, t,
                      report ? &state.reportList : nullptr, report ? &state.reportVertex : nullptr,
                      0);
}

void Wrap(double& offset) {
  while (offset > 100) {
    offset -= 100;
  }
  while (offset < 0) {
    offset += 100;
  }
}

void DrawCheckerboard(PreviewState& state) {
  state.phase += 0.005;
  state.offsetX += 2 * std::cos(state.phase);
  Wrap(state.offsetX);
  state.offsetY += 2 * std::sin(state.phase);
  Wrap(state.offsetY);
  for (int j = 0; j < 10; ++j) {
    for (int i = 0; i < 10; ++i) {
      const int x = static_cast<int>(state.offsetX) - 50 + 100 * i;
      const int y = static_cast<int>(state.offsetY) - 50 + 100 * j;
      DrawRect(x - 50, y - 50, x, y, state.grey, 1);
      DrawRect(x, y - 50, x + 50, y, state.white, 1);
      DrawRect(x, y, x + 50, y + 50, state.grey, 1);
      DrawRect(x - 50, y, x, y + 50, state.white, 1);
    }
  }
}

// The mesh overlay of the lists just built and the marker on the selected point.
void DrawOverlayAndMarker(const PreviewState& state, PreviewVertexBuffers& buffers, bool hide0,
                          bool hide1) {
  if (showMeshOverlay != 0) {
    if (meshOverlaySide != 2 && !hide0) {
      DrawMeshOverlay(state.counts[0], buffers[0].data());
    }
    if (meshOverlaySide != 1 && !hide1) {
      DrawMeshOverlay(state.counts[1], buffers[1].data());
    }
  }
  if (state.reportList >= 0 && state.reportVertex >= 0) {
    const Vertex2D& vertex = buffers[state.reportList][state.reportVertex];
    const int x = static_cast<int>(vertex.x);
    const int y = static_cast<int>(vertex.y);
    DrawCircle(x, y, 4, MakeColorCode(255, 0, 0), 1, 1);
    DrawCircle(x, y, 4, MakeColorCode(0, 0, 0), 0, 1);
  }
}

void AdvanceAnimation(PreviewState& state) {
  state.animationPosition += kStep;
  const LayerRecord* layer =
      currentLayer >= 0 && currentLayer < kMaxLayers ? layerTable[currentLayer].get() : nullptr;
  const auto count = static_cast<float>(layer != nullptr ? layer->keyImageCount : 0);
  if (count > 0 && state.animationPosition >= count) {
    state.animationPosition -= count;
  }
}

void DrawPair(PreviewState& state, PreviewVertexBuffers& buffers, bool holdN, bool holdB) {
  const KeyImageRecord* keyImage = KeyImageAt(currentLayer, currentKeyImage);
  if (keyImage == nullptr) {
    return;
  }
  Build(state, buffers, *keyImage, state.pairFraction, true);
  if (!holdN) {
    DrawList(buffers, state, 0, keyImage);
  }
  if (!holdB) {
    DrawList(buffers, state, 1, NextKeyImage(currentLayer, currentKeyImage));
  }
  state.pairFraction += kStep;
  if (state.pairFraction > 1) {
    state.pairFraction -= 1;
  }
  DrawOverlayAndMarker(state, buffers, holdN, holdB);
}

void DrawLayerAnimation(PreviewState& state, PreviewVertexBuffers& buffers) {
  const auto k = static_cast<int32_t>(state.animationPosition);
  state.pairFraction = state.animationPosition - static_cast<float>(k);
  const KeyImageRecord* keyImage = KeyImageAt(currentLayer, k);
  if (keyImage == nullptr) {
    return;
  }
  Build(state, buffers, *keyImage, state.pairFraction, false);
  DrawList(buffers, state, 0, keyImage);
  DrawList(buffers, state, 1, NextKeyImage(currentLayer, k));
  AdvanceAnimation(state);
}

// Every layer, the last slot first so that layer 0 ends on top. In the pair mode the overlay
// and marker of the current layer are drawn right after its lists.
void DrawAllLayers(PreviewState& state, PreviewVertexBuffers& buffers, bool pairOnly, bool holdN,
                   bool holdB) {
  const auto whole = static_cast<int32_t>(state.animationPosition);
  const int32_t k = pairOnly ? currentKeyImage : whole;
  state.pairFraction = state.animationPosition - static_cast<float>(whole);
  for (int32_t layer = kMaxLayers - 1; layer >= 0; --layer) {
    const KeyImageRecord* keyImage = KeyImageAt(layer, k);
    if (keyImage == nullptr) {
      continue;
    }
    Build(state, buffers, *keyImage, state.pairFraction, pairOnly);
    DrawList(buffers, state, 0, keyImage);
    DrawList(buffers, state, 1, NextKeyImage(layer, k));
    if (pairOnly && layer == currentLayer) {
      DrawOverlayAndMarker(state, buffers, holdN, holdB);
    }
  }
  AdvanceAnimation(state);
}

// Parks while a pause is requested; on leaving, rebuilds the current key image's meshes when
// the manual editor is open, since its edits change points without rebuilding.
void HonourPause() {
  while (previewPauseRequest == 1) {
    previewPauseAck = 1;
    std::this_thread::sleep_for(kParkInterval);
  }
  if (previewPauseAck == 1 && manualEditorOpen == 1) {
    if (LayerRecord* layer = currentLayer >= 0 && currentLayer < kMaxLayers
                                 ? layerTable[currentLayer].get()
                                 : nullptr;
        layer != nullptr && currentKeyImage >= 0 && currentKeyImage < kMaxKeyImages) {
      if (KeyImageRecord* keyImage = layer->keyImages[currentKeyImage].get()) {
        for (int half = 0; half < 2; ++half) {
          BuildMesh(*keyImage, keyImage->width, keyImage->height, half, keyImage->drawOrder[half]);
        }
      }
    }
  }
  previewPauseAck = 0;
}

void ApplyKitSettings() {
  SetKitWindowTitle("Tweenary");
  SetKitLogEnabled(0);
  ChangeWindowMode(1);
  SetUserCloseEnabled(0);
  SetRunWhileInactive(1);
  SetWindowResizable(1, 1);
  SetScreenMode(kPreviewSize, kPreviewSize, 32, 60);
  SetKitWindowIcon(104);
  SetMultiThreadedDevice(1);
  SetMouseCursorVisible(1);
  SetPremultiplyOnLoad(1);
  SetSceneAntiAliasing(4, 2);
  SetClearColor(255, 255, 255);
}

// Starts the kit with the back buffer as draw target and publishes its window; false, with
// the kit down again, when either step fails.
bool StartKit() {
  if (InitializeKit() < 0) {
    return false;
  }
  if (SetDrawTarget(kBackBuffer) != 0) {
    ShutdownKit();
    return false;
  }
  SetBlendMode(kBlendPremultipliedAlpha, 255);
  kitWindow = GetKitWindowHandle();
  SetDrawClipRect(0, 0, kPreviewSize, kPreviewSize);
  SetTextureFilter(kFilterBilinear);
  return true;
}

}  // namespace

void DrawMeshOverlay(int32_t count, const Vertex2D* list) {
  overlayGrey = (overlayGrey + 8) % 256;
  const uint32_t colour = MakeColorCode(overlayGrey, overlayGrey, overlayGrey);
  for (int32_t i = 0; i < count; ++i) {
    for (int j = 0; j < 3; ++j) {
      const Vertex2D& from = list[3 * i + j];
      const Vertex2D& to = list[3 * i + (j + 1) % 3];
      DrawLine(static_cast<int>(from.x), static_cast<int>(from.y), static_cast<int>(to.x),
               static_cast<int>(to.y), colour, 1);
    }
  }
}

void DrawPreviewFrame(PreviewState& state, PreviewVertexBuffers& buffers,
                      const unsigned char (&keys)[kKeyCount]) {
  SetBlendMode(kBlendPremultipliedAlpha, 255);
  DrawCheckerboard(state);
  const bool holdB = keys[kKeyB] != 0;
  const bool holdN = keys[kKeyN] != 0;
  switch (previewMode) {
    case PreviewStill:
      if (const KeyImageRecord* keyImage = KeyImageAt(currentLayer, currentKeyImage)) {
        Build(state, buffers, *keyImage, 0, false);
        DrawList(buffers, state, 0, keyImage);
      }
      break;
    case PreviewPair:
      DrawPair(state, buffers, holdN, holdB);
      break;
    case PreviewLayerAnimation:
      DrawLayerAnimation(state, buffers);
      break;
    case PreviewAllLayersAnimation:
      DrawAllLayers(state, buffers, false, false, false);
      break;
    case PreviewPairAllLayers:
      DrawAllLayers(state, buffers, true, holdN, holdB);
      break;
    default:
      break;
  }
}

int PreviewThread(std::latch& kitStartEnded) {
  PreviewState state;
  state.grey = MakeColorCode(128, 128, 128);
  state.white = MakeColorCode(255, 255, 255);
  // Shared with the frame writer for the life of the process, hence never freed.
  static auto buffers = std::make_unique<PreviewVertexBuffers>();
  previewVertexBuffers = buffers.get();

  ApplyKitSettings();
  if (!StartKit()) {
    previewThreadEnded = 1;
    kitStartEnded.count_down();
    return -1;
  }
  kitStartEnded.count_down();

  unsigned char keys[kKeyCount] = {};
  while (ProcessKitMessages() != -1) {
    HonourPause();
    GetKeyboardSnapshot(keys);
    DrawPreviewFrame(state, *buffers, keys);
    PresentScreen();
  }
  kitWindow = nullptr;
  ShutdownKit();
  previewThreadEnded = 1;
  return 0;
}

void StartPreviewThread() {
  static std::once_flag started;
  std::call_once(started, [] {
    // SDL's X11 start switches the process locale to open its input method and then puts it
    // back, freeing the old locale's name while this thread's Xlib may be reading it. The C
    // library's locale has no lock, so this thread does no more toolkit work until the kit's
    // start has ended. The latch outlives the call: the thread may still be inside count_down
    // when the wait returns.
    static std::latch kitStartEnded{1};
    previewThreadEnded = 0;
    std::thread(PreviewThread, std::ref(kitStartEnded)).detach();
    kitStartEnded.wait();
  });
}
