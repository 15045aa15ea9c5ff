// The plain workstation frame: one window drawing the tree's nodes with the
// node widgets, so that the window, the UI and the presenter can be
// exercised end to end before the studio panels draw the tree.
#include <imgui.h>

#include <algorithm>

#include "shell/desktop/detail/node_widgets.hpp"
#include "shell/desktop/detail/startup.hpp"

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

void build_imgui_workstation(WorkstationModel& model, const TreeSnapshot& snapshot, DesktopLayoutState& layout,
                             PanelMemory& panels, const AskDialog& ask) {
  const ImGuiViewport* viewport = ImGui::GetMainViewport();
  ImGui::SetNextWindowPos(viewport->WorkPos);
  ImGui::SetNextWindowSize(viewport->WorkSize);
  constexpr ImGuiWindowFlags flags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove |
                                     ImGuiWindowFlags_NoSavedSettings;
  if (ImGui::Begin("Workstation", nullptr, flags)) {
    ImGui::TextUnformatted(snapshot.root.name.c_str());
    ImGui::Separator();
    for (const Node& node : snapshot.root.children) draw_node(model, node);
  }
  ImGui::End();
  layout.layout_ready = true;
  if (const std::string command = draw_command_palette(panels.palette); !command.empty()) {
    carry_out_palette_command(command, model, panels, ask);
  }
  const WelcomeHubAction chosen = draw_welcome_hub(model, panels.welcome, panels.preferences);
  carry_out_hub_action(chosen, model, panels, ask);
}

}  // namespace orvel::shell::desktop::detail
