#pragma once

// The workstation window as a whole: the host window with its menu bar,
// command strip and workspace tabs over the dockspace and its panes (see
// dock_panes.hpp), or the presentation view that replaces all of them while
// it is shown (see presentation_view.hpp); the workspace shortcuts and
// where text composition goes. The pure parts are separate functions so
// that they can be checked without a window. UI thread only.

#include <array>
#include <optional>

#include "application/application.hpp"
#include "shell/desktop/frame/dock_panes.hpp"
#include "shell/desktop/frame/panel_memory.hpp"
#include "shell/desktop/frame/workstation_menus.hpp"
#include "shell/semantics/semantics.hpp"

struct SDL_Window;

namespace orvel::shell::desktop::detail {

// Where the system's text composition (input method) window goes, in window
// pixels: near the upper right, clear of the viewport's middle.
struct TextInputPixels {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 36;

  friend bool operator==(const TextInputPixels&, const TextInputPixels&) = default;
};
TextInputPixels text_input_pixels(int window_width, int window_height);
// The same area as the model keeps it: in points, with both scales.
TextInputArea text_input_area(const TextInputPixels& pixels, double display_scale,
                              double user_scale);

class DialogRequestQueue;

// ---- The frame -------------------------------------------------------------------

// One frame of the workstation, between the UI's NewFrame (with the node
// widgets' frame begun) and Render. `window` is only the parent of native
// dialogs; `view` is what draws the 3-D viewport.
void build_imgui_workstation(WorkstationModel& model, application::Application& app, DialogRequestQueue& dialogs,
                             SDL_Window* window, DesktopLayoutState& layout, const GemView& view,
                             PanelMemory& memory);

// A clicked node whose binding names a file command opens that command's
// native dialog instead of running; true when it did so.
MenuIntercept file_command_interceptor(WorkstationModel& model, DialogRequestQueue& dialogs, SDL_Window* window);

// ---- Workspace shortcuts ------------------------------------------------------------

// The keys of one frame as far as the workspace shortcuts look at them.
struct ShortcutKeys {
  bool text_input = false;  // a text field takes the keys
  bool modal_open = false;
  bool command = false;  // Ctrl or Super held
  bool alt = false;
  bool shift = false;
  std::array<bool, workspace_count> digits{};  // 1..6 pressed this frame, without repeat
  bool k = false;
};
// What the keys ask for: a workspace, the palette toggled, or nothing.
struct ShortcutAct {
  std::optional<Workspace> workspace;
  bool toggle_palette = false;
};
ShortcutAct workspace_shortcut(const ShortcutKeys& keys);
// Carries the act out on the panels' memory; opening the palette starts it
// empty with its first row chosen.
void apply_shortcut(const ShortcutAct& act, PanelMemory& memory);

}  // namespace orvel::shell::desktop::detail
