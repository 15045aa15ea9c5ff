// The plain workstation frame: one window drawing the tree's nodes with the
// node widgets, so that the window, the UI and the presenter can be
// exercised end to end before the studio panels draw the tree.
#include <imgui.h>

#include <algorithm>
#include <functional>
#include <vector>

#include "shell/desktop/detail/input.hpp"
#include "shell/desktop/detail/live_facet_panel.hpp"
#include "shell/desktop/detail/node_widgets.hpp"
#include "shell/desktop/detail/startup.hpp"
#include "shell/desktop/detail/workstation_drawing.hpp"
#include "shell/desktop/detail/workspaces.hpp"

namespace orvel::shell::desktop::detail {

TextInputPixels text_input_pixels(int window_width, int window_height) {
  TextInputPixels pixels;
  pixels.x = window_width - std::max(window_width / 4, 220);
  pixels.y = std::max(window_height / 6, 100);
  pixels.width = std::max(window_width / 6, 120);
  pixels.height = 36;
  return pixels;
}

TextInputArea text_input_area(const TextInputPixels& pixels, double display_scale,
                              double user_scale) {
  // A display that reports no scale is taken as unscaled rather than
  // dividing by zero.
  const double scale = display_scale > 0.0 ? display_scale : 1.0;
  return {pixels.x / scale, pixels.y / scale,   pixels.width / scale,
          pixels.height / scale, scale, user_scale};
}

namespace {

// The panes one under the other until they are docked: the menu bar and the
// overlays are drawn on their own; the facet table and the inspector by
// their own drawing, the rest node by node.
void draw_panes(WorkstationModel& model, const Node& window, PanelMemory& panels) {
  const std::vector<const Node*> above = overlays(window);
  for (const Node& pane : window.children) {
    if (pane.id == "menu" || std::find(above.begin(), above.end(), &pane) != above.end()) continue;
    if (pane.id == "facet.table") {
      ImGui::BeginChild("##facet.table.pane", ImVec2(0.0f, ImGui::GetContentRegionAvail().y * 0.4f));
      draw_facet_table(model, panels.table);
      ImGui::EndChild();
      continue;
    }
    if (pane.id == "viewport") {
      // Sized to what it draws, the viewport never scrolls with the host
      // window's panes.
      ImGui::BeginChild("##viewport.pane", ImVec2(0.0f, 0.0f), ImGuiChildFlags_AutoResizeY);
      draw_node(model, pane);
      ImGui::EndChild();
      continue;
    }
    if (pane.id == "inspector") {
      if (draw_live_facet_panel(model, panels.live_facet_body)) continue;
      draw_selected_tier(model);
      // Drawn by the other parts of the pane.
      for (const Node& child : pane.children) {
        if (child.id == "inspector.refusal" || child.id == "inspector.export") draw_node(model, child);
      }
      continue;
    }
    draw_node(model, pane);
  }
}

}  // namespace

void build_imgui_workstation(WorkstationModel& model, const TreeSnapshot& snapshot, DesktopLayoutState& layout,
                             PanelMemory& panels, const AskDialog& ask,
                             const std::function<bool(const Node&)>& intercept) {
  read_startup_environment(panels, process_environment);
  const ImGuiViewport* viewport = ImGui::GetMainViewport();
  ImGui::SetNextWindowPos(viewport->WorkPos);
  ImGui::SetNextWindowSize(viewport->WorkSize);
  constexpr ImGuiWindowFlags flags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove |
                                     ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_MenuBar;
  const Node* window = node_named(snapshot.root, "window.project");
  if (ImGui::Begin("Workstation", nullptr, flags)) {
    const Node* bar = window != nullptr ? node_named(*window, "menu") : nullptr;
    if (bar != nullptr && ImGui::BeginMenuBar()) {
      renew_menu_keys(model, alt_held());
      draw_menu_items(model, *bar, intercept);
      ImGui::EndMenuBar();
    }
    ImGui::TextUnformatted(snapshot.root.name.c_str());
    ImGui::Separator();
    if (window != nullptr) draw_panes(model, *window, panels);
  }
  ImGui::End();
  draw_overlays(model);
  layout.layout_ready = true;
  draw_studio_windows(model, panels, {viewport->WorkPos.x, viewport->WorkPos.y, viewport->WorkSize.x,
                                      viewport->WorkSize.y});
  hold_screen_awake(panels.workspace == 5 && viewport->PlatformHandle != nullptr);
  ask_studio_dialogs(panels, ask);
  if (const std::string command = draw_command_palette(panels.palette); !command.empty()) {
    carry_out_palette_command(command, model, panels, ask);
  }
  const WelcomeHubAction chosen = draw_welcome_hub(model, panels.welcome, panels.preferences);
  carry_out_hub_action(chosen, model, panels, ask);
  draw_drop_overlay(panels.drop_hover);
  draw_notice(panels.notice_text, panels.notice_seconds, ImGui::GetIO().DeltaTime);
}

}  // namespace orvel::shell::desktop::detail
