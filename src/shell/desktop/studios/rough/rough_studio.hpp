#pragma once

// The Rough Studio's window: its readouts, the scrubbers' units, the
// geometry of the three orthographic views, the overlay given to the 3-D
// viewport, and its drawing. The state and its rules are the model's own
// (rough_rules); the window draws from them and forwards the user's choices
// to them. UI thread only.

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "authoring/rough_fit/rough_fit.hpp"
#include "shell/desktop/studios/studio_states.hpp"
#include "shell/desktop/widgets/studio_widgets.hpp"
#include "shell/semantics/semantics.hpp"

namespace orvel::shell::desktop::detail {

// The scrubber's suffix and decimals for a value text: "mm" and 2 when it
// holds "mm", else "°" and 1 when it holds "°", else "" and 2.
struct ScrubberUnit {
  std::string_view suffix;
  int decimals;
};
ScrubberUnit scrubber_unit(std::string_view value_text);

// ---- The readouts -------------------------------------------------------------------

inline constexpr std::uint32_t rough_safe_colour = 0xff9cd648u;
inline constexpr std::uint32_t rough_tight_colour = 0xff34aeecu;
inline constexpr std::uint32_t rough_protruding_colour = 0xff5c56eeu;

// The four tiles of the fit: cut weight, rough weight, yield, clearance.
std::vector<InstrumentCell> rough_fit_cells(const RoughStudioState& state);

// ---- The 3-D overlay ---------------------------------------------------------------------

// Refreshes the overlay and publishes it to the viewport while "3D
// Envelope" is on and there is a rough (or the studio is open); publishes
// none otherwise. Only a state that withdraws its overlay when it goes is
// published.
void sync_rough_viewport_overlay(WorkstationModel& model, RoughStudioPanelState& state);

// ---- The orthographic views ---------------------------------------------------------------

struct OrthoLayout {
  float top_height = 0.0f;
  float bottom_height = 0.0f;
  float half_width = 0.0f;
  double extent_mm = 2.0;
  float scale = 1.0f;  // pixels per millimetre, the same in the three views
};
// The views in a column `width` × `height` for the rough and a stone `width_mm` wide.
OrthoLayout ortho_layout(float width, float height, const authoring::RoughMesh& rough, double width_mm);
// Whether a view `view_width` wide draws its 2 mm bar at `scale`.
bool scale_bar_drawn(float scale, float view_width);
// A point's view coordinates in millimetres: view 0 top (x, y), 1 front
// (x, z), 2 side (y, z).
std::array<double, 2> ortho_coordinates(int view, const geometry::Vec3& point);
// The evaluation's placed points can be drawn as the solid: valid and one
// per solid vertex.
bool placed_stone_drawable(const authoring::RoughFitEvaluation& evaluation, const geometry::Solid& solid);

// ---- Drawing (UI thread, inside a UI frame) ----------------------------------------------

// The Rough Studio for this frame; nothing while `state.open` is false.
void draw_rough_studio(WorkstationModel& model, RoughStudioState& state);
// The wizard tab's body under the header.
void draw_rough_wizard(WorkstationModel& model, RoughStudioState& state);
// The three views and their legend, in the current child window.
void draw_rough_ortho_views(const RoughStudioState& state);

}  // namespace orvel::shell::desktop::detail
