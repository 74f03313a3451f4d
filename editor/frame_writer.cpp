#include "editor/frame_writer.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "core/physical_memory.h"
#include "core/records.h"
#include "core/synthesis.h"
#include "editor/format_text.h"
#include "editor/frame_encoders.h"
#include "editor/progress.h"
#include "editor/settings.h"
#include "kit/kit.h"
#include "kit/save_image_as_png.h"

int32_t inBetweenCount = 0;

namespace {

constexpr char kLabelPrefix[] = "補間画像を生成しています。\n";
constexpr char kFrameNameFormat[] = "%s/%s%04d.png";

// The frames in flight hold at most this fraction (1 / kFrameMemoryShare) of physical memory.
constexpr uint64_t kFrameMemoryShare = 8;

// One frame of the animation: its number, the key image trunc(p) each layer shows and the
// fraction p - trunc(p) towards the next one, and the progress percent trunc(100 p / c).
struct Frame {
  int32_t number = 0;
  int32_t keyImage = 0;
  float t = 0;
  int32_t percent = 0;
};

int32_t LayerZeroKeyImageCount() {
  return layerTable[0] ? layerTable[0]->keyImageCount : 0;
}

// The frame positions 0, step, 2 step, ... with step = 1 / (inBetweens + 1), accumulated in
// single precision, while trunc(p) is below layer 0's key-image count. With an in-between count
// so large that a step no longer changes p, the animation ends there instead of repeating one
// frame forever; a negative count has no frames.
class FramePositions {
 public:
  explicit FramePositions(int32_t inBetweens)
      : step_(1.0f / (static_cast<float>(inBetweens) + 1.0f)), valid_(inBetweens >= 0) {}

  // The frame at the current position; false once the animation is complete.
  bool Current(Frame& frame) const {
    const int32_t count = LayerZeroKeyImageCount();
    const auto k = static_cast<int32_t>(p_);
    if (!valid_ || k >= count) {
      return false;
    }
    frame = {number_, k, p_ - static_cast<float>(k),
             static_cast<int32_t>(100.0f * p_ / static_cast<float>(count))};
    return true;
  }

  void Advance() {
    const float next = p_ + step_;
    valid_ = valid_ && next != p_;
    p_ = next;
    ++number_;
  }

 private:
  float step_;
  bool valid_;
  float p_ = 0;
  int32_t number_ = 0;
};

// The two triangle lists every layer of a frame is built into.
using FrameLists = std::array<std::array<Vertex2D, kFrameListVertices>, 2>;

// The frame file name; false when it does not fit its 512-byte buffer, since the cut name
// could be any other file's.
bool FrameFileName(char (&path)[512], const char* folder, const char* name, int32_t number) {
  FormatText512(path, kFrameNameFormat, folder, name, number);
  return std::snprintf(nullptr, 0, kFrameNameFormat, folder, name, number) < 512;
}

// After frame `written` is on disk: the label names the frame that comes next, and the bar
// moves to that frame's percent when there is one.
void ReportFrameWritten(const char* folder, const char* name, int32_t written,
                        int32_t nextPercent) {
  char next[512];
  FormatText512(next, kFrameNameFormat, folder, name, written + 1);
  SetProgressLabel(std::string(kLabelPrefix) + next);
  if (nextPercent >= 0) {
    SetProgressPercent(nextPercent);
  }
}

// The percent of the frame after the current position, or -1 when it is the last.
int32_t NextPercent(const FramePositions& positions) {
  Frame next;
  return positions.Current(next) ? next.percent : -1;
}

// Draws one frame into the current draw target: every layer's key image at the frame's
// fraction towards its successor, from the last layer slot to the first so that layer 0 ends
// on top.
void DrawFrame(const Frame& frame, FrameLists& lists) {
  const int32_t k = frame.keyImage;
  for (int layerIndex = kMaxLayers - 1; layerIndex >= 0; --layerIndex) {
    const LayerRecord* layer = layerTable[layerIndex].get();
    if (!layer || k >= layer->keyImageCount || !layer->keyImages[k]) {
      continue;
    }
    const KeyImageRecord& keyImage = *layer->keyImages[k];
    const KeyImageRecord* next = layer->keyImages[(k + 1) % layer->keyImageCount].get();
    std::array<int32_t, 2> counts = {0, 0};
    BuildFrameTriangles({FrameVertexList(lists[0]), FrameVertexList(lists[1])}, counts, keyImage,
                        frame.t, nullptr, nullptr, 1);
    DrawTexturedTriangles(lists[0].data(), counts[0], keyImage.texture, 1);
    DrawTexturedTriangles(lists[1].data(), counts[1], next ? next->texture : kInvalidImage, 1);
  }
}

// The plain order: one render target, each frame drawn, saved and cleared before the next.
// False at the first frame that could not be saved.
bool WriteOneByOne(const char* folder, const char* name, int32_t inBetweens, int target,
                   int32_t width, int32_t height, FrameLists& lists) {
  SetDrawTarget(target);
  FramePositions positions(inBetweens);
  Frame frame;
  while (positions.Current(frame)) {
    SetProgressPercent(frame.percent);
    DrawFrame(frame, lists);
    positions.Advance();
    char path[512];
    if (!FrameFileName(path, folder, name, frame.number) ||
        SaveDrawTargetAsPng(0, 0, width, height, path) != 0) {
      return false;
    }
    ClearDrawTarget();
    ReportFrameWritten(folder, name, frame.number, -1);
  }
  return true;
}

// Renders frame after frame on this thread while the encoders save earlier ones. Each frame
// has a render target of its own until it is saved; frames after 0000 start from a cleared
// target, as in the one-by-one order, so the files are the same. The targets bound how far
// rendering runs ahead of the oldest frame not yet saved, and the progress reports frames in
// their order. False when a frame could not be saved: no frame is rendered after that.
bool WritePipelined(const char* folder, const char* name, int32_t inBetweens,
                    std::vector<int> targets, int encoderThreads, FrameLists& lists) {
  FrameEncoders encoders(encoderThreads, std::move(targets), [](const FrameJob& job) {
    return !job.path.empty() && SaveImageAsPng(job.target, job.path.c_str()) == 0;
  });
  auto report = [&] {
    for (const FrameJob& job : encoders.TakeWritten()) {
      ReportFrameWritten(folder, name, job.number, job.nextPercent);
    }
  };

  FramePositions positions(inBetweens);
  Frame frame;
  if (positions.Current(frame)) {
    SetProgressPercent(frame.percent);
  }
  while (positions.Current(frame)) {
    const int target = encoders.TakeTarget(true);
    report();
    if (target == kInvalidImage) {
      break;
    }
    FrameJob job;
    job.number = frame.number;
    job.target = target;
    SetDrawTarget(target);
    if (frame.number > 0) {
      ClearDrawTarget();
    }
    DrawFrame(frame, lists);
    positions.Advance();
    char path[512];
    if (FrameFileName(path, folder, name, frame.number)) {
      job.path = path;
    }
    job.nextPercent = NextPercent(positions);
    encoders.Submit(std::move(job));
    report();
  }
  const bool written = encoders.Finish();
  report();
  return written;
}

}  // namespace

