#pragma once

#include <cstdint>

// How the viewer moves through the key images of layer 0, one step per presented frame.
enum PlayState : std::uint8_t {
  PlayLoopForward = 0,
  PlayPingPongForward = 1,
  PlayPingPongBackward = 2,
  PlayLoopBackward = 3,
};

// Advances the play position by one frame at playSpeed key images per frame. The arithmetic is
// single precision throughout, so positions and turn-arounds match frame for frame. The
// ping-pong states turn at 0 and keyImageCount - 1 and switch into each other there; the loop
// states run without end (the renderer reduces the position modulo the count).
void AdvancePlayPosition(std::uint8_t& playState, float& position, double playSpeed,
                         std::int32_t keyImageCount);
