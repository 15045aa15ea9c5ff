#pragma once

// The window's input: every SDL event of the frame goes through one
// handler, which keeps the lone Alt key, the presentation probe, text
// composition and dropped files for itself, runs the workstation's key
// bindings (file commands become native dialogs), hands the rest to the UI
// and then lets the workstation react to closing, scale changes and the
// fixed navigation and editing keys. UI thread only.

#include <SDL3/SDL_events.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "application/application.hpp"
#include "shell/desktop/frame/desktop.hpp"
#include "shell/desktop/frame/panel_memory.hpp"
#include "shell/desktop/platform/dialog_ask.hpp"
#include "shell/semantics/semantics.hpp"

struct SDL_Window;

namespace orvel::shell::desktop::detail {

// True from an Alt key's press to its release (the workstation underlines
// its menu keys meanwhile).
bool alt_held() noexcept;
// The presentation probe: F11 flips it while ORVEL_UI_LEDGER_PROBE is
// "presentation-own-mode"; the workstation then draws its presentation
// view as though the tree held one.
bool own_presentation_probe() noexcept;

// The label of a key without modifiers ("Z", "F5"), or none for a key that
// has no label.
std::optional<std::string> key_label(std::uint32_t code);
// The key label of a press with its modifiers ("Ctrl+Shift+Z"), or none for
// a key that has no label.
std::optional<std::string> chord_of(const SDL_KeyboardEvent& key);
// The window's own key a key is, whatever modifier is held, or none.
std::optional<KeyBinding> window_key_of(std::uint32_t code);
// Whether an overlay with keys of its own stands over the panes: the
// command palette, the welcome hub, a studio's window (every workspace but
// Design covers the panes with one), a modal, the keyboard's walk of the
// menus, or a menu or dialog of the UI. While one does, its keys are its
// own: no pane behind it takes a key.
bool overlay_holds_keys(const PanelMemory& panels, const WorkstationModel& model);
// Whether a key press goes to the workstation while the UI says whether it
// wants the keyboard and text: every key when it does not, none while it
// takes text, else the window's own keys unless a modal is open. `key` is
// an SDL key code.
bool takes_application_key(std::uint32_t key, bool ui_wants_keyboard, bool ui_wants_text,
                           const WorkstationModel& model);
// The workstation binding a key press triggers now, or none. While a box
// has the keyboard its keys are its own, except Undo and Redo when it shows
// the committed value with nothing typed over it.
std::optional<KeyBinding> take_workstation_key(const SDL_KeyboardEvent& key,
                                               const WorkstationModel& model);

// Whether the command needs a native file dialog before it can run.
bool is_file_command(std::string_view command) noexcept;
// A file command asks for its native dialog instead of running (or, when it
// cannot run, is dispatched so that the model words the refusal); true when
// `command` is one of them.
bool open_file_dialog(std::string_view command, WorkstationModel& model, DialogRequestQueue& dialogs,
                      SDL_Window* window);
// Carries out one key binding: a file command opens its native dialog when
// it can run (else it is dispatched so that the model shows its refusal);
// every other command is dispatched with its argument.
void run_binding(const KeyBinding& binding, WorkstationModel& model, DialogRequestQueue& dialogs,
                 SDL_Window* window);

// What the handler reaches; everything belongs to the run.
struct EventTargets {
  WorkstationModel& model;
  application::Application& application;
  DialogRequestQueue& dialogs;
  SDL_Window*& window;
  bool& running;
  PanelMemory& panels;
  // Where an event the handler does not consume goes: the UI's SDL backend
  // in a run, a recorder in tests.
  std::function<void(const SDL_Event&)> to_ui;
};

class EventHandler {
 public:
  explicit EventHandler(EventTargets targets);
  void handle_event(const SDL_Event& event);
  // True while an input method composes text.
  bool composing() const noexcept { return composing_; }

 private:
  bool lone_alt(const SDL_Event& event);
  bool palette_toggle(const SDL_KeyboardEvent& key);
  bool facet_table_key(const SDL_KeyboardEvent& key);
  bool angle_field_key(const SDL_KeyboardEvent& key);
  void application_key(const SDL_KeyboardEvent& key);
  void drop_file(const char* name);

  EventTargets targets_;
  bool composing_ = false;
};

// The refusals of a typed tier angle that the angle's own modal explains;
// any other refusal of "tier.setAngle" shows its own words.
bool angle_value_refused(const base::Diagnostics& diagnostics);

// Routes a finished native dialog: the path goes to the studio state or
// is dispatched with the command that asked for it, the folders and recent
// files are remembered on success, and a failure (unless the live facet
// session blocked it) is added to the model's diagnostics. An empty path
// changes nothing.
void route_dialog_selection(const DialogSelection& selection, WorkstationModel& model,
                            PanelMemory& panels);

}  // namespace orvel::shell::desktop::detail
