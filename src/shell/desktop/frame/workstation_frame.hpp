#pragma once

// The workstation window as a whole: the host window with its menu bar,
// command strip and workspace tabs, the dockspace and its five panes, and
// the presentation view that replaces all of them while it is shown. The
// pure parts (split ratios, shortcuts, placements) are separate functions
// so that they can be checked without a window. UI thread only.

#include <imgui.h>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/desktop/frame/panel_memory.hpp"
#include "shell/desktop/frame/workspaces.hpp"
#include "shell/desktop/platform/dialog_ask.hpp"
#include "shell/desktop/widgets/workstation_drawing.hpp"
#include "shell/semantics/semantics.hpp"

struct SDL_Window;

namespace orvel::application {
class Application;
}  // namespace orvel::application

namespace orvel::shell::desktop::detail {

// Where the system's text composition (input method) window goes, in window
// pixels: near the upper right, clear of the viewport's middle.
struct TextInputPixels {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 36;

  friend bool operator==(const TextInputPixels&, const TextInputPixels&) = default;
};
TextInputPixels text_input_pixels(int window_width, int window_height);
// The same area as the model keeps it: in points, with both scales.
TextInputArea text_input_area(const TextInputPixels& pixels, double display_scale,
                              double user_scale);

class DialogRequestQueue;
class GpuPresenter;
class SoftwareViewport;

// ---- The frame -------------------------------------------------------------------

// One frame of the workstation, between the UI's NewFrame (with the node
// widgets' frame begun) and Render. `window` is only the parent of native
// dialogs; `presenter` and `software` may both be null, and the viewport
// then says that it cannot draw.
void build_imgui_workstation(WorkstationModel& model, application::Application& app, DialogRequestQueue& dialogs,
                             SDL_Window* window, DesktopLayoutState& layout, GpuPresenter* presenter,
                             SoftwareViewport* software, PanelMemory& memory);

// A clicked node whose binding names a file command opens that command's
// native dialog instead of running; true when it did so.
MenuIntercept file_command_interceptor(WorkstationModel& model, DialogRequestQueue& dialogs, SDL_Window* window);

// ---- Workspace shortcuts ------------------------------------------------------------

// The keys of one frame as far as the workspace shortcuts look at them.
struct ShortcutKeys {
  bool text_input = false;  // a text field takes the keys
  bool modal_open = false;
  bool command = false;  // Ctrl or Super held
  bool alt = false;
  bool shift = false;
  std::array<bool, workspace_count> digits{};  // 1..6 pressed this frame, without repeat
  bool k = false;
};
// What the keys ask for: a workspace, the palette toggled, or nothing.
struct ShortcutAct {
  std::optional<Workspace> workspace;
  bool toggle_palette = false;
};
ShortcutAct workspace_shortcut(const ShortcutKeys& keys);
// Carries the act out on the panels' memory; opening the palette starts it
// empty with its first row chosen.
void apply_shortcut(const ShortcutAct& act, PanelMemory& memory);

// ---- Dockspace --------------------------------------------------------------------

// Where the dockspace began and how large it was on the last workstation
// frame; zero before the first. The studio windows lie over it.
DockArea dock_area();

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
float bottom_strip_ratio(float dock_height);
DockSplits dock_splits(const WorkstationLayout& layout, float dock_height);

enum class DockRegion : std::uint8_t { centre, left, right, bottom, strip };
DockRegion dock_region(const PanelPlacement& placement);
// The pane window a layout panel id names; empty for an id of no pane.
std::string_view pane_title(std::string_view panel_id);

// Whether the dock tree must be built (again) this frame.
bool dock_needs_build(const DesktopLayoutState& state, const WorkstationLayout& layout);

// A pane's window as the layout-ready check sees it.
struct PaneBounds {
  bool exists = false;
  bool docked = false;
  float width = 0.0f;
  float height = 0.0f;
};
// The five panes in the order "Project Tree", "Viewport", "Tier and facet
// table", "Inspector", "Diagnostics".
bool panes_ready(const std::array<PaneBounds, 5>& panes, float frame_height);

// ---- Panes ------------------------------------------------------------------------

// The 3-D viewport in the current window, by whichever presenter there is.
void draw_gem_view(WorkstationModel& model, application::Application& app, GpuPresenter* presenter,
                   SoftwareViewport* software);

// Whether the inspector keeps its replay section: the replay stands past its
// start (remembering `design_id` as the design it was stepped on), or it
// stands at the start of that same design with no editing session open.
bool replay_section_shown(std::uint64_t cursor, const std::optional<std::string>& current_design,
                          bool session_open, std::string& design_id);

// The inspector's memory between frames.
InspectorPaneState& inspector_pane_state();

// The inspector body's scroll as the wheel over the footer moves it.
struct BodyScroll {
  float y = 0.0f;
  float max_y = 0.0f;
  float height = 0.0f;
};
float footer_wheel_scroll(const BodyScroll& body, float wheel, float font_size);

// The Diagnostics details popup's memory between frames.
DetailsPopupState& details_popup_state();

// ---- Presentation view ----------------------------------------------------------------

// Where the title and caption go over a viewport drawn at (x, y, w, h).
struct PresentationPlacement {
  bool has_caption = false;
  bool beside = true;  // the caption fits beside the title
  float wrap = 0.0f;
  std::vector<TextLine> lines;
  ImVec2 caption_min{0.0f, 0.0f};
  ImVec2 caption_max{0.0f, 0.0f};
  ImVec2 title_pos{0.0f, 0.0f};
};
PresentationPlacement place_presentation(ImVec4 view, ImVec2 title_size, const std::optional<std::string>& caption,
                                         float line_height, const std::function<float(std::string_view)>& measure);

// Whether the "presentation-validation" probe has raised its modal in this run.
bool& presentation_probe_raised();

// Draws the presentation view, then the overlays, and tells the model that
// no menu is open.
void draw_presentation_view(WorkstationModel& model, application::Application& app, GpuPresenter* presenter,
                            SoftwareViewport* software);

// ---- Panes drawn by the frame ---------------------------------------------------------

// The dockspace below the strip (building the dock tree when needed), then
// the five panes and the covering probe.
void draw_dockspace(WorkstationModel& model, DesktopLayoutState& state);
void draw_panes(WorkstationModel& model, application::Application& app, GpuPresenter* presenter,
                SoftwareViewport* software, PanelMemory& memory);
// The last step of a frame: whether every pane is docked with usable bounds.
void check_layout_ready(DesktopLayoutState& state);

// ---- Dear ImGui's internals, kept to one file ------------------------------------------

// Builds the dock tree anew under `dockspace` at `size` and docks the pane
// of each placement into its region.
void build_dock_tree(ImGuiID dockspace, ImVec2 size, const DockSplits& splits,
                     const std::vector<PanelPlacement>& placements);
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