int FramesInFlight(int encoderThreads, int32_t width, int32_t height, uint64_t physicalMemory) {
  const uint64_t frameBytes =
      std::max<uint64_t>(1, static_cast<uint64_t>(std::max(width, 1)) *
                                static_cast<uint64_t>(std::max(height, 1)) * sizeof(uint32_t));
  const uint64_t fitting = physicalMemory / kFrameMemoryShare / frameBytes;
  const uint64_t wanted = static_cast<uint64_t>(std::max(encoderThreads, 0)) + 2;
  return static_cast<int>(std::clamp<uint64_t>(fitting, 1, wanted));
}

bool WriteInBetweenFrames(const char* folder) {
  return WriteFrames(folder, outputName, inBetweenCount,
                     static_cast<int>(std::max(1u, std::thread::hardware_concurrency())));
}

bool WriteFrames(const char* folder, const char* name, int32_t inBetweens, int encoderThreads) {
  // The writer's own lists: the preview's belong to the preview thread, which may not exist.
  const auto lists = std::make_unique<FrameLists>();
  const int previousTarget = GetDrawTarget();
  const int32_t width = layerTable[0] ? layerTable[0]->width : 0;
  const int32_t height = layerTable[0] ? layerTable[0]->height : 0;

  // One render target drawn, saved and cleared in turn, or one per frame in flight. Without
  // any target nothing is drawn: the drawing would go to whatever target was current.
  const int targetCount =
      encoderThreads > 0 ? FramesInFlight(encoderThreads, width, height, PhysicalMemory()) : 1;
  std::vector<int> targets;
  for (int i = 0; i < targetCount; ++i) {
    const int target = CreateRenderTarget(width, height, 1);
    if (target == kInvalidImage) {
      break;
    }
    targets.push_back(target);
  }

  StartProgressDialog();
  SetProgressPercent(0);
  SetBlendMode(kBlendPremultipliedAlpha, 255);
  // The drawing state the preview thread sets at its start: later frames start from white with
  // alpha 0 and textures are sampled bilinearly, whether or not a preview thread runs.
  SetClearColor(255, 255, 255);
  SetTextureFilter(kFilterBilinear);
  // An animation without frames is written completely by writing nothing.
  Frame first;
  bool written = !FramePositions(inBetweens).Current(first);
  if (!targets.empty()) {
    if (encoderThreads > 0) {
      // An encoder more than there are frames in flight would never have work.
      written = WritePipelined(folder, name, inBetweens, targets,
                               std::min(encoderThreads, static_cast<int>(targets.size())), *lists);
    } else {
      written = WriteOneByOne(folder, name, inBetweens, targets[0], width, height, *lists);
    }
  }
  SetDrawTarget(previousTarget);
  SetProgressPercent(100);
  for (int target : targets) {
    DeleteImage(target);
  }
  return written;
}
