// The game pads attached while the kit runs, read through SDL's joystick subsystem. Only their
// buttons are looked at, and only to tell whether any of them is held.
#ifndef KIT_GAME_PADS_H_INCLUDED
#define KIT_GAME_PADS_H_INCLUDED

#include <SDL2/SDL.h>

#include <vector>

namespace kit {

// Starts SDL's joystick subsystem beside the video. Pads count whether or not the kit window
// has focus (there is none with the offscreen driver). When it cannot start, the kit runs
// without pads.
void StartGamePads();

// The pads the kit holds open. Everything here belongs to the kit window's thread.
class GamePads {
 public:
  GamePads() = default;
  GamePads(const GamePads&) = delete;
  GamePads& operator=(const GamePads&) = delete;

  // Opens a pad when SDL reports it added (also for those present when the subsystem starts)
  // and closes it when SDL reports it removed; other events are left alone.
  void Note(const SDL_Event& event);
  // true when a button of any open pad is held, as SDL last updated them.
  bool AnyButtonHeld() const;
  // Closes every pad; due before SDL shuts down, which would free them under us.
  void CloseAll();

 private:
  std::vector<SDL_Joystick*>::iterator Find(SDL_JoystickID id);

  std::vector<SDL_Joystick*> open_;
};

}  // namespace kit

#endif  // KIT_GAME_PADS_H_INCLUDED
