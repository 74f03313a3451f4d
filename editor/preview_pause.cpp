#include "editor/preview_pause.h"

#include <chrono>
#include <thread>

std::atomic<uint8_t> previewPauseRequest{0};
std::atomic<uint8_t> previewPauseAck{0};
std::atomic<uint8_t> previewThreadEnded{1};

namespace {

constexpr std::chrono::milliseconds kPollInterval{30};

}  // namespace

void PausePreview() {
  previewPauseRequest = 1;
  while (previewPauseAck != 1 && previewThreadEnded != 1) {
    std::this_thread::sleep_for(kPollInterval);
  }
}

void ResumePreview() {
  previewPauseRequest = 0;
  while (previewPauseAck == 1) {
    std::this_thread::sleep_for(kPollInterval);
  }
}
