#include "viewer/play_state.h"

void AdvancePlayPosition(std::uint8_t& playState, float& position, double playSpeed,
                         std::int32_t keyImageCount) {
  const float s = static_cast<float>(playSpeed);
  float p = position;
  switch (playState) {
    case PlayLoopForward:
      p = p + s;
      if (p < 0.0f) {
        p = 0.0f;
      }
      break;
    case PlayPingPongForward: {
      const float last = static_cast<float>(keyImageCount - 1);
      p = p + s;
      if (p > last) {
        // Reflect the overshoot back from the last key image.
        p = p - (s - (p - last));
        if (p > last) {
          p = last;
        }
        playState = PlayPingPongBackward;
      }
      break;
    }
    case PlayPingPongBackward:
      p = p - s;
      if (p < 0.0f) {
        p = p + (s + p);
        if (p < 0.0f) {
          p = 0.0f;
        }
        playState = PlayPingPongForward;
      }
      break;
    case PlayLoopBackward:
      // A position below 0 is shown for one frame, then wraps to the end of the cycle.
      if (p < 0.0f) {
        p = static_cast<float>(keyImageCount) - (p + s);
      } else {
        p = p - s;
      }
      break;
    default:
      break;
  }
  position = p;
}
