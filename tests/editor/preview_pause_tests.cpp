#include "editor/preview_pause.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <thread>

namespace {

// A stand-in for the preview thread's frame loop: parks while the request is set, counts the
// frames it draws otherwise, and the passes of its parking loop.
class FakePreviewThread {
 public:
  FakePreviewThread() {
    previewThreadEnded = 0;
    thread_ = std::thread([this] {
      while (!stop_) {
        while (previewPauseRequest == 1) {
          previewPauseAck = 1;
          ++parkedPasses_;
          std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        previewPauseAck = 0;
        ++frames_;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
      previewThreadEnded = 1;
    });
  }
  ~FakePreviewThread() {
    stop_ = true;
    previewPauseRequest = 0;
    thread_.join();
  }
  int frames() const { return frames_; }

  // Returns once the preview has gone through its parking loop `passes` more times.
  void WaitParkedPasses(int passes) const {
    const int until = parkedPasses_ + passes;
    while (parkedPasses_ < until) {
      std::this_thread::yield();
    }
  }

  // Returns once the preview has drawn a frame after the `after`th.
  void WaitForFrameAfter(int after) const {
    while (frames_ <= after) {
      std::this_thread::yield();
    }
  }

 private:
  std::atomic<bool> stop_{false};
  std::atomic<int> frames_{0};
  std::atomic<int> parkedPasses_{0};
  std::thread thread_;
};

// Whether `calls` return, run on a thread of their own. The guard only turns a hang into a
// failure: it is far longer than any return could take. A thread that hangs is left behind.
bool Returns(std::function<void()> calls) {
  constexpr std::chrono::seconds kHangGuard{30};
  auto returned = std::make_shared<std::promise<void>>();
  std::future<void> done = returned->get_future();
  std::thread([returned, calls = std::move(calls)] {
    calls();
    returned->set_value();
  }).detach();
  return done.wait_for(kHangGuard) == std::future_status::ready;
}

TEST(PreviewPause, WithoutAPreviewThreadPauseAndResumeReturn) {
  ASSERT_EQ(previewThreadEnded, 1);
  ASSERT_EQ(previewPauseAck, 0);
  ASSERT_TRUE(Returns([] { PausePreview(); }));
  EXPECT_EQ(previewPauseRequest, 1);
  ASSERT_TRUE(Returns([] {
    ResumePreview();
    ResumePreview();
  }));
  EXPECT_EQ(previewPauseRequest, 0);
}

TEST(PreviewPause, PauseParksThePreviewUntilResume) {
  FakePreviewThread preview;
  PausePreview();
  EXPECT_EQ(previewPauseAck, 1);
  const int parkedAt = preview.frames();
  preview.WaitParkedPasses(3);
  EXPECT_EQ(preview.frames(), parkedAt);

  ResumePreview();
  EXPECT_EQ(previewPauseAck, 0);
  preview.WaitForFrameAfter(parkedAt);
}

TEST(PreviewPause, ThePauseIsNotCountedSoTheFirstResumeReleases) {
  FakePreviewThread preview;
  PausePreview();
  PausePreview();
  const int parkedAt = preview.frames();
  ResumePreview();
  EXPECT_EQ(previewPauseAck, 0);
  preview.WaitForFrameAfter(parkedAt);
}

}  // namespace
