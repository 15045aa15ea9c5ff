// The palette's and the hub's shared window frame.
#include "shell/desktop/widgets/overlay_window.hpp"

#include <imgui_internal.h>

namespace orvel::shell::desktop::detail {

OverlayWindow::OverlayWindow(const OverlayLook& look) {
  const ImGuiViewport* viewport = ImGui::GetMainViewport();
  ImGui::GetBackgroundDrawList(const_cast<ImGuiViewport*>(viewport))
      ->AddRectFilled(viewport->Pos, ImVec2(viewport->Pos.x + viewport->Size.x, viewport->Pos.y + viewport->Size.y),
                      IM_COL32(8, 10, 14, look.dim_alpha));
  // Summoned over the workstation, the overlay takes the keyboard from the
  // window that had it, once, as it appears; doing it every frame would
  // reset the keyboard's place within the overlay.
  if (const ImGuiWindow* shown_before = ImGui::FindWindowByName(look.name);
      shown_before == nullptr || !shown_before->WasActive) {
    ImGui::SetNextWindowFocus();
  }
  ImGuiWindowClass summoned;
  summoned.ClassId = summoned_overlay_class();
  ImGui::SetNextWindowClass(&summoned);
  ImGui::SetNextWindowPos(look.position);
  ImGui::SetNextWindowSize(look.size);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, look.padding);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, look.rounding);
  ImGui::PushStyleColor(ImGuiCol_WindowBg, look.background);
  ImGui::PushStyleColor(ImGuiCol_Border, look.border);
  constexpr ImGuiWindowFlags flags = ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize |
                                     ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoScrollbar |
                                     ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoSavedSettings |
                                     ImGuiWindowFlags_NoDocking;
  shown = ImGui::Begin(look.name, nullptr, flags);
}

OverlayWindow::~OverlayWindow() {
  ImGui::End();
  ImGui::PopStyleColor(2);
  ImGui::PopStyleVar(2);
}

ImGuiID summoned_overlay_class() {
  static const ImGuiID id = ImHashStr("orvel.summoned-overlay");
  return id;
}

ImFont* face_or_current(ImFont* face) { return face != nullptr ? face : ImGui::GetFont(); }

}  // namespace orvel::shell::desktop::detail
