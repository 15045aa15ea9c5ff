// The workspaces and the hand-offs between the workstation and its studios.
#include "shell/desktop/frame/workspaces.hpp"

#include <SDL3/SDL.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <string_view>
#include <utility>

#include "shell/desktop/studios/bench/bench_panel.hpp"
#include "shell/desktop/studios/cut/cut_studio.hpp"
#include "shell/desktop/studios/library/library_compare.hpp"
#include "shell/desktop/studios/rough/rough_studio.hpp"
#include "shell/desktop/widgets/frame_context.hpp"
#include "shell/desktop/widgets/node_widgets.hpp"
#include "shell/desktop/widgets/theme.hpp"

namespace orvel::shell::desktop::detail {
namespace {

// Studio windows are placed and drawn over the dock here, and what they ask for is carried back.
// draw_studio_windows opens the studio matching panels.workspace, draws it, then applies a change
// of workspace or bench settings. Dialog requests wait as flags until ask_studio_dialogs clears
// them. The bench's theme and machine live both in the bench state and in the preferences:
// read_startup_environment copies them in, and drawing the bench workspace copies them back. The
// rest holds the screen awake and paints the drop overlay and the notice above the windows.
void take_machine(BenchPanelState& bench, const UserPreferences& preferences) {
  bench.daylight = preferences.bench_daylight_theme;
  bench.machine = preferences.machine;
}

void give_back_machine(const BenchPanelState& bench, UserPreferences& preferences) {
  preferences.bench_daylight_theme = bench.daylight;
  preferences.machine = bench.machine;
}

// Both overlays measure and draw with the result, so a face that is not loaded falls back to
// ImGui's current font.
ImFont* face_or_current(ImFont* face) { return face != nullptr ? face : ImGui::GetFont(); }

}  // namespace

void read_startup_environment(PanelMemory& panels, const EnvironmentLookup& lookup) {
  // Copied before the variables are read, so that whatever the reader sets on the bench comes
  // after the preferences' values. Once environment_read is set, another call leaves the bench's
  // own settings alone.
  if (!panels.bench.environment_read) take_machine(panels.bench, panels.preferences);
  read_startup_variables(
      {panels.workspace, panels.rough, panels.cut_studio, panels.bench, panels.library, panels.optics}, lookup);
}

const char* process_environment(const char* name) { return SDL_getenv(name); }

float studio_height(float dock_height) {
  const float h = std::max(dock_height, 0.0f);
  // Leaves a strip of 28 pixels, held between 3.6% and 7% of the dock height. A height of 1000
  // gives a strip of 36 and a studio of 964; 500 gives 28 and 472; 300 gives 21 and 279. The
  // studio's height never goes below 200, whatever the dock's.
  const float strip = std::clamp(28.0f, 0.036f * h, 0.07f * h);
  return std::max(h - strip, 200.0f);
}

// The studio and the live view both take their shared edge from here, so they meet on a whole
// pixel: a dock 1001 wide splits into 600 and 401.
float rough_studio_width(float dock_width) { return std::floor(0.6f * dock_width); }

// The live 3-D viewport beside the Rough Studio, over the rest of the dock
// width, with the rough's overlay on the stone.
void draw_rough_live_view(DockArea dock, const std::function<void()>& gem_view) {
  const float left = rough_studio_width(dock.width);
  ImGui::SetNextWindowPos(ImVec2(dock.x + left, dock.y));
  ImGui::SetNextWindowSize(ImVec2(dock.width - left, studio_height(dock.height)));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 0.0f);
  ImGui::PushStyleColor(ImGuiCol_WindowBg, theme::palette::workspace_window);
  constexpr ImGuiWindowFlags flags = ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize |
                                     ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoScrollbar |
                                     ImGuiWindowFlags_NoScrollWithMouse | ImGuiWindowFlags_NoSavedSettings |
                                     ImGuiWindowFlags_NoDocking;
  const bool visible = ImGui::Begin(rough_live_view_window.data(), nullptr, flags);
  // Begin has already used the colour and rounding, so popping them now keeps them from whatever
  // gem_view draws.
  ImGui::PopStyleColor();
  ImGui::PopStyleVar();
  if (visible) {
    theme::draw_pane_header("Live 3D Rough Envelope", false);
    if (gem_view) gem_view();
  }
  // ImGui wants End after every Begin, even one that returned false.
  ImGui::End();
}

