// A key event as SDL hands one to the window's handler.
#pragma once

#include <SDL3/SDL.h>
#include <imgui.h>

namespace orvel::shell::desktop::testing {

// Fills in one SDL key event and, separately, turns an SDL key code into its Dear ImGui key. The
// handled workstation sends the event through its window's handler, then calls ui_key on whatever
// the handler passes on to choose the key it adds to ImGuiIO. Modifiers travel in the event's mod
// field, not through ui_key.
inline SDL_Event key_event(SDL_EventType type, SDL_Keycode key, SDL_Keymod mod = SDL_KMOD_NONE,
                           bool repeat = false) {
  // Zeroed first, so the fields not set here, such as the scancode and the timestamp, read as
  // zero.
  SDL_Event event{};
  event.type = type;
  event.key.type = type;
  event.key.key = key;
  event.key.mod = mod;
  // Taken from the type so the two cannot disagree: a key-up event gives false.
  event.key.down = type == SDL_EVENT_KEY_DOWN;
  event.key.repeat = repeat;
  return event;
}

// What the SDL backend hands Dear ImGui for the keys the tests press; none
// for a key no test presses.
inline ImGuiKey ui_key(SDL_Keycode key) {
  switch (key) {
    case SDLK_RETURN: return ImGuiKey_Enter;
    case SDLK_KP_ENTER: return ImGuiKey_KeypadEnter;
    case SDLK_KP_PLUS: return ImGuiKey_KeypadAdd;
    case SDLK_KP_MINUS: return ImGuiKey_KeypadSubtract;
    case SDLK_SPACE: return ImGuiKey_Space;
    case SDLK_TAB: return ImGuiKey_Tab;
    case SDLK_ESCAPE: return ImGuiKey_Escape;
    case SDLK_UP: return ImGuiKey_UpArrow;
    case SDLK_DOWN: return ImGuiKey_DownArrow;
    case SDLK_LEFT: return ImGuiKey_LeftArrow;
    case SDLK_RIGHT: return ImGuiKey_RightArrow;
    case SDLK_HOME: return ImGuiKey_Home;
    case SDLK_END: return ImGuiKey_End;
    case SDLK_PAGEUP: return ImGuiKey_PageUp;
    case SDLK_PAGEDOWN: return ImGuiKey_PageDown;
    case SDLK_F6: return ImGuiKey_F6;
    case SDLK_F10: return ImGuiKey_F10;
    case SDLK_F11: return ImGuiKey_F11;
    case SDLK_DELETE: return ImGuiKey_Delete;
    case SDLK_1: return ImGuiKey_1;
    case SDLK_2: return ImGuiKey_2;
    case SDLK_3: return ImGuiKey_3;
    case SDLK_4: return ImGuiKey_4;
    case SDLK_5: return ImGuiKey_5;
    case SDLK_6: return ImGuiKey_6;
    case SDLK_A: return ImGuiKey_A;
    case SDLK_D: return ImGuiKey_D;
    case SDLK_K: return ImGuiKey_K;
    case SDLK_L: return ImGuiKey_L;
    case SDLK_N: return ImGuiKey_N;
    // Modifier keys such as SDLK_LALT land here too; to_ui then adds the modifier flags alone.
    default: return ImGuiKey_None;
  }
}

}  // namespace orvel::shell::desktop::testing
