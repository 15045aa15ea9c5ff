#pragma once

// Every reach into Dear ImGui's internals that the workstation window needs:
// the dock builder, the state of docked windows, the display order and the
// navigation state that must be kept out of menus the model drives. Kept
// together so that a new Dear ImGui release is checked in one place. UI
// thread only.

#include <imgui.h>

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace orvel::shell::desktop::detail {

// The split of the dock area after the layout's panels: the bottom strip's
// share of the height, then left, right (of what the left leaves) and
// bottom (of what remains).
struct DockSplits {
  float strip = 0.0f;
  float left = 0.2f;
  float right = 0.28f;  // as a fraction of the whole width
  float right_ratio = 0.35f;  // as the split takes it, of what the left leaves
  float bottom = 0.3f;
};

// The regions of the dock tree, and a pane's window docked into one.
enum class DockRegion : std::uint8_t { centre, left, right, bottom, strip };
struct DockedPane {
  std::string_view title;
  DockRegion region = DockRegion::centre;
};

// A pane's window as the layout-ready check sees it.
struct PaneBounds {
  bool exists = false;
  bool docked = false;
  float width = 0.0f;
  float height = 0.0f;
};

// Builds the dock tree anew under `dockspace` at `size` and docks each
// pane's window into its region.
void build_dock_tree(ImGuiID dockspace, ImVec2 size, const DockSplits& splits, const std::vector<DockedPane>& panes);
PaneBounds pane_bounds(std::string_view title);
// The window's rectangle and whether it is the focused one; none when it
// does not exist.
std::optional<ImVec4> window_rect(std::string_view title);
bool window_active(std::string_view title);
void bring_to_front(std::string_view title);
// What keeps ImGui's own keyboard navigation out of menus the model drives.
void clear_nav_id_if_any();
void cancel_pending_nav_activation();
void clear_child_menu_nav_id();
bool begin_popup_ex(ImGuiID id, ImGuiWindowFlags flags);
bool popup_open(ImGuiID id);

}  // namespace orvel::shell::desktop::detail
