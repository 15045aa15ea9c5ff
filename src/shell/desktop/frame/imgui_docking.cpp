// Every reach into Dear ImGui's internals that the workstation window needs:
// the dock builder, the state of docked windows, the display order and the
// navigation state that must be kept out of menus the model drives. Kept
// together so that a new Dear ImGui release is checked in one place.
#include <imgui.h>
#include <imgui_internal.h>

#include <string>

#include "shell/desktop/frame/imgui_docking.hpp"

namespace orvel::shell::desktop::detail {

namespace {

ImGuiWindow* find_window(std::string_view title) {
  const std::string name(title);
  return ImGui::FindWindowByName(name.c_str());
}

}  // namespace

void build_dock_tree(ImGuiID dockspace, ImVec2 size, const DockSplits& splits, const std::vector<DockedPane>& panes) {
  ImGui::DockBuilderRemoveNode(dockspace);
  ImGui::DockBuilderAddNode(dockspace, ImGuiDockNodeFlags_DockSpace);
  ImGui::DockBuilderSetNodeSize(dockspace, size);
  ImGuiID strip = 0;
  ImGuiID rest = 0;
  ImGui::DockBuilderSplitNode(dockspace, ImGuiDir_Down, splits.strip, &strip, &rest);
  ImGuiID left = 0;
  ImGui::DockBuilderSplitNode(rest, ImGuiDir_Left, splits.left, &left, &rest);
  ImGuiID right = 0;
  ImGui::DockBuilderSplitNode(rest, ImGuiDir_Right, splits.right_ratio, &right, &rest);
  ImGuiID bottom = 0;
  ImGuiID centre = 0;
  ImGui::DockBuilderSplitNode(rest, ImGuiDir_Down, splits.bottom, &bottom, &centre);

  for (const DockedPane& pane : panes) {
    ImGuiID node = centre;
    switch (pane.region) {
      case DockRegion::left: node = left; break;
      case DockRegion::right: node = right; break;
      case DockRegion::bottom: node = bottom; break;
      case DockRegion::strip: node = strip; break;
      case DockRegion::centre: node = centre; break;
    }
    ImGui::DockBuilderDockWindow(std::string(pane.title).c_str(), node);
  }
  for (const ImGuiID id : {centre, left, right, bottom, strip}) {
    if (ImGuiDockNode* node = ImGui::DockBuilderGetNode(id)) {
      node->LocalFlags |= ImGuiDockNodeFlags_NoTabBar | ImGuiDockNodeFlags_NoWindowMenuButton;
    }
  }
  ImGui::DockBuilderFinish(dockspace);
}

PaneBounds pane_bounds(std::string_view title) {
  PaneBounds bounds;
  const ImGuiWindow* window = find_window(title);
  if (window == nullptr) return bounds;
  bounds.exists = true;
  // A window docked alone in its node has no tab bar, so DockIsActive stays
  // false; being held by a dock node is what counts.
  bounds.docked = window->DockNode != nullptr && window->DockNodeAsHost == nullptr;
  bounds.width = window->Size.x;
  bounds.height = window->Size.y;
  return bounds;
}

std::optional<ImVec4> window_rect(std::string_view title) {
  const ImGuiWindow* window = find_window(title);
  if (window == nullptr) return std::nullopt;
  return ImVec4(window->Pos.x, window->Pos.y, window->Size.x, window->Size.y);
}

bool window_active(std::string_view title) {
  const ImGuiWindow* window = find_window(title);
  return window != nullptr && window->Active;
}

void bring_to_front(std::string_view title) {
  if (ImGuiWindow* window = find_window(title)) ImGui::BringWindowToDisplayFront(window);
}

void clear_nav_id_if_any() {
  ImGuiContext& g = *GImGui;
  if (g.NavWindow != nullptr && g.NavId != 0) ImGui::SetNavID(0, g.NavLayer, 0, ImRect());
}

void cancel_pending_nav_activation() {
  ImGuiContext& g = *GImGui;
  g.NavActivateId = 0;
  g.NavActivateDownId = 0;
  g.NavActivatePressedId = 0;
}

void clear_child_menu_nav_id() {
  ImGuiContext& g = *GImGui;
  if (g.NavWindow != nullptr && (g.NavWindow->Flags & ImGuiWindowFlags_ChildMenu) != 0 && g.NavId != 0) {
    ImGui::SetNavID(0, g.NavLayer, 0, ImRect());
  }
}

bool begin_popup_ex(ImGuiID id, ImGuiWindowFlags flags) { return ImGui::BeginPopupEx(id, flags); }

bool popup_open(ImGuiID id) { return ImGui::IsPopupOpen(id, ImGuiPopupFlags_None); }

}  // namespace orvel::shell::desktop::detail
