#include "kit/frame_pacing.h"

namespace kit {

FramePace PaceFrame(Clock::time_point now, Clock::time_point deadline, int refreshRate) {
  const auto period = std::chrono::duration_cast<Clock::duration>(
      std::chrono::duration<double>(1.0 / (refreshRate > 0 ? refreshRate : 60)));
  if (now < deadline) {
    return {deadline, deadline + period};
  }
  return {now, now + period};
}

}  // namespace kit
