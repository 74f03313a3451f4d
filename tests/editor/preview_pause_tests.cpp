#include "editor/preview_pause.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

// A stand-in for the preview thread's frame loop: parks while the request is set, counts the
// frames it draws otherwise.
class FakePreviewThread {
 public:
  FakePreviewThread() {
    previewThreadEnded = 0;
    thread_ = std::thread([this] {
      while (!stop_) {
        while (previewPauseRequest == 1) {
          previewPauseAck = 1;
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

 private:
  std::atomic<bool> stop_{false};
  std::atomic<int> frames_{0};
  std::thread thread_;
};

TEST(PreviewPause, WithoutAPreviewThreadPauseAndResumeReturnAtOnce) {
  ASSERT_EQ(previewThreadEnded, 1);
  const auto start = std::chrono::steady_clock::now();
  PausePreview();
  ResumePreview();
  ResumePreview();
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(20));
  EXPECT_EQ(previewPauseRequest, 0);
}

TEST(PreviewPause, PauseParksThePreviewUntilResume) {
  FakePreviewThread preview;
  PausePreview();
  EXPECT_EQ(previewPauseAck, 1);
  const int parkedAt = preview.frames();
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(preview.frames(), parkedAt);

  ResumePreview();
  EXPECT_EQ(previewPauseAck, 0);
  const int resumedAt = preview.frames();
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_GT(preview.frames(), resumedAt);
}

TEST(PreviewPause, ThePauseIsNotCountedSoTheFirstResumeReleases) {
  FakePreviewThread preview;
  PausePreview();
  PausePreview();
  ResumePreview();
  const int resumedAt = preview.frames();
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_GT(preview.frames(), resumedAt);
}

}  // namespace
