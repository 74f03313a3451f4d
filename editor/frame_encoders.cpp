#include "editor/frame_encoders.h"

#include <algorithm>
#include <utility>

#include "kit/kit.h"

FrameEncoders::FrameEncoders(int threads, std::vector<int> targets, SaveFrame save)
    : save_(std::move(save)),
      freeTargets_(std::move(targets)),
      targetCount_(static_cast<int32_t>(freeTargets_.size())) {
  threads_.reserve(threads);
  for (int i = 0; i < threads; ++i) {
    threads_.emplace_back([this] { Run(); });
  }
}

FrameEncoders::~FrameEncoders() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  workReady_.notify_all();
  for (std::thread& thread : threads_) {
    thread.join();
  }
}

int FrameEncoders::TakeTarget(bool wait) {
  std::unique_lock lock(mutex_);
  // A frame counts as in flight until every frame before it is back too: a frame whose save
  // is slow holds back the frames too far after it even while their targets are free, so
  // that fewer frames than there are targets can follow a frame that fails.
  const auto stopped = [this] { return firstFailure_ != INT32_MAX; };
  const auto room = [this] {
    return submitted_ - inOrder_ < targetCount_ && !freeTargets_.empty();
  };
  if (wait) {
    jobFinished_.wait(lock, [&] { return stopped() || room(); });
  }
  if (stopped() || !room()) {
    return kInvalidImage;
  }
  const int target = freeTargets_.back();
  freeTargets_.pop_back();
  return target;
}

void FrameEncoders::Submit(FrameJob job) {
  {
    std::lock_guard lock(mutex_);
    ++submitted_;
    queue_.push_back(std::move(job));
  }
  workReady_.notify_one();
}

std::vector<FrameJob> FrameEncoders::TakeWritten() {
  std::lock_guard lock(mutex_);
  std::vector<FrameJob> written;
  const int32_t end = std::min(inOrder_, firstFailure_);
  while (!unreported_.empty() && unreported_.begin()->first < end) {
    written.push_back(std::move(unreported_.begin()->second));
    unreported_.erase(unreported_.begin());
  }
  return written;
}

bool FrameEncoders::Finish() {
  std::unique_lock lock(mutex_);
  jobFinished_.wait(lock, [this] { return finished_ == submitted_; });
  return firstFailure_ == INT32_MAX;
}

void FrameEncoders::Run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    workReady_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
    if (stopping_) {
      return;
    }
    FrameJob job = std::move(queue_.front());
    queue_.pop_front();
    // A frame after one that could not be saved is handed back unsaved; the frames before it
    // are still saved.
    const bool afterFailure = job.number > firstFailure_;
    lock.unlock();
    job.saved = !afterFailure && save_(job);
    lock.lock();
    Finished(std::move(job));
    jobFinished_.notify_all();
  }
}

// With the lock held.
void FrameEncoders::Finished(FrameJob job) {
  if (!job.saved) {
    firstFailure_ = std::min(firstFailure_, job.number);
  }
  ++finished_;
  freeTargets_.push_back(job.target);
  backEarly_.insert(job.number);
  while (!backEarly_.empty() && *backEarly_.begin() == inOrder_) {
    backEarly_.erase(backEarly_.begin());
    ++inOrder_;
  }
  unreported_.emplace(job.number, std::move(job));
}
