// A key event as SDL hands one to the window's handler.
#pragma once

#include <SDL3/SDL.h>

namespace orvel::shell::desktop::testing {

inline SDL_Event key_event(SDL_EventType type, SDL_Keycode key, SDL_Keymod mod = SDL_KMOD_NONE,
                           bool repeat = false) {
  SDL_Event event{};
  event.type = type;
  event.key.type = type;
  event.key.key = key;
  event.key.mod = mod;
  event.key.down = type == SDL_EVENT_KEY_DOWN;
  event.key.repeat = repeat;
  return event;
}

}  // namespace orvel::shell::desktop::testing
