#pragma once

// The Cut Studio's window: the readings under the map, the columns' layout
// and the face-up plan in screen pixels, and its drawing. Its state and
// rules are the model's (cut_rules); the window draws from them and
// forwards the user's choices to them.

#include <vector>

#include "shell/desktop/studios/optics/optics_lab.hpp"
#include "shell/desktop/widgets/studio_widgets.hpp"
#include "shell/semantics/semantics.hpp"

namespace orvel::shell::desktop::detail {

// The four readings under the map; "—" where the preview has no value.
std::vector<InstrumentCell> cut_instrument_cells(const CutStudioState& state);
// ---- Layout and the face-up plan --------------------------------------------------

struct CutColumns {
  float left = 0.0f;
  float right = 0.0f;
};
CutColumns cut_columns(float available_width);
// The side of the plan and map squares.
float cut_plan_side(float available_height, float right_width);

struct PlanPoint {
  float x = 0.0f;
  float y = 0.0f;
};
// The solid seen from above inside a square of side `side` at (left, top):
// downward faces (seen through the stone) and upward faces, each a closed
// outline; near-vertical faces are left out.
struct FacetPlan {
  std::vector<std::vector<PlanPoint>> lower;
  std::vector<std::vector<PlanPoint>> upper;
};
FacetPlan facet_plan(const geometry::Solid& solid, float left, float top, float side);

// ---- Drawing (UI thread, inside a UI frame) -----------------------------------------

// The Cut Studio for this frame; nothing while `state.open` is false. Only
// "Create & Open Optical Lab" writes `lab`.
void draw_cut_studio(WorkstationModel& model, CutStudioState& state, OpticsPanelState& lab);

}  // namespace orvel::shell::desktop::detail