void draw_studio_windows(WorkstationModel& model, PanelMemory& panels, DockArea dock,
                         const std::function<void()>& gem_view) {
  struct Studio {
    // A reference, so the loops below write to the panels' own state rather than to a copy.
    StudioWindow& window;
    Workspace workspace;
  };
  const Studio studios[] = {{panels.cut_studio, Workspace::cut},
                            {panels.optics, Workspace::optics},
                            {panels.rough, Workspace::rough},
                            {panels.library, Workspace::library},
                            {panels.bench, Workspace::bench}};
  // Recomputed on each call, so at most one studio starts out open. In the cut workspace this
  // closes the lab; if it is open again after drawing, the Cut Studio opened it, and the workspace
  // switches to optics so that the next call keeps it open.
  for (const Studio& studio : studios) studio.window.open = panels.workspace == studio.workspace;
  for (const Studio& studio : studios) {
    if (!studio.window.open) continue;
    const float width = studio.workspace == Workspace::rough ? rough_studio_width(dock.width) : dock.width;
    studio.window.embedded = true;
    studio.window.embed_position = {dock.x, dock.y};
    studio.window.embed_size = {width, studio_height(dock.height)};
  }

  // Only the open studio draws; what it asks of the workstation while drawn
  // is carried out after it.
  if (panels.optics.open) draw_optics_lab(model, panels.optics);
  if (panels.bench.open) draw_bench_mode(model, panels.bench);
  // After the lab: a lab the Cut Studio opens is first drawn next frame,
  // placed in its own workspace.
  if (panels.cut_studio.open) draw_cut_studio(model, panels.cut_studio, panels.optics);
  if (panels.library.open) draw_library_compare(model, panels.library);
  if (panels.rough.open) {
    draw_rough_studio(model, panels.rough);
    // Again after the panel, so the viewport beside it shows this frame's
    // pose and envelope switch rather than the last frame's.
    sync_rough_viewport_overlay(model, panels.rough);
    draw_rough_live_view(dock, gem_view);
  }
  // Analyse in the Optical Lab.
  if (panels.workspace == Workspace::cut && panels.optics.open) panels.workspace = Workspace::optics;
  // Runs after the bench has drawn, so a change made there reaches the preferences within the same
  // call.
  if (panels.workspace == Workspace::bench) give_back_machine(panels.bench, panels.preferences);
}

ImGuiWindow* shown_studio_window(Workspace workspace) {
  const std::string_view title = workspace_tab(workspace).studio_title;
  // An empty title would be a prefix of every window name and match the first active window.
  if (title.empty()) return nullptr;
  constexpr ImGuiWindowFlags inner = ImGuiWindowFlags_ChildWindow | ImGuiWindowFlags_Popup | ImGuiWindowFlags_Tooltip;
  for (ImGuiWindow* window : GImGui->Windows) {
    // Matched by prefix, so a name may carry more after the title. ImGui starts a child window's
    // name with its parent's, which is why child windows, popups and tooltips are ruled out by
    // flag.
    if (window->Active && (window->Flags & inner) == 0 && std::string_view(window->Name).starts_with(title)) {
      return window;
    }
  }
  return nullptr;
}

// Acts only on a change: keep_awake of true, true, false makes one disable call and one enable
// call. The flag follows the request even when a callback is empty.
void hold_screen_awake(bool keep_awake, bool& locked, const ScreenSaverCalls& calls) {
  if (keep_awake && !locked && calls.disable) calls.disable();
  if (!keep_awake && locked && calls.enable) calls.enable();
  locked = keep_awake;
}

bool& wake_locked() { return frame_context().wake_locked; }

