#pragma once

// The dockspace below the command strip and its five panes: project tree,
// viewport, facet table, inspector and diagnostics; the split of the dock
// area after the layout; the 3-D viewport by whichever presenter there is;
// and the check that every pane got usable bounds. The pure parts are
// separate functions so that they can be checked without a window. UI
// thread only.

#include <array>
#include <string_view>

#include "application/application.hpp"
#include "shell/desktop/frame/imgui_docking.hpp"
#include "shell/desktop/frame/panel_memory.hpp"
#include "shell/desktop/widgets/pane_memories.hpp"
#include "shell/semantics/semantics.hpp"

namespace orvel::shell::desktop::detail {

class GpuPresenter;
class SoftwareViewport;
struct ViewportPanel;

// Where the dockspace began and how large it was on the last workstation
// frame; zero before the first. The studio windows lie over it.
DockArea dock_area();

float bottom_strip_ratio(float dock_height);
DockSplits dock_splits(const WorkstationLayout& layout, float dock_height);

DockRegion dock_region(const PanelPlacement& placement);
// The pane window a layout panel id names; empty for an id of no pane.
std::string_view pane_title(std::string_view panel_id);

// Whether the dock tree must be built (again) this frame.
bool dock_needs_build(const DesktopLayoutState& state, const WorkstationLayout& layout);

// The five panes in the order "Project Tree", "Viewport", "Tier and facet
// table", "Inspector", "Diagnostics".
bool panes_ready(const std::array<PaneBounds, 5>& panes, float frame_height);

// What draws the 3-D viewport: the presenter there is (`gpu` and `software`
// may both be null, and the viewport then says that it cannot draw) and the
// viewport pane's panel that it draws into.
struct GemView {
  GpuPresenter* gpu = nullptr;
  SoftwareViewport* software = nullptr;
  ViewportPanel* panel = nullptr;
};
// The 3-D viewport in the current window.
void draw_gem_view(WorkstationModel& model, application::Application& app, const GemView& view);

// The dockspace below the strip, building the dock tree when needed.
void draw_dockspace(WorkstationModel& model, DesktopLayoutState& state);
// The last step of a frame: whether every pane is docked with usable bounds.
void check_layout_ready(DesktopLayoutState& state);

}  // namespace orvel::shell::desktop::detail
