// The plain workstation frame: one window naming the tree's top nodes, so
// that the window, the UI and the presenter can be exercised end to end
// before the studio panels draw the tree.
#include <imgui.h>

#include "shell/desktop/detail/startup.hpp"

namespace orvel::shell::desktop::detail {

void build_imgui_workstation(const TreeSnapshot& snapshot, DesktopLayoutState& layout) {
  const ImGuiViewport* viewport = ImGui::GetMainViewport();
  ImGui::SetNextWindowPos(viewport->WorkPos);
  ImGui::SetNextWindowSize(viewport->WorkSize);
  constexpr ImGuiWindowFlags flags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove |
                                     ImGuiWindowFlags_NoSavedSettings;
  if (ImGui::Begin("Workstation", nullptr, flags)) {
    ImGui::TextUnformatted(snapshot.root.name.c_str());
    ImGui::Separator();
    for (const Node& node : snapshot.root.children) {
      ImGui::PushID(node.id.c_str());
      ImGui::TextUnformatted(node.name.empty() ? node.id.c_str() : node.name.c_str());
      ImGui::PopID();
    }
  }
  ImGui::End();
  layout.layout_ready = true;
}

}  // namespace orvel::shell::desktop::detail
