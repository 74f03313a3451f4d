// Keyboard, mouse and game-pad state of the kit window, as its thread last saw it.
//
// Key codes are PC keyboard scan codes: Escape 1, the main keyboard's digits 1 to 0 are 2 to 11,
// B 0x30, N 0x31; keys that the keyboard sends with an extended prefix have bit 0x80 set, so the
// arrows are Up 200, Left 203, Right 205 and Down 208. SDL reports keys by USB scancode; the
// table in keyboard.cpp turns them into these codes.
#ifndef KIT_KEYBOARD_H_INCLUDED
#define KIT_KEYBOARD_H_INCLUDED

#include <SDL2/SDL.h>

#include <array>
#include <cstdint>

#include "kit/game_pads.h"
#include "kit/kit.h"

namespace kit {

// The PC scan code of an SDL scancode, or 0 for a key that has none.
int PcKeyCode(SDL_Scancode scancode);

// What ProcessKitMessages gathered in its last pass. A key or button that went down and up
// again between two passes still counts as held for the pass that saw it, so a quick tap is not
// lost to a frame loop that polls once per frame.
struct InputSnapshot {
  std::array<uint8_t, kKeyCount> keys{};  // 1 = held, indexed by key code
  bool mouseButtonDown = false;
  bool padButtonDown = false;

  // Forgets the previous pass; called before the window's events are read.
  void Begin();
  // Records a press that arrives as an event of this pass.
  void Note(const SDL_Event& event);
  // Adds what SDL reports as held once all events of the pass have been read.
  void AddHeldState(const GamePads& pads);
};

}  // namespace kit

#endif  // KIT_KEYBOARD_H_INCLUDED
