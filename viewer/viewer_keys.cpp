#include "viewer/viewer_keys.h"

#include "kit/kit.h"
#include "viewer/play_state.h"

ViewerKeyRequest HandleViewerKeys(ViewerControls& controls, bool anyInputDown,
                                  const std::function<bool(int)>& isKeyDown) {
  ViewerKeyRequest request;
  if (!anyInputDown) {
    controls.switchGuard = false;
  } else if (controls.switchGuard) {
    return request;
  }
  if (isKeyDown(kKeyEscape)) {
    request.quit = true;
    return request;
  }
  if (isKeyDown(kKeyUp)) {
    controls.playSpeed += 0.01;
  }
  if (isKeyDown(kKeyDown)) {
    controls.playSpeed -= 0.01;
  }
  if (controls.playSpeed < 0.0) {
    controls.playSpeed = 0.001;
  }
  if (isKeyDown(kKeyRight)) {
    controls.switchGuard = true;
    request.stepNext = true;
  }
  if (isKeyDown(kKeyLeft)) {
    controls.switchGuard = true;
    request.stepPrevious = true;
  }
  if (isKeyDown(kKey1)) {
    controls.playState = PlayLoopForward;
  }
  if (isKeyDown(kKey2)) {
    controls.playState = PlayPingPongForward;
  }
  if (isKeyDown(kKey3)) {
    controls.playState = PlayLoopBackward;
  }
  return request;
}