void hold_screen_awake(bool keep_awake) {
  static const ScreenSaverCalls sdl{[] { (void)SDL_DisableScreenSaver(); }, [] { (void)SDL_EnableScreenSaver(); }};
  hold_screen_awake(keep_awake, wake_locked(), sdl);
}

void ask_studio_dialogs(PanelMemory& panels, const AskDialog& ask) {
  const UserPreferences& preferences = panels.preferences;
  const auto asked = [&](bool& requested, DialogAsk dialog) {
    if (!requested) return;
    // Cleared before asking, and also when there is no ask callback, so one request leads to at
    // most one dialog.
    requested = false;
    if (ask) ask(dialog);
  };
  asked(panels.rough.browse_requested, {"studio.rough.openMesh", false, preferences.rough_directory});
  asked(panels.library.browse_requested, {"studio.library.scanFolder", false, preferences.library_directory, true});
  asked(panels.optics.export_obj_requested, {"studio.optics.exportObj", true, preferences.export_directory});
  asked(panels.optics.export_stl_requested, {"studio.optics.exportStl", true, preferences.export_directory});
}

void draw_drop_overlay(bool hover) {
  if (!hover) return;
  const ImGuiViewport* viewport = ImGui::GetMainViewport();
  ImDrawList* draw = ImGui::GetForegroundDrawList(const_cast<ImGuiViewport*>(viewport));
  const ImVec2 min = viewport->Pos;
  const ImVec2 max(min.x + viewport->Size.x, min.y + viewport->Size.y);
  draw->AddRectFilled(min, max, theme::palette::drop_overlay);
  draw->AddRect(ImVec2(min.x + 18.0f, min.y + 18.0f), ImVec2(max.x - 18.0f, max.y - 18.0f),
                theme::palette::accent, 10.0f, 0, 2.5f);
  ImFont* font = face_or_current(theme::fonts().title);
  const ImVec2 text = font->CalcTextSizeA(19.0f, 800.0f, 0.0f, drop_overlay_words);
  draw->AddText(font, 19.0f,
                ImVec2(min.x + (viewport->Size.x - text.x) / 2.0f, min.y + (viewport->Size.y - text.y) / 2.0f),
                theme::palette::drop_overlay_text, drop_overlay_words);
}

// Spends the notice's time and tells whether to draw it. With 0.05 seconds left and frames of
// 0.03, it shows with 0.02 left, shows again as the time reaches 0, then stops. Empty text returns
// early and spends nothing.
bool notice_shows(std::string_view text, float& seconds, float frame_seconds) {
  if (seconds <= 0.0f || text.empty()) return false;
  seconds = std::max(seconds - frame_seconds, 0.0f);
  return true;  // also on the frame its time runs out
}

void draw_notice(const std::string& text, float& seconds, float frame_seconds) {
  if (!notice_shows(text, seconds, frame_seconds)) return;
  const ImGuiViewport* viewport = ImGui::GetMainViewport();
  ImDrawList* draw = ImGui::GetForegroundDrawList(const_cast<ImGuiViewport*>(viewport));
  ImFont* font = face_or_current(theme::fonts().medium);
  const ImVec2 size = font->CalcTextSizeA(13.5f, 600.0f, 0.0f, text.c_str());
  const float width = size.x + 28.0f;
  // Centred, with the top 68 pixels above the viewport's bottom: 32 for the box and 36 for the gap
  // below it. In a 1280 by 800 viewport at the origin, text 172 wide makes a box 200 wide from
  // (540, 732) to (740, 764).
  const ImVec2 min(viewport->Pos.x + (viewport->Size.x - width) * 0.5f,
                   viewport->Pos.y + viewport->Size.y - 32.0f - 36.0f);
  const ImVec2 max(min.x + width, min.y + 32.0f);
  draw->AddRectFilled(min, max, theme::palette::notice, 6.0f);
  draw->AddRect(min, max, theme::palette::accent, 6.0f, 0, 1.2f);
  draw->AddText(font, 13.5f, ImVec2(min.x + 14.0f, min.y + 8.0f), theme::palette::notice_text, text.c_str());
}

}  // namespace orvel::shell::desktop::detail
