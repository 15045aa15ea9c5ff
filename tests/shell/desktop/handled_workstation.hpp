#pragma once

// The whole docked workstation drawn headless over a real application, fed
// SDL events through the window's own input handler as in a run: keys,
// typed text and clicks, a frame after each. What the handler passes on
// reaches Dear ImGui as the SDL backend hands it over. The item hooks are
// on, and each frame reports what it drew back to the model as a run's
// does, so the screen audit can read each frame as a scripted run's does.

#include <SDL3/SDL.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <string>
#include <string_view>

#include "shell/desktop/docked_workstation.hpp"
#include "shell/desktop/frame/drawn_report.hpp"
#include "shell/desktop/frame/input.hpp"
#include "shell/desktop/key_event.hpp"
#include "shell/desktop/script/ui_audit.hpp"

namespace orvel::shell::desktop::testing {

// On the starter, its first tier chosen in the tree.
class HandledWorkstation : public DockedWorkstation {
 public:
  HandledWorkstation() : DockedWorkstation(ImVec2(1280.0f, 800.0f)) {
    station.model.select_tier(first_tier(), application::SelectionSource::tree);
    frames(4);
  }

  void frames(int count) {
    for (int i = 0; i < count; ++i) {
      ImGui::NewFrame();
      detail::set_item_hooks(true);
      detail::begin_frame();
      detail::build_imgui_workstation(station.model, station.application, dialogs, nullptr, layout, {}, memory);
      detail::mark_covered();
      ImGui::Render();
      detail::report_drawn(station.model);
    }
  }

  base::TierId first_tier() const { return station.application.project().designs.front().tiers.front().id; }

  // One event through the handler, then a frame.
  void send(const SDL_Event& event) {
    handler.handle_event(event);
    frames(1);
  }
  void press(SDL_Keycode code, SDL_Keymod mod = SDL_KMOD_NONE) {
    send(key_event(SDL_EVENT_KEY_DOWN, code, mod));
    send(key_event(SDL_EVENT_KEY_UP, code, SDL_KMOD_NONE));
  }
  // A modifier held while `code` is pressed, let go after it.
  void press_with(SDL_Keycode modifier, SDL_Keymod held, SDL_Keycode code) {
    send(key_event(SDL_EVENT_KEY_DOWN, modifier, held));
    send(key_event(SDL_EVENT_KEY_DOWN, code, held));
    send(key_event(SDL_EVENT_KEY_UP, code, held));
    send(key_event(SDL_EVENT_KEY_UP, modifier, SDL_KMOD_NONE));
  }
  void lone_alt() {
    send(key_event(SDL_EVENT_KEY_DOWN, SDLK_LALT, SDL_KMOD_LALT));
    send(key_event(SDL_EVENT_KEY_UP, SDLK_LALT, SDL_KMOD_NONE));
  }
  void type(const char* text) {
    SDL_Event event{};
    event.type = SDL_EVENT_TEXT_INPUT;
    event.text.type = SDL_EVENT_TEXT_INPUT;
    event.text.text = text;
    send(event);
  }
  // A key pressed with Ctrl and Shift held, each let go after it.
  void press_ctrl_shift(SDL_Keycode key) {
    constexpr SDL_Keymod both = SDL_KMOD_LCTRL | SDL_KMOD_LSHIFT;
    send(key_event(SDL_EVENT_KEY_DOWN, SDLK_LCTRL, SDL_KMOD_LCTRL));
    send(key_event(SDL_EVENT_KEY_DOWN, SDLK_LSHIFT, both));
    send(key_event(SDL_EVENT_KEY_DOWN, key, both));
    send(key_event(SDL_EVENT_KEY_UP, key, both));
    send(key_event(SDL_EVENT_KEY_UP, SDLK_LSHIFT, SDL_KMOD_LCTRL));
    send(key_event(SDL_EVENT_KEY_UP, SDLK_LCTRL, SDL_KMOD_NONE));
  }
  // The pointer moved to `at`, as SDL reports it.
  void move_pointer(ImVec2 at) {
    SDL_Event motion{};
    motion.type = SDL_EVENT_MOUSE_MOTION;
    motion.motion.type = SDL_EVENT_MOUSE_MOTION;
    motion.motion.x = at.x;
    motion.motion.y = at.y;
    send(motion);
  }
  // The pointer moved to `at`, pressed and let go, as SDL reports a click.
  void click_at(ImVec2 at) {
    move_pointer(at);
    for (const bool down : {true, false}) {
      SDL_Event button{};
      const SDL_EventType type = down ? SDL_EVENT_MOUSE_BUTTON_DOWN : SDL_EVENT_MOUSE_BUTTON_UP;
      button.type = type;
      button.button.type = type;
      button.button.button = SDL_BUTTON_LEFT;
      button.button.down = down;
      button.button.clicks = 1;
      button.button.x = at.x;
      button.button.y = at.y;
      send(button);
    }
    frames(1);
  }
  // The pointer moved to `at`, then the wheel turned `notches` (up when
  // positive), as SDL reports them.
  void wheel_at(ImVec2 at, float notches) {
    move_pointer(at);
    SDL_Event wheel{};
    wheel.type = SDL_EVENT_MOUSE_WHEEL;
    wheel.wheel.type = SDL_EVENT_MOUSE_WHEEL;
    wheel.wheel.y = notches;
    wheel.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
    wheel.wheel.mouse_x = at.x;
    wheel.wheel.mouse_y = at.y;
    send(wheel);
  }
  // A click on the middle of what the last frame drew for the node.
  bool click_node(std::string_view id) {
    for (const detail::LedgerEntry& entry : detail::frame_ledger()) {
      if (entry.id != id || entry.part || entry.marker || entry.w <= 0.0f) continue;
      click_at(ImVec2(entry.x + entry.w * 0.5f, entry.y + entry.h * 0.5f));
      return true;
    }
    return false;
  }
  // A click on the middle of the last frame's item whose label ends with
  // `label`, drawn in a window whose name starts with `window`.
  bool click_item(std::string_view window, std::string_view label) {
    const std::optional<ImVec2> middle = item_middle(window, label);
    if (middle) click_at(*middle);
    return middle.has_value();
  }
  // The keyboard taken to the facet table as a user takes it: the table's
  // first row clicked, which chooses its facet and leaves the keyboard on
  // its tier's row in the tree, then F6 on to the table, whose arrows walk
  // the chosen facet. Gives the row clicked; empty when the keyboard did
  // not reach the table.
  std::string keys_to_facet_table() {
    std::string first;
    if (const auto snapshot = station.model.snapshot()) {
      if (const Node* table = detail::node_named(snapshot->root, ids::facet_table)) {
        for (const Node& row : table->children) {
          if (row.role == Role::row) {
            first = row.id;
            break;
          }
        }
      }
    }
    if (first.empty() || !click_node(first)) return {};
    for (int presses = 0; presses < 4 && station.model.focus().focused() != ids::facet_table; ++presses) {
      press(SDLK_F6);
    }
    return station.model.focus().focused() == ids::facet_table ? first : std::string();
  }
  // The screen audit of the last frame, as a scripted run's capture reads it.
  std::string audit() {
    const auto snapshot = detail::cached_snapshot();
    return snapshot != nullptr ? detail::screen_audit(*snapshot, station.model.window_title()) : "no frame";
  }
  std::string node_value(std::string_view id) {
    const auto snapshot = station.model.snapshot();
    const Node* node = detail::node_named(snapshot->root, id);
    return node != nullptr ? node->value : "(no node)";
  }

