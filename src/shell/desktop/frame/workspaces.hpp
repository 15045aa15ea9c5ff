#pragma once

// The six workspaces and what the workstation hands to and from the
// studios: which studio the start-up variables open, where the active
// studio's window goes, the screen saver held off while the Bench is shown,
// the native dialogs the studios ask for, the overlay while files are
// dragged over the window and the short notice after a drop. Each step takes
// what it needs explicitly, so that any frame can call it. UI thread only.

#include <imgui.h>

#include <functional>
#include <string>

#include "domain/domain.hpp"
#include "shell/desktop/frame/panel_memory.hpp"
#include "shell/desktop/platform/dialog_ask.hpp"
#include "shell/desktop/widgets/pane_memories.hpp"
#include "shell/semantics/semantics.hpp"

struct ImGuiWindow;

namespace orvel::shell::desktop::detail {

// Reads the studios' start-up variables into the panels' studios once per
// run, as `read_startup_variables` decides. The Bench first takes its look
// and machine from the preferences, even without its variable.
void read_startup_environment(PanelMemory& panels, const EnvironmentLookup& lookup);
// The process's own environment.
const char* process_environment(const char* name);

// A studio window's height over a dock area `dock_height` high: the area
// without the Diagnostics strip, never under 200.
float studio_height(float dock_height);
// The Rough studio's share of the width; the live 3-D view takes the rest.
float rough_studio_width(float dock_width);

// Opens the active workspace's studio (every other one closed) and places
// it over the dock area; then carries out what the studio asked for while
// drawn (the Cut Studio's request to analyse in the Optical Lab, the Bench's
// machine and look given back to the preferences). Studios whose panel is
// not built draw nothing. The Rough studio shares the area with the live
// 3-D view, which `gem_view` draws into its window.
void draw_studio_windows(WorkstationModel& model, PanelMemory& panels, DockArea dock,
                         const std::function<void()>& gem_view = {});

// The window of the studio the workspace shows, as drawn this frame; null
// for the design workspace or a studio not drawn.
ImGuiWindow* shown_studio_window(Workspace workspace);

// Turning the system's screen saver off and on again.
struct ScreenSaverCalls {
  std::function<void()> disable;
  std::function<void()> enable;
};
// Holds the screen awake while `keep_awake` (the Bench is shown in a
// window), and lets it sleep again the frame that ends; `locked` follows.
void hold_screen_awake(bool keep_awake, bool& locked, const ScreenSaverCalls& calls);
// The process-wide lock over the system's screen saver, for the frame.
bool& wake_locked();
void hold_screen_awake(bool keep_awake);

// Asks for the native dialogs the studios requested, each request cleared
// first: the rough's mesh, the library's folder, the optics' OBJ and STL.
void ask_studio_dialogs(PanelMemory& panels, const AskDialog& ask);

// While files are dragged over the window: the viewport dimmed, a frame
// and the words saying what can be dropped. Nothing otherwise.
void draw_drop_overlay(bool hover);
inline constexpr const char* drop_overlay_words =
    "Drop to open .korvand, .asc, .gcs design, or .obj / .stl rough";

// Counts the notice down by the frame's duration; true while it is to be
// drawn this frame, including the frame its time runs out.
bool notice_shows(std::string_view text, float& seconds, float frame_seconds);
// Draws the notice at the bottom of the viewport while it shows.
void draw_notice(const std::string& text, float& seconds, float frame_seconds);

}  // namespace orvel::shell::desktop::detail
