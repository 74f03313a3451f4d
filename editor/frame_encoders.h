// The threads that save rendered frames while one thread renders the next ones. The rendering
// thread takes a render target, draws a frame into it and submits it; an encoder thread saves
// it and hands the target back. The frames come back in any order; the rendering thread
// learns of them in frame order, for its progress.
//
// The frames in flight are bounded by the number of targets, counted from the oldest frame
// not yet back, however many later frames are. Once any frame could not be saved, no target
// is handed out any more and no encoder starts a frame after it.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

// A rendered frame on its way to disk.
struct FrameJob {
  int32_t number = 0;  // frames are submitted numbered 0, 1, 2 ... in this order
  int target = 0;      // the render target holding the frame; free again once saved
  std::string path;    // empty when the name does not fit
  int32_t nextPercent = -1;
  bool saved = false;
};

class FrameEncoders {
 public:
  // Saves one frame on an encoder thread; true when its file is complete. It only reads its
  // frame's render target, which the rendering thread leaves alone until the frame is back.
  using SaveFrame = std::function<bool(const FrameJob& job)>;

  // `threads` encoder threads sharing the render targets `targets`, which bound the frames in
  // flight.
  FrameEncoders(int threads, std::vector<int> targets, SaveFrame save);
  ~FrameEncoders();

  FrameEncoders(const FrameEncoders&) = delete;
  FrameEncoders& operator=(const FrameEncoders&) = delete;

  // The render target for the next frame, once it is within the frames in flight; with
  // `wait`, waits until it is. The invalid handle once any frame could not be saved (the
  // output stops there), or when the frame must wait and `wait` is false.
  int TakeTarget(bool wait);

  // Hands a frame drawn into a target from TakeTarget to the encoders.
  void Submit(FrameJob job);

  // The frames saved since the last call, in frame order, up to the first frame that could
  // not be saved. Does not wait.
  std::vector<FrameJob> TakeWritten();

  // Waits until every submitted frame has come back; true when all of them were saved.
  bool Finish();

 private:
  void Run();
  void Finished(FrameJob job);

  SaveFrame save_;
  std::mutex mutex_;
  std::condition_variable workReady_;
  std::condition_variable jobFinished_;
  std::deque<FrameJob> queue_;
  std::vector<int> freeTargets_;
  int32_t targetCount_;
  std::map<int32_t, FrameJob> unreported_;  // back from the encoders, not yet taken as written
  std::set<int32_t> backEarly_;             // back before a frame below them
  int32_t submitted_ = 0;
  int32_t finished_ = 0;
  int32_t inOrder_ = 0;               // every frame below has come back
  int32_t firstFailure_ = INT32_MAX;  // the lowest frame number that could not be saved
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};