  std::string noted;  // what a case keeps from before the walk
  SDL_Window* window = nullptr;
  bool running = true;
  detail::EventHandler handler{{station.model, station.application, dialogs, window, running, memory,
                                [this](const SDL_Event& event) { to_ui(event); }}};

 private:
  void to_ui(const SDL_Event& event) {
    switch (event.type) {
      case SDL_EVENT_TEXT_INPUT: io().AddInputCharactersUTF8(event.text.text); return;
      case SDL_EVENT_MOUSE_MOTION: io().AddMousePosEvent(event.motion.x, event.motion.y); return;
      case SDL_EVENT_MOUSE_BUTTON_DOWN:
      case SDL_EVENT_MOUSE_BUTTON_UP: io().AddMouseButtonEvent(0, event.button.down); return;
      case SDL_EVENT_MOUSE_WHEEL: io().AddMouseWheelEvent(event.wheel.x, event.wheel.y); return;
      case SDL_EVENT_KEY_DOWN:
      case SDL_EVENT_KEY_UP:
        io().AddKeyEvent(ImGuiMod_Ctrl, (event.key.mod & SDL_KMOD_CTRL) != 0);
        io().AddKeyEvent(ImGuiMod_Shift, (event.key.mod & SDL_KMOD_SHIFT) != 0);
        io().AddKeyEvent(ImGuiMod_Alt, (event.key.mod & SDL_KMOD_ALT) != 0);
        if (const ImGuiKey key = ui_key(event.key.key); key != ImGuiKey_None) {
          io().AddKeyEvent(key, event.type == SDL_EVENT_KEY_DOWN);
        }
        return;
      default: return;
    }
  }
};

}  // namespace orvel::shell::desktop::testing
