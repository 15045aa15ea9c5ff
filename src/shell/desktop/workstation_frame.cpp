// The plain workstation frame: one window drawing the tree's nodes with the
// node widgets, so that the window, the UI and the presenter can be
// exercised end to end before the studio panels draw the tree.
#include <imgui.h>

#include <algorithm>
#include <functional>
#include <vector>

#include "shell/desktop/detail/node_widgets.hpp"
#include "shell/desktop/detail/startup.hpp"
#include "shell/desktop/detail/workstation_drawing.hpp"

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
      draw_selected_tier(model);
      // Drawn by the other parts of the pane.
      for (const Node& child : pane.children) {
        if (child.id == "inspector.refusal" || child.id == "inspector.export" || child.id == "live-facet") {
          draw_node(model, child);
        }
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
  const ImGuiViewport* viewport = ImGui::GetMainViewport();
  ImGui::SetNextWindowPos(viewport->WorkPos);
  ImGui::SetNextWindowSize(viewport->WorkSize);
  constexpr ImGuiWindowFlags flags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove |
                                     ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_MenuBar;
  const Node* window = node_named(snapshot.root, "window.project");
  if (ImGui::Begin("Workstation", nullptr, flags)) {
    const Node* bar = window != nullptr ? node_named(*window, "menu") : nullptr;
    if (bar != nullptr && ImGui::BeginMenuBar()) {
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
  if (const std::string command = draw_command_palette(panels.palette); !command.empty()) {
    carry_out_palette_command(command, model, panels, ask);
  }
  const WelcomeHubAction chosen = draw_welcome_hub(model, panels.welcome, panels.preferences);
  carry_out_hub_action(chosen, model, panels, ask);
}

}  // namespace orvel::shell::desktop::detail
