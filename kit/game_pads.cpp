#include "kit/game_pads.h"

#include <algorithm>

namespace kit {

void StartGamePads() {
  // By default SDL drops pad presses while none of its windows has keyboard focus; a held
  // button has to count for the whole time it is held.
  SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
  SDL_InitSubSystem(SDL_INIT_JOYSTICK);
}

void GamePads::Note(const SDL_Event& event) {
  if (event.type == SDL_JOYDEVICEADDED) {
    // The event names a device index; the pad may be open already (a second report of it) or
    // gone again by now (then opening fails).
    const SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(event.jdevice.which);
    if (id < 0 || Find(id) != open_.end()) {
      return;
    }
    if (SDL_Joystick* pad = SDL_JoystickOpen(event.jdevice.which); pad != nullptr) {
      open_.push_back(pad);
    }
  } else if (event.type == SDL_JOYDEVICEREMOVED) {
    const auto gone = Find(event.jdevice.which);
    if (gone != open_.end()) {
      SDL_JoystickClose(*gone);
      open_.erase(gone);
    }
  }
}

std::vector<SDL_Joystick*>::iterator GamePads::Find(SDL_JoystickID id) {
  return std::ranges::find_if(
      open_, [id](SDL_Joystick* pad) { return SDL_JoystickInstanceID(pad) == id; });
}

bool GamePads::AnyButtonHeld() const {
  return std::ranges::any_of(open_, [](SDL_Joystick* pad) {
    const int buttons = SDL_JoystickNumButtons(pad);
    for (int button = 0; button < buttons; ++button) {
      if (SDL_JoystickGetButton(pad, button) != 0) {
        return true;
      }
    }
    return false;
  });
}

void GamePads::CloseAll() {
  for (SDL_Joystick* pad : open_) {
    SDL_JoystickClose(pad);
  }
  open_.clear();
}

}  // namespace kit
