// The Rough Studio window's parts that need no Dear ImGui: the readouts,
// the scrubbers' units, the overlay published to the 3-D viewport and the
// geometry of the three orthographic views.
#include "shell/desktop/studios/rough/rough_studio.hpp"

#include <algorithm>

#include "shell/desktop/panes/viewport/viewport_overlays.hpp"

namespace orvel::shell::desktop::detail {

// Another state's publication stays.
RoughStudioPanelState::~RoughStudioPanelState() {
  // The viewport is given the address of this object's own member, which would dangle once the
  // state is destroyed.
  if (rough_viewport_overlay() == &overlay) set_rough_viewport_overlay(nullptr);
}

// The suffix returned views a string literal, so it outlives `value_text`.
ScrubberUnit scrubber_unit(std::string_view value_text) {
  if (value_text.find("mm") != std::string_view::npos) return {"mm", 2};
  if (value_text.find("°") != std::string_view::npos) return {"°", 1};
  return {"", 2};
}

std::vector<InstrumentCell> rough_fit_cells(const RoughStudioState& state) {
  const authoring::RoughFitEvaluation& e = state.evaluation;
  const std::array<double, 3> extent = state.rough ? state.rough->extent_mm() : std::array<double, 3>{};
  std::vector<InstrumentCell> cells;
  cells.push_back({"CUT WEIGHT", rough_ct_text(e.stone_carats),
                   rough_box_text({e.stone_width_mm, e.stone_length_mm, e.stone_depth_mm}), 0});
  cells.push_back({"ROUGH WEIGHT", rough_ct_text(e.rough_carats), rough_box_text(extent), 0});
  cells.push_back({"WEIGHT YIELD", rough_pct_text(e.yield_percent), "Cut / Rough volume", 0});
  // `clear` is tested first; `inside` only separates the two failing cases, so a stone inside the
  // rough but within the margin reads "TIGHT MARGIN".
  if (e.clear) {
    cells.push_back({"CLEARANCE STATUS", "SAFE FIT", "Clearance: +" + rough_mm_text(e.min_clearance_mm),
                     rough_safe_colour});
  } else {
    cells.push_back({"CLEARANCE STATUS", e.inside ? "TIGHT MARGIN" : "PROTRUDING",
                     base::decimal(e.vertices_below_clearance) + " pts (" + rough_mm_text(e.min_clearance_mm) + ")",
                     e.inside ? rough_tight_colour : rough_protruding_colour});
  }
  return cells;
}

void sync_rough_viewport_overlay(WorkstationModel& model, RoughStudioPanelState& state) {
  // Publishes a pointer, not a copy, so later changes to the overlay are seen through it.
  set_rough_viewport_overlay(refresh_rough_overlay(model, state) ? &state.overlay : nullptr);
}

OrthoLayout ortho_layout(float width, float height, const authoring::RoughMesh& rough, double width_mm) {
  OrthoLayout layout;
  // Keeps 26 px back for the legend. A height of 526 leaves 500: 270 for the top view and 222 for
  // the lower pair after an 8 px gap. The minimums win in a small window, and the views may then
  // exceed it.
  const float v = std::max(height - 26.0f, 200.0f);
  layout.top_height = 0.54f * v;
  layout.bottom_height = std::max(v - layout.top_height - 8.0f, 90.0f);
  layout.half_width = std::max((width - 8.0f) / 2.0f, 110.0f);
  const std::array<double, 3> extent = rough.extent_mm();
  // The 2 mm floor keeps the division below away from zero for an empty extent.
  layout.extent_mm = std::max({extent[0], extent[1], extent[2], width_mm, 2.0});
  const float room = std::min({layout.top_height, width, layout.half_width, layout.bottom_height});
  // The tightest side of the views sets the scale, less 36 px of margin: 222 px of room and a 12.4
  // mm extent give 186 / 12.4 = 15 px per mm.
  layout.scale = std::max((room - 36.0f) / static_cast<float>(layout.extent_mm), 1.0f);
  return layout;
}

bool scale_bar_drawn(float scale, float view_width) {
  const float bar = 2.0f * scale;
  // At 15 px per mm the bar is 30 px, drawn in a 300 px view because it lies between 12 and 120.
  return bar >= 12.0f && bar <= 0.4f * view_width;
}

std::array<double, 2> ortho_coordinates(int view, const geometry::Vec3& point) {
  switch (view) {
    case 1:
      return {point.x, point.z};
    case 2:
      return {point.y, point.z};
    default:
      return {point.x, point.y};
  }
}

bool placed_stone_drawable(const authoring::RoughFitEvaluation& evaluation, const geometry::Solid& solid) {
  return evaluation.evaluated && evaluation.placed_vertices.size() == solid.vertices.size();
}

}  // namespace orvel::shell::desktop::detail
