#include "editor/frame_writer.h"

#include <algorithm>
#include <array>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "core/records.h"
#include "core/synthesis.h"
#include "editor/format_text.h"
#include "editor/progress.h"
#include "editor/settings.h"
#include "kit/kit.h"
#include "kit/save_image_as_png.h"

int32_t inBetweenCount = 0;

namespace {

constexpr char kLabelPrefix[] = "補間画像を生成しています。\n";
constexpr char kFrameNameFormat[] = "%s/%s%04d.png";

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
void WriteOneByOne(const char* folder, const char* name, int32_t inBetweens, int target,
                   int32_t width, int32_t height, FrameLists& lists) {
  SetDrawTarget(target);
  FramePositions positions(inBetweens);
  Frame frame;
  while (positions.Current(frame)) {
    SetProgressPercent(frame.percent);
    DrawFrame(frame, lists);
    positions.Advance();
    char path[512];
    if (FrameFileName(path, folder, name, frame.number)) {
      SaveDrawTargetAsPng(0, 0, width, height, path);
    }
    ClearDrawTarget();
    ReportFrameWritten(folder, name, frame.number, -1);
  }
}

// A rendered frame on its way to disk.
struct FrameJob {
  int32_t number = 0;
  int target = kInvalidImage;  // the render target holding the frame; free again once saved
  std::string path;            // empty when the name does not fit
  int32_t nextPercent = -1;
};

// Threads that save rendered frames as PNG files. The rendering thread submits frames and
// collects the finished ones; the encoding only reads its frame's render target, which the
// rendering thread leaves alone until the frame comes back.
class FrameEncoders {
 public:
  explicit FrameEncoders(int threads) {
    threads_.reserve(threads);
    for (int i = 0; i < threads; ++i) {
      threads_.emplace_back([this] { Run(); });
    }
  }

  ~FrameEncoders() {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    workReady_.notify_all();
    for (std::thread& thread : threads_) {
      thread.join();
    }
  }

  FrameEncoders(const FrameEncoders&) = delete;
  FrameEncoders& operator=(const FrameEncoders&) = delete;

  void Submit(FrameJob job) {
    {
      std::lock_guard lock(mutex_);
      queue_.push_back(std::move(job));
    }
    workReady_.notify_one();
  }

  // The frames saved since the last call, in any order; with `wait`, at least one.
  std::vector<FrameJob> TakeFinished(bool wait) {
    std::unique_lock lock(mutex_);
    if (wait) {
      jobFinished_.wait(lock, [this] { return !finished_.empty(); });
    }
    return std::exchange(finished_, {});
  }

 private:
  void Run() {
    std::unique_lock lock(mutex_);
    for (;;) {
      workReady_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
      if (stopping_) {
        return;
      }
      FrameJob job = std::move(queue_.front());
      queue_.pop_front();
      lock.unlock();
      if (!job.path.empty()) {
        SaveImageAsPng(job.target, job.path.c_str());
      }
      lock.lock();
      finished_.push_back(std::move(job));
      jobFinished_.notify_one();
    }
  }

  std::mutex mutex_;
  std::condition_variable workReady_;
  std::condition_variable jobFinished_;
  std::deque<FrameJob> queue_;
  std::vector<FrameJob> finished_;
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

// Renders frame after frame on this thread while the encoders save earlier ones. Each frame
// has a render target of its own until it is saved; frames after 0000 start from a cleared
// target, as in the one-by-one order, so the files are the same. The targets bound how far
// rendering runs ahead, and the progress reports frames in their order.
void WritePipelined(const char* folder, const char* name, int32_t inBetweens,
                    std::vector<int>& freeTargets, int encoderThreads, FrameLists& lists) {
  FrameEncoders encoders(encoderThreads);
  std::vector<FrameJob> unreported;
  int32_t submitted = 0;
  int32_t reported = 0;
  auto collect = [&](bool wait) {
    for (FrameJob& job : encoders.TakeFinished(wait)) {
      freeTargets.push_back(job.target);
      unreported.push_back(std::move(job));
    }
    for (auto it = unreported.begin(); it != unreported.end();) {
      if (it->number != reported) {
        ++it;
        continue;
      }
      ReportFrameWritten(folder, name, it->number, it->nextPercent);
      ++reported;
      unreported.erase(it);
      it = unreported.begin();
    }
  };

  FramePositions positions(inBetweens);
  Frame frame;
  if (positions.Current(frame)) {
    SetProgressPercent(frame.percent);
  }
  while (positions.Current(frame)) {
    while (freeTargets.empty()) {
      collect(true);
    }
    FrameJob job;
    job.number = frame.number;
    job.target = freeTargets.back();
    freeTargets.pop_back();
    SetDrawTarget(job.target);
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
    ++submitted;
    collect(false);
  }
  while (reported < submitted) {
    collect(true);
  }
}

}  // namespace

void WriteInBetweenFrames(const char* folder) {
  WriteFrames(folder, outputName, inBetweenCount,
              static_cast<int>(std::max(1u, std::thread::hardware_concurrency())));
}

void WriteFrames(const char* folder, const char* name, int32_t inBetweens, int encoderThreads) {
  // The writer's own lists: the preview's belong to the preview thread, which may not exist.
  const auto lists = std::make_unique<FrameLists>();
  const int previousTarget = GetDrawTarget();
  const int32_t width = layerTable[0] ? layerTable[0]->width : 0;
  const int32_t height = layerTable[0] ? layerTable[0]->height : 0;

  // One render target drawn, saved and cleared in turn, or one per frame in flight. Without
  // any target nothing is drawn: the drawing would go to whatever target was current.
  const int targetCount = encoderThreads > 0 ? encoderThreads + 2 : 1;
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
  if (!targets.empty()) {
    if (encoderThreads > 0) {
      std::vector<int> freeTargets = targets;
      WritePipelined(folder, name, inBetweens, freeTargets, encoderThreads, *lists);
    } else {
      WriteOneByOne(folder, name, inBetweens, targets[0], width, height, *lists);
    }
  }
  SetDrawTarget(previousTarget);
  SetProgressPercent(100);
  for (int target : targets) {
    DeleteImage(target);
  }
}
