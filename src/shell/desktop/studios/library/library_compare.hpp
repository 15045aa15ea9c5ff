#pragma once

// The Pattern Library & Compare window: the grid's columns, the plan
// drawing's faces and its drawing. The state and its rules are the model's
// own (library_rules); the window draws from them and forwards the user's
// choices to them. UI thread only.

#include <array>
#include <vector>

#include "geometry/geometry.hpp"
#include "shell/semantics/semantics.hpp"

namespace orvel::shell::desktop::detail {

// The grid's columns for an available width, and a card's width.
int library_grid_columns(float width);
float library_card_width(float width, int columns);

// ---- The plan drawing ------------------------------------------------------------------

// A face of the drawing in screen pixels, its corners in loop order.
using PlanOutline = std::vector<std::array<float, 2>>;

// The top view of a stone drawn in a square of `side` pixels at (x, y):
// the faces looking downward (drawn filled, first) and upward (drawn
// outlined, over them); girdle faces are left out. Nothing without a solid
// or vertices. With a label the drawing sits 4 pixels lower.
struct PlanFaces {
  std::vector<PlanOutline> lower;
  std::vector<PlanOutline> upper;
};
PlanFaces plan_faces(const geometry::Solid* solid, float x, float y, float side, bool labelled);

// ---- Drawing (UI thread, inside a UI frame) ----------------------------------------------

// The window for this frame; nothing while `state.open` is false. The
// compare tab evaluates stale stones with `evaluate`.
void draw_library_compare(WorkstationModel& model, LibraryCompareState& state,
                          const CompareEvaluator& evaluate = application_compare_evaluator());

}  // namespace orvel::shell::desktop::detail
