// The kit's frame pacing: when PresentScreen may return, so that frames follow one another at
// the refresh rate however fast they are drawn. Not part of the public API.
#ifndef KIT_FRAME_PACING_H_INCLUDED
#define KIT_FRAME_PACING_H_INCLUDED

#include <chrono>

namespace kit {

using Clock = std::chrono::steady_clock;

struct FramePace {
  Clock::time_point wakeAt;  // the frame waits until then; `now` or earlier: not at all
  Clock::time_point next;    // the deadline of the frame after it
};

// For a frame presented at `now`, with `deadline` kept from the frame before: the frame waits
// for its deadline, and the next deadline is one refresh period after it. A frame that comes
// at or after its deadline does not wait and starts a new schedule one period from now,
// instead of letting the following frames hurry to catch up, since the animations advance by
// a fixed step per frame. A refresh rate of 0 or less counts as 60.
FramePace PaceFrame(Clock::time_point now, Clock::time_point deadline, int refreshRate);

}  // namespace kit

#endif  // KIT_FRAME_PACING_H_INCLUDED
