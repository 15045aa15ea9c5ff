// The window's input handler and the routing of finished native dialogs.

#include <SDL3/SDL.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <filesystem>
#include <string>
#include <utility>

#include "shell/desktop/desktop.hpp"
#include "shell/desktop/frame/input.hpp"
#include "shell/desktop/panes/facet_table.hpp"
#include "shell/desktop/panes/viewport/viewport_panel.hpp"
#include "shell/desktop/widgets/frame_context.hpp"
#include "shell/desktop/widgets/node_widgets.hpp"

namespace orvel::shell::desktop::detail {
namespace {

namespace fs = std::filesystem;

InputMemory& key_flags() { return frame_context().input; }

struct FileCommand {
  std::string_view command;
  DialogKind kind;
};
constexpr std::array<FileCommand, 7> file_commands{{
    {"project.open", DialogKind::open_file},
    {"project.save", DialogKind::save_file},
    {"project.importDesign", DialogKind::open_file},
    {"project.exportArtifact", DialogKind::save_file},
    {"report.exportSvg", DialogKind::save_file},
    {"report.exportPdf", DialogKind::save_file},
    {"report.exportAsc", DialogKind::save_file},
}};

bool environment_is(const char* name, std::string_view value) {
  const char* set = SDL_getenv(name);
  return set != nullptr && value == set;
}

bool is_alt(SDL_Keycode key) { return key == SDLK_LALT || key == SDLK_RALT; }

// The focus domains whose keys the panes take: the panels and the
// Inspector's tier-angle field.
bool in_panes(FocusDomain domain) { return domain == FocusDomain::panels || domain == FocusDomain::field; }

ImGuiIO* ui_io() { return ImGui::GetCurrentContext() != nullptr ? &ImGui::GetIO() : nullptr; }

std::string lower_bytes(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

const std::string project_open_command = "project.open";

// Whether the binding opens something over the window that takes the
// keyboard: the keyboard's walk of the menus, a dialog the command may open
// now, or the presentation view.
bool opens_over_the_window(const KeyBinding& binding, const WorkstationModel& model) {
  const std::string_view command = binding.command;
  if (command == "menu.enter" || command == "menu.open") return true;
  const bool opens = model.opens_modal(command, binding.argument) || command == "view.presentation";
  return opens && model.command_availability(command, binding.argument).available;
}

// A click ends the keyboard's walk of the menu bar before the UI sees it,
// so that it acts where it lands as it would with no walk on: on a row, a
// box, a button, a tab, the viewport, or a menu's title, which then opens
// as a click opens it. A menu the walk holds open is left to the UI, which
// closes it on a click outside as it closes a menu the mouse opened; the
// walk ends with it.
void click_ends_menu_walk(WorkstationModel& model) {
  if (model.menu_keys().has_value() && !menu_or_dialog_open()) model.leave_menu();
}

// The folder text the preferences keep for a file's parent.
std::string folder_of(const fs::path& file) { return file.parent_path().string(); }

}  // namespace

bool alt_held() noexcept { return key_flags().alt_held; }
bool own_presentation_probe() noexcept { return key_flags().presentation_probe; }

std::optional<std::string> key_label(std::uint32_t code) {
  if (code >= SDLK_0 && code <= SDLK_9) return std::string(1, static_cast<char>('0' + (code - SDLK_0)));
  if (code >= SDLK_A && code <= SDLK_Z) return std::string(1, static_cast<char>('A' + (code - SDLK_A)));
  switch (code) {
    case SDLK_BACKSPACE: return "Backspace";
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return "Enter";
    case SDLK_ESCAPE: return "Esc";
    case SDLK_F5: return "F5";
    case SDLK_F6: return "F6";
    case SDLK_F10: return "F10";
    case SDLK_F11: return "F11";
    case SDLK_RIGHT: return "Right";
    case SDLK_LEFT: return "Left";
    case SDLK_DOWN: return "Down";
    case SDLK_UP: return "Up";
    default: return std::nullopt;
  }
}

std::optional<KeyBinding> window_key_of(std::uint32_t code) {
  const std::optional<std::string> label = key_label(code);
  if (!label) return std::nullopt;
  return window_key(*label);
}

bool overlay_holds_keys(const PanelMemory& panels, const WorkstationModel& model) {
  return panels.palette.open || panels.welcome.open || panels.workspace != Workspace::design || model.modal_open() ||
         model.menu_keys().has_value() || menu_or_dialog_open();
}

bool takes_application_key(std::uint32_t key, bool ui_wants_keyboard, bool ui_wants_text,
                           const WorkstationModel& model) {
  if (!ui_wants_keyboard) return true;
  if (ui_wants_text) return false;
  // The window's own keys reach it while the UI holds the keyboard.
  return window_key_of(key).has_value() && !model.modal_open();
}

std::optional<std::string> chord_of(const SDL_KeyboardEvent& key) {
  const std::optional<std::string> label = key_label(key.key);
  if (!label) return std::nullopt;
  std::string chord;
  if ((key.mod & (SDL_KMOD_CTRL | SDL_KMOD_GUI)) != 0) chord += "Ctrl+";
  if ((key.mod & SDL_KMOD_SHIFT) != 0) chord += "Shift+";
  if ((key.mod & SDL_KMOD_ALT) != 0) chord += "Alt+";
  return chord + *label;
}

std::optional<KeyBinding> take_workstation_key(const SDL_KeyboardEvent& key,
                                               const WorkstationModel& model) {
  const std::optional<std::string> chord = chord_of(key);
  if (!chord) return std::nullopt;
  InputContext context;
  context.menu_or_dialog_open = menu_or_dialog_open() ? 1 : 0;
  const ImGuiIO* io = ui_io();
  // A number being typed lets through the keys that only a text would take.
  if (typing_number_flag()) context.typing = 1;
  else context.typing = io != nullptr && io->WantTextInput ? 2 : 0;
  std::optional<KeyBinding> binding = model.binding_for(*chord, context);
  if (binding || context.typing == 0 || !box_text_committed_flag()) return binding;
  // A box that shows the committed value, with nothing typed over it, has
  // no text of its own to undo: Undo and Redo take the history's steps, and
  // the box shows the value they leave. Every other key stays the box's.
  InputContext idle = context;
  idle.typing = 0;
  binding = model.binding_for(*chord, idle);
  if (binding && command_effect(binding->command) == CommandEffect::history) return binding;
  return std::nullopt;
}

bool is_file_command(std::string_view command) noexcept {
  return std::any_of(file_commands.begin(), file_commands.end(),
                     [command](const FileCommand& row) { return row.command == command; });
}

bool open_file_dialog(std::string_view command, WorkstationModel& model, DialogRequestQueue& dialogs,
                      SDL_Window* window) {
  for (const FileCommand& row : file_commands) {
    if (row.command != command) continue;
    model.leave_menu();
    if (model.command_availability(row.command, "").available) {
      request_dialog(dialogs, std::string(row.command), row.kind, window, nullptr);
    } else {
      // The model words the refusal.
      (void)model.dispatch(row.command, "");
    }
    return true;
  }
  return false;
}

void run_binding(const KeyBinding& binding, WorkstationModel& model, DialogRequestQueue& dialogs,
                 SDL_Window* window) {
  // Whatever opens over the window takes the keyboard from the box being
  // typed in: its text goes first, as it goes when a click takes the
  // keyboard elsewhere, so that the field answers it and not what opened.
  if (opens_over_the_window(binding, model)) send_typed_text(model);
  if (open_file_dialog(binding.command, model, dialogs, window)) return;
  (void)model.dispatch(binding.command, std::string(binding.argument));
}

bool angle_value_refused(const base::Diagnostics& diagnostics) {
  for (const base::Diagnostic& diagnostic : diagnostics) {
    const std::string_view code = diagnostic.code.text();
    if (code == "invalid_numeric_input" || code == "numeric_value_out_of_range" ||
        code == "invalid_tier_angle") {
      return true;
    }
  }
  return false;
}

EventHandler::EventHandler(EventTargets targets) : targets_(std::move(targets)) {}

// The lone Alt key enters and leaves keyboard menu navigation; Alt used as a
// modifier or with the mouse does not. True when the event was consumed.
bool EventHandler::lone_alt(const SDL_Event& event) {
  if (event.type != SDL_EVENT_KEY_DOWN && event.type != SDL_EVENT_KEY_UP) return false;
  if (!is_alt(event.key.key) || composing_ || targets_.model.modal_open()) return false;
  if (event.type == SDL_EVENT_KEY_DOWN) {
    if (!event.key.repeat) key_flags().alt_alone = true;
    key_flags().alt_held = true;
    return true;
  }
  const bool was_alone = key_flags().alt_alone;
  key_flags().alt_held = false;
  key_flags().alt_alone = false;
  if (was_alone) {
    InputContext context;
    context.menu_or_dialog_open = menu_or_dialog_open() ? 1 : 0;
    if (const std::optional<KeyBinding> binding = targets_.model.binding_for("Alt", context)) {
      run_binding(*binding, targets_.model, targets_.dialogs, targets_.window);
    }
  }
  return true;
}

void EventHandler::handle_event(const SDL_Event& event) {
  WorkstationModel& model = targets_.model;
  if (event.type == SDL_EVENT_KEY_DOWN && event.key.key == SDLK_F11 &&
      environment_is("ORVEL_UI_LEDGER_PROBE", "presentation-own-mode")) {
    key_flags().presentation_probe = !key_flags().presentation_probe;
    return;
  }
  if (lone_alt(event)) return;
  if (event.type == SDL_EVENT_KEY_DOWN || event.type == SDL_EVENT_MOUSE_BUTTON_DOWN) {
    key_flags().alt_alone = false;
  }
  if (event.type == SDL_EVENT_MOUSE_BUTTON_DOWN) click_ends_menu_walk(model);
  // Letters typed to choose menu items never reach a text field.
  if (event.type == SDL_EVENT_TEXT_INPUT && model.menu_keys().has_value()) return;
  if (event.type == SDL_EVENT_KEY_DOWN && palette_toggle(event.key)) return;
  if (event.type == SDL_EVENT_KEY_DOWN && !composing_ && !model.modal_open()) {
    if (const std::optional<KeyBinding> binding = take_workstation_key(event.key, model)) {
      run_binding(*binding, model, targets_.dialogs, targets_.window);
      return;
    }
  }
  if (event.type == SDL_EVENT_KEY_DOWN && !composing_ && facet_table_key(event.key)) return;
  if (event.type == SDL_EVENT_KEY_DOWN && !composing_ && angle_field_key(event.key)) return;
  if (targets_.to_ui) targets_.to_ui(event);

  switch (event.type) {
    case SDL_EVENT_QUIT:
    case SDL_EVENT_WINDOW_CLOSE_REQUESTED:
    {
      // The model may ask its close question instead of closing.
      (void)model.dispatch("window.close", "");
      if (model.close_ready()) targets_.running = false;
      break;
    }
    case SDL_EVENT_KEY_DOWN: {
      const ImGuiIO* io = ui_io();
      const bool wants_keyboard = io != nullptr && io->WantCaptureKeyboard;
      const bool wants_text = io != nullptr && io->WantTextInput;
      if (takes_application_key(event.key.key, wants_keyboard, wants_text, model)) {
        application_key(event.key);
      }
      break;
    }
    case SDL_EVENT_WINDOW_DISPLAY_SCALE_CHANGED: {
      const float scale = targets_.window != nullptr ? SDL_GetWindowDisplayScale(targets_.window) : 0.0f;
      // Only the system's part of the scale changes; a window that tells
      // none is taken as unscaled.
      model.set_display_scale({scale > 0.0f ? scale : 1.0, model.layout().user_scale});
      break;
    }
    case SDL_EVENT_TEXT_EDITING:
      if (event.edit.text != nullptr && event.edit.text[0] != '\0') {
        composing_ = true;
        model.focus().begin_ime();
      } else {
        composing_ = false;
        model.focus().end_ime();
      }
      break;
    case SDL_EVENT_TEXT_INPUT:
      composing_ = false;
      model.focus().end_ime();
      break;
#if SDL_VERSION_ATLEAST(3, 4, 0)
    case SDL_EVENT_PINCH_UPDATE:
      feed_viewport_pinch_scale(event.pinch.scale);
      break;
#endif
    case SDL_EVENT_DROP_BEGIN:
    case SDL_EVENT_DROP_POSITION:
      targets_.panels.drop_hover = true;
      break;
    case SDL_EVENT_DROP_COMPLETE:
      targets_.panels.drop_hover = false;
      break;
    case SDL_EVENT_DROP_FILE:
      if (event.drop.data != nullptr) drop_file(event.drop.data);
      break;
    default:
      break;
  }
}

// Up and Down with no modifier walk the facet table's rows while the
// keyboard is on it and no overlay holds the keys; ImGui never sees them,
// so its own walk cannot land on a column header. True when the key was
// taken.
bool EventHandler::facet_table_key(const SDL_KeyboardEvent& key) {
  if (key.key != SDLK_UP && key.key != SDLK_DOWN) return false;
  if ((key.mod & (SDL_KMOD_CTRL | SDL_KMOD_GUI | SDL_KMOD_ALT | SDL_KMOD_SHIFT)) != 0) return false;
  if (overlay_holds_keys(targets_.panels, targets_.model)) return false;
  return walk_facet_table(targets_.model, key.key == SDLK_UP);
}

// Up and Down step the tier angle by a hundredth of a degree, Page Up and
// Page Down by a degree, while the keyboard is on its field and no overlay
// holds the keys, as the field's steppers do. ImGui never sees them: its
// own walk would carry the keyboard off the text box while the model keeps
// it on the field. True when the key was taken.
bool EventHandler::angle_field_key(const SDL_KeyboardEvent& key) {
  const char* step = nullptr;
  switch (key.key) {
    case SDLK_UP: step = "0.01"; break;
    case SDLK_DOWN: step = "-0.01"; break;
    case SDLK_PAGEUP: step = "1"; break;
    case SDLK_PAGEDOWN: step = "-1"; break;
    default: return false;
  }
  if ((key.mod & (SDL_KMOD_CTRL | SDL_KMOD_GUI | SDL_KMOD_ALT | SDL_KMOD_SHIFT)) != 0) return false;
  WorkstationModel& model = targets_.model;
  if (model.focus().domain() != FocusDomain::field || model.active_angle() == nullptr) return false;
  if (overlay_holds_keys(targets_.panels, model)) return false;
  (void)model.dispatch("tier.stepAngle", step);
  return true;
}

// Ctrl+K (Cmd+K) opens the palette while no text field wants the keys and
// no modal is open, and closes it again even while its own query field
// has them. True when the key was taken.
bool EventHandler::palette_toggle(const SDL_KeyboardEvent& key) {
  if (key.repeat || composing_) return false;
  const std::optional<std::string> chord = chord_of(key);
  const std::optional<KeyBinding> own = chord ? window_key(*chord) : std::nullopt;
  if (!own || own->command != "palette.toggle") return false;
  CommandPaletteState& palette = targets_.panels.palette;
  if (palette.open) {
    palette.open = false;
    return true;
  }
  const ImGuiIO* io = ui_io();
  if ((io != nullptr && io->WantTextInput) || targets_.model.modal_open()) return false;
  // The palette's query takes the keys the walk of the menu bar would read
  // as menu letters.
  if (targets_.model.menu_keys().has_value()) targets_.model.leave_menu();
  open_palette(palette);
  return true;
}

void EventHandler::application_key(const SDL_KeyboardEvent& key) {
  WorkstationModel& model = targets_.model;
  FocusGraph& focus = model.focus();
  // Behind an overlay the panes take no key; the window's own keys still
  // work.
  if (in_panes(focus.domain()) && !window_key_of(key.key) && overlay_holds_keys(targets_.panels, model)) return;
  const bool in_field = focus.domain() == FocusDomain::field;
  const bool in_panels = focus.domain() == FocusDomain::panels;
  NumericControl* angle = model.active_angle();
  const auto step = [&](double degrees, bool coarse) {
    if (in_field && angle != nullptr) angle->step(degrees, coarse);
  };
  switch (key.key) {
    case SDLK_TAB:
      focus.next((key.mod & SDL_KMOD_SHIFT) != 0);
      break;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
      if (composing_) break;
      if (in_field) {
        const base::Expected<void> set = model.dispatch("tier.setAngle", "");
        // Only a refused value is explained by the angle's modal; the
        // model shows any other refusal in its own words.
        if (!set && angle_value_refused(set.error())) {
          model.show_validation_modal("Angle refused: type degrees from 0 to 90.");
        }
      } else {
        (void)model.activate_focused();
      }
      break;
    case SDLK_ESCAPE:
      if (model.modal_open()) model.close_modal();
      else if (angle != nullptr) angle->cancel();
      break;
    case SDLK_UP:
      if (in_field) step(0.01, false);
      else if (in_panels) focus.next(true);
      break;
    case SDLK_DOWN:
      if (in_field) step(-0.01, false);
      else if (in_panels) focus.next(false);
      break;
    case SDLK_PAGEUP:
    case SDLK_KP_PLUS:
      step(0.1, true);
      break;
    case SDLK_PAGEDOWN:
    case SDLK_KP_MINUS:
      step(-0.1, true);
      break;
    case SDLK_HOME:
      focus.first();
      break;
    case SDLK_END:
      focus.last();
      break;
    default:
      // The window's own keys run their command whatever modifier is held.
      if (const std::optional<KeyBinding> own = window_key_of(key.key)) {
        if (own->when == BindingCondition::enabled && !targets_.application.command_enabled(own->command)) break;
        (void)model.dispatch(own->command, std::string(own->argument));
      }
      break;
  }
}

void EventHandler::drop_file(const char* name) {
  PanelMemory& panels = targets_.panels;
  panels.drop_hover = false;
  panels.welcome.open = false;
  // SDL gives the name as UTF-8.
  const std::string_view bytes(name);
  const fs::path path(std::u8string(bytes.begin(), bytes.end()));
  const std::string extension = lower_bytes(path.extension().string());
  const std::string file_name = path.filename().string();
  const auto notice = [&](std::string text, float seconds) {
    panels.notice_text = std::move(text);
    panels.notice_seconds = seconds;
  };
  if (extension == ".korvand") {
    if (!targets_.model.dispatch("project.open", path.string())) return;
    record_recent_file(panels.preferences, path, path.stem().string(), "project");
    panels.preferences.open_directory = folder_of(path);
    notice("Opened project " + file_name, 3.0f);
  } else if (extension == ".asc" || extension == ".gcs") {
    if (!targets_.model.dispatch("project.importDesign", path.string())) return;
    record_recent_file(panels.preferences, path, path.stem().string(), extension.substr(1));
    panels.preferences.open_directory = folder_of(path);
    notice("Imported " + file_name, 3.0f);
  } else if (extension == ".obj" || extension == ".stl") {
    // The Rough Studio reads the mesh when it is next drawn.
    panels.workspace = Workspace::rough;
    panels.rough.pending_path = path;
    record_recent_file(panels.preferences, path, path.stem().string(), "rough");
    panels.preferences.rough_directory = folder_of(path);
    notice("Loaded rough mesh " + file_name, 3.0f);
  } else {
    notice("Unsupported file type: " + file_name, 3.5f);
  }
}

void route_dialog_selection(const DialogSelection& selection, WorkstationModel& model,
                            PanelMemory& panels) {
  if (selection.path.empty()) return;
  const fs::path& path = selection.path;
  const std::string& command = selection.command;
  UserPreferences& preferences = panels.preferences;
  if (command == "studio.library.scanFolder") {
    panels.library.pending_folder = path;
    preferences.library_directory = path.string();
    return;
  }
  if (command == "studio.rough.openMesh") {
    panels.rough.pending_path = path;
    preferences.rough_directory = folder_of(path);
    record_recent_file(preferences, path, path.stem().string(), "rough");
    return;
  }
  if (command == "studio.optics.exportObj" || command == "studio.optics.exportStl") {
    (command == "studio.optics.exportObj" ? panels.optics.pending_obj_path : panels.optics.pending_stl_path) = path;
    preferences.export_directory = folder_of(path);
    return;
  }
  // The import dialog also offers projects, which an import cannot read:
  // a chosen project opens, as a dropped one does.
  const std::string& routed = command == "project.importDesign" && lower_bytes(path.extension().string()) == ".korvand"
                                  ? project_open_command
                                  : command;
  const base::Expected<void> done = model.dispatch(routed, path.string());
  if (done) {
    if (routed == "project.open" || routed == "project.save" || routed == "project.importDesign") {
      preferences.open_directory = folder_of(path);
      record_recent_file(preferences, path, path.stem().string(),
                         routed == "project.importDesign" ? "design" : "project");
    } else if (command.starts_with("report.") || command == "project.exportArtifact") {
      preferences.export_directory = folder_of(path);
    }
    return;
  }
  for (const base::Diagnostic& diagnostic : done.error()) {
    if (diagnostic.code.text() == "live_facet_blocked") return;
  }
  model.add_diagnostic({"dialog.command_failed", "error", "The selected native-dialog operation failed.", ""});
}

}  // namespace orvel::shell::desktop::detail
