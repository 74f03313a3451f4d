#pragma once

#include <cstdint>
#include <functional>

// The controls the keys change; they live for the whole run of the viewer.
struct ViewerControls {
  std::uint8_t playState = 0;
  double playSpeed = 0.25;
  // Set by a file step; blocks every key until all input has been released, so one press of
  // Right or Left steps once however long it is held.
  bool switchGuard = false;
};

// What the held keys ask of the loop besides changing the controls. When both steps are asked
// in one frame, the next file is stepped to first and the previous one after it.
struct ViewerKeyRequest {
  bool quit = false;
  bool stepNext = false;
  bool stepPrevious = false;
};

// Reads the held keys once per frame. anyInputDown says whether any key, pad button or mouse
// button is held; isKeyDown answers for one scan code.
ViewerKeyRequest HandleViewerKeys(ViewerControls& controls, bool anyInputDown,
                                  const std::function<bool(int)>& isKeyDown);
