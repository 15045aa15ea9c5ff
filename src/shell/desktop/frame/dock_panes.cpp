// The dockspace below the command strip and its five panes: project tree,
// viewport, facet table, inspector and diagnostics, each drawing its part
// of the frame's snapshot; and the check that they all got usable bounds.
#include "shell/desktop/frame/dock_panes.hpp"

#include <imgui.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "shell/desktop/frame/desktop.hpp"
#include "shell/desktop/panes/viewport/viewport_panel.hpp"
#include "shell/desktop/presenters/gpu_viewport.hpp"
#include "shell/desktop/presenters/software_viewport.hpp"
#include "shell/desktop/widgets/frame_context.hpp"
#include "shell/desktop/widgets/node_widgets.hpp"
#include "shell/desktop/widgets/theme.hpp"

namespace orvel::shell::desktop::detail {

namespace {

// Lays out the docked panes below the command strip and tells when they are fit for use.
// draw_dockspace records the dock area in the frame context, builds the dock tree when the preset
// is new, and submits the dockspace; check_layout_ready then reads the panes' bounds at the end of
// the frame and announces success once per build. Both steps share the flags in the caller's
// DesktopLayoutState. The ratio, region and title functions depend on their arguments alone.
DockArea& last_dock_area() { return frame_context().panes.last_dock_area; }

// The order is relied on elsewhere: pane_title picks titles by index, and panes_ready treats index
// 4 as the low diagnostics strip. check_layout_ready also looks the panes up by these exact names.
constexpr std::array<std::string_view, 5> pane_titles{"Project Tree", "Viewport", "Tier and facet table",
                                                       "Inspector", "Diagnostics"};

const PanelPlacement* placement_of(const WorkstationLayout& layout, std::string_view id) {
  for (const PanelPlacement& placement : layout.placements) {
    if (placement.id == id) return &placement;
  }
  return nullptr;
}

// `missing` is returned unclamped and only when the layout has no such panel. A fraction that is
// present is held within 0.1 to 0.8, so 0.05 becomes 0.1 and no pane can take the whole area.
float fraction_of(const WorkstationLayout& layout, std::string_view id, float missing) {
  const PanelPlacement* placement = placement_of(layout, id);
  if (placement == nullptr) return missing;
  return std::clamp(static_cast<float>(placement->fraction), 0.1f, 0.8f);
}

}  // namespace

DockArea dock_area() { return last_dock_area(); }

// Aims at a strip about 28 units high, given as a share of the dock height. At 560 that is 28 /
// 560 = 0.05; at 1000 the 0.028 is raised to 0.036, and at 300 the 0.093 is cut to 0.07. The floor
// of 240 also keeps a zero height from dividing by zero.
float bottom_strip_ratio(float dock_height) {
  return std::clamp(28.0f / std::max(dock_height, 240.0f), 0.036f, 0.07f);
}

DockSplits dock_splits(const WorkstationLayout& layout, float dock_height) {
  DockSplits splits;
  splits.strip = bottom_strip_ratio(dock_height);
  // The plan preset has the project tree on the left and the inspector on the right; every other
  // preset swaps the two.
  const bool plan = layout.preset == LayoutPreset::plan;
  splits.left = fraction_of(layout, plan ? "project-tree" : "inspector", 0.2f);
  splits.right = fraction_of(layout, plan ? "inspector" : "project-tree", 0.28f);
  splits.bottom = fraction_of(layout, "facet-table", 0.3f);
  // The right share is restated relative to the width that remains once the left pane is taken.
  // With the defaults, 0.28 / (1 - 0.2) gives 0.35.
  splits.right_ratio = std::clamp(splits.right / std::max(1.0f - splits.left, 0.1f), 0.1f, 0.8f);
  return splits;
}

DockRegion dock_region(const PanelPlacement& placement) {
  // Tested before the region, so diagnostics goes to the strip whatever region its placement
  // names. A region not listed below falls to the centre.
  if (placement.id == "diagnostics") return DockRegion::strip;
  if (placement.region == "left") return DockRegion::left;
  if (placement.region == "right") return DockRegion::right;
  if (placement.region == "bottom-center" || placement.region == "bottom-right") return DockRegion::bottom;
  return DockRegion::centre;
}

std::string_view pane_title(std::string_view panel_id) {
  if (panel_id == "project-tree") return pane_titles[0];
  if (panel_id == "viewport") return pane_titles[1];
  if (panel_id == "facet-table") return pane_titles[2];
  if (panel_id == "inspector") return pane_titles[3];
  if (panel_id == "diagnostics") return pane_titles[4];
  return {};
}

// Only the preset is compared, so fractions that change within the same preset do not cause a
// rebuild.
bool dock_needs_build(const DesktopLayoutState& state, const WorkstationLayout& layout) {
  return !state.built || state.preset != static_cast<std::int32_t>(layout.preset);
}

bool panes_ready(const std::array<PaneBounds, 5>& panes, float frame_height) {
  for (std::size_t i = 0; i < panes.size(); ++i) {
    const PaneBounds& pane = panes[i];
    // Diagnostics needs just one frame height plus 2, since it is a thin strip; the other panes
    // need 90. With a frame height of 20 the strip passes from 22 upwards.
    const float least_height = i == 4 ? frame_height + 2.0f : 90.0f;
    if (!pane.exists || !pane.docked || pane.width < 120.0f || pane.height < least_height) return false;
  }
  return true;
}

void draw_gem_view(WorkstationModel& model, application::Application& app, const GemView& view) {
  // The GPU presenter wins when both exist. Without a panel neither can draw, so the text fallback
  // appears even if a presenter is there.
  if (view.gpu != nullptr && view.panel != nullptr) {
    view.gpu->draw_viewport(model, app);
  } else if (view.software != nullptr && view.panel != nullptr) {
    view.software->draw(model, app);
  } else {
    ImGui::TextColored(theme::palette::degraded_text, "DEGRADED - NO RENDERER AVAILABLE");
    ImGui::TextWrapped("The viewport cannot draw. Geometry and reports remain CPU authoritative.");
  }
}

void draw_dockspace(WorkstationModel& model, DesktopLayoutState& state) {
  const ImVec2 origin = ImGui::GetCursorScreenPos();
  const ImGuiID id = ImGui::GetID("OrvelDockspace");
  const ImVec2 size = ImGui::GetContentRegionAvail();
  // Uses the origin and size read before DockSpace is submitted, because submitting it moves the
  // cursor and uses up the available space.
  last_dock_area() = {origin.x, origin.y, size.x, size.y};
  const WorkstationLayout& layout = model.layout();
  state.settling = dock_needs_build(state, layout);
  if (state.settling) {
    std::vector<DockedPane> panes;
    for (const PanelPlacement& placement : layout.placements) {
      if (const std::string_view title = pane_title(placement.id); !title.empty()) {
        panes.push_back({title, dock_region(placement)});
      }
    }
    // The tree is built under the same id that DockSpace receives below, and before that call, so
    // the new arrangement applies in this frame.
    build_dock_tree(id, size, dock_splits(layout, size.y), panes);
    state.preset = static_cast<std::int32_t>(layout.preset);
    state.built = true;
    // A rebuilt tree has to prove itself again: clearing both flags lets check_layout_ready
    // announce the new arrangement.
    state.ready = false;
    state.announced = false;
  }
  ImGui::DockSpace(id, size, ImGuiDockNodeFlags_None);
}

void check_layout_ready(DesktopLayoutState& state) {
  std::array<PaneBounds, 5> panes;
  for (std::size_t i = 0; i < panes.size(); ++i) panes[i] = pane_bounds(pane_titles[i]);
  state.ready = panes_ready(panes, ImGui::GetFrameHeight());
  // `ready` follows the bounds on every call, but `announced` stays set until the next build, so a
  // pane that shrinks and recovers does not repeat the line.
  if (state.ready && !state.announced) {
    diagnostic("imgui_layout_ready", "note", "All workstation panels are docked with usable bounds.");
    state.announced = true;
  }
}

}  // namespace orvel::shell::desktop::detail
